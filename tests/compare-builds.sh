#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Converts one set of inputs with two builds of brevimo-cli, with the same settings, into every
# output format both write, and compares the outputs byte for byte: the check for a change that
# must not change what any format writes.
#
#   tests/compare-builds.sh OLD-CLI NEW-CLI [FOLDER...]
#
# The inputs: files made here by sox, flac, lame, oggenc and ffmpeg (every input family, mono and
# stereo, odd rates, tags), the tracker modules and MIDI files of two Debian packages (fetched
# once into /tmp/brevimo-compare-cache, skipped offline), and the files of each FOLDER given.
# Each input goes to each format under a few settings (defaults, custom tags, resampling to mono,
# amplification, the source's own tags). Prints the count of outputs compared and every one that
# differs; exit 0 only when none does. Runs the new build twice first, so that an output that is
# not the same from one run to the next is reported as such and not as a difference.
# FORMATS="mp3 wav" limits the run to those formats (two runs over halves of the list use two
# cores).
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD-CLI NEW-CLI [FOLDER...]" >&2
  exit 2
fi
old=$(realpath "$1") new=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
for tool in sox flac lame oggenc ffmpeg cmp; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d /tmp/brevimo-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
in=$work/in
mkdir -p "$in"

# Made inputs: two seconds of tones and noise, so that every encoder has work to do.
synth() { sox -n -r "$1" -c "$2" -b "$3" "$4" synth 2 sine 440 sine 660 synth 2 pinknoise mix vol 0.5; }
synth 44100 2 16 "$in/st44.wav"
synth 22050 1 8 "$in/mono22-8bit.wav"
synth 48000 2 24 "$in/st48-24bit.wav"
synth 11025 1 16 "$in/mono11.aiff"
synth 8000 1 16 "$in/mono8.au"
sox -n -r 32000 -c 2 -e floating-point -b 32 "$in/float32.wav" synth 1 sine 1000 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$in/empty.wav" trim 0 0
flac -s -f -o "$in/st44.flac" "$in/st44.wav" --tag=TITLE=Flac\ title --tag=ARTIST=Someone \
  --tag=DATE=1999 --tag=TRACKNUMBER=7/12 --tag=GENRE=Jazz
lame --silent -b 160 --tt "Mp3 title" --ta "Mp3 artist" --tl Album --ty 2001 --tn 3 \
  --tg Rock --tc "a comment" "$in/st44.wav" "$in/st44.mp3"
lame --silent -m m -b 64 "$in/mono22-8bit.wav" "$in/mono22.mp3"
oggenc -Q -q 3 -t "Ogg title" -a "Ogg artist" -N 5 -o "$in/st44.ogg" "$in/st44.wav"
ffmpeg -v error -y -i "$in/st44.wav" -c:a aac -b:a 128k -metadata title="M4a title" \
  -metadata artist=Artist -metadata track=2 "$in/st44.m4a"
ffmpeg -v error -y -i "$in/st48-24bit.wav" -c:a wmav2 -b:a 128k -metadata title="Wma title" \
  "$in/st48.wma"
ffmpeg -v error -y -i "$in/st44.wav" -c:a ac3 -b:a 192k "$in/st44.ac3"
# A small MIDI file: one track, a C major arpeggio.
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\44\0\220\74\100\140\200\74\0\0\220\100\100\140\200\100\0\0\220\103\100\140\200\103\0\0\377\57\0' \
  > "$in/tune.mid"

# Real files, as users have them.
cache=/tmp/brevimo-compare-cache
for package in pingus-data pianobooster; do
  if "$here/data/fetch-deb.sh" "$package" "$cache" >/dev/null 2>&1; then
    find "$cache/$package" -type f \( -iname '*.mod' -o -iname '*.xm' -o -iname '*.it' \
      -o -iname '*.s3m' -o -iname '*.mid' \) | sort | head -n 6 |
      while read -r f; do cp "$f" "$in/$package-$(basename "$f")"; done
  else
    echo "($package could not be had: its files are left out)"
  fi
done
for folder in "$@"; do
  find "$folder" -maxdepth 2 -type f | sort | while read -r f; do
    cp "$f" "$in/real-$(basename "$f")"
  done
done

# The -f names a build writes, from its --help ("mp3|wav|...").
# One output name per input: files that share a stem (st44.wav, st44.flac ...) would otherwise
# take turns at one target.
for f in "$in"/*; do
  name=$(basename "$f")
  case "$name" in *.*) mv "$f" "$in/${name%.*}-${name##*.}.${name##*.}" ;; esac
done

formats() { "$1" --help | grep -o -- '-f, --format NAME *[a-z0-9|]*' | awk '{print $4}' | tr '|' ' '; }
old_formats=$(formats "$old") new_formats=${FORMATS:-$(formats "$new")}

variants=(
  "defaults:"
  "custom-tags:MP3ID3TagType=0 OGGID3TagType=0 WMAID3TagType=0 M4AID3TagType=0"
  "mono-22050:AutoDestMP3EncodingParam=0 MP3SampleRate=22050 MP3ChannelMode=3 AutoDestWAVEncodingParam=0 WAVSampleRate=22050 WAVChannelNum=1 WAVBitsPerSample=8 MonoType=0"
  "amplified:AmplifyMp3=1 AmplifyMp3Coeff=150 AmplifyWav=1 AmplifyWavCoeff=150 AmplifyOGG=1 AmplifyOGGCoeff=150 AmplifyWMA=1 AmplifyWMACoeff=150"
)

# run CLI OUT FORMAT VARIANT: one conversion of every input; settings from a file of its own.
run() {
  local cli=$1 out=$2 format=$3 sets=$4 args=() s
  mkdir -p "$out"
  for s in $sets; do args+=(-s "$s"); done
  HOME=$work/home XDG_CONFIG_HOME=$work/home "$cli" --config "$out.conf" -q -f "$format" \
    -o "$out" -s TargetExistsOpt=22 "${args[@]}" "$in" >"$out.log" 2>&1
}

compared=0 differ=0 unstable=0
for format in $new_formats; do
  case " $old_formats " in *" $format "*) ;; *) echo "($format: only the new build writes it)"; continue ;; esac
  for v in "${variants[@]}"; do
    name=${v%%:*} sets=${v#*:}
    run "$new" "$work/a/$format-$name" "$format" "$sets"
    if grep -q "^brevimo-cli: unknown setting" "$work/a/$format-$name.log"; then
      echo "the new build refuses the settings of $name: $(head -n 1 "$work/a/$format-$name.log")"
      exit 2
    fi
    run "$new" "$work/b/$format-$name" "$format" "$sets"
    run "$old" "$work/o/$format-$name" "$format" "$sets"
    for f in "$work/a/$format-$name"/*; do
      [ -f "$f" ] || continue
      base=$(basename "$f")
      if ! cmp -s "$f" "$work/b/$format-$name/$base"; then
        echo "NOT REPEATABLE $format/$name/$base"
        unstable=$((unstable + 1))
        continue
      fi
      compared=$((compared + 1))
      if ! cmp -s "$f" "$work/o/$format-$name/$base"; then
        echo "DIFFERS $format/$name/$base"
        differ=$((differ + 1))
      fi
    done
    # An output only the old build made is a difference too.
    for f in "$work/o/$format-$name"/*; do
      [ -f "$f" ] || continue
      [ -f "$work/a/$format-$name/$(basename "$f")" ] || {
        echo "MISSING $format/$name/$(basename "$f")"; differ=$((differ + 1)); }
    done
    if ! diff -q <(sed "s#$work/[abo]/##" "$work/a/$format-$name.log") \
                 <(sed "s#$work/[abo]/##" "$work/o/$format-$name.log") >/dev/null; then
      echo "STATUS LINES DIFFER $format/$name"
      differ=$((differ + 1))
    fi
  done
done
echo "inputs: $(find "$in" -type f | wc -l); outputs compared: $compared; differing: $differ; not repeatable: $unstable"
[ "$differ" -eq 0 ] && [ "$unstable" -eq 0 ]
