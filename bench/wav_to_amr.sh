#!/usr/bin/env bash
# WAV to AMR-NB 7.40 kbit/s and to AMR-WB 12.65 kbit/s through brevimo-cli against amr-floor
# (mixing, libswresample and the same speech encoders, nothing else) on one 10-minute 44.1 kHz
# stereo WAV. Each pair runs in alternation, one hyperfine run at a time, for 7 rounds; the
# median wall and CPU times and their ratio brevimo/floor are shown. Target: within 1.10.
# The conditioning alone (mix and resample to 8000 or 16000 Hz mono, WAV out) is timed the same
# way against the floor's mixing and resampling alone, to show what our high-quality resampler
# costs against libswresample's default filter.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=./build/release/bin/brevimo-cli
floor=./build/release/bench/amr-floor
for x in "$cli" "$floor"; do
  [ -x "$x" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
rounds=${ROUNDS:-7}
work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Two voice-band "speakers", one per channel: buzzy tones at speaking pitches through a
# telephone-band filter, chopped into syllables.
sox -n -r 44100 -c 2 -b 16 "$work/talk.wav" synth 600 sawtooth 110 sawtooth 190 vol 0.4 \
  sinc 100-3600 tremolo 4 90

b() { # $1 format, rest -s settings
  local f=$1; shift
  local args=()
  for s in "$@"; do args+=(-s "$s"); done
  echo "$cli -q --config $work/b.conf -f $f -o $work/out -s TargetExistsOpt=22 ${args[*]} $work/talk.wav"
}

# Median of a list of numbers.
median() { sort -g | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

# $1 label, $2 brevimo command, $3 floor command: alternating rounds, medians and ratios.
compare() {
  local label=$1 ours=$2 theirs=$3
  : > "$work/ours" ; : > "$work/theirs"
  for _ in $(seq "$rounds"); do
    # One run of each, in turn; hyperfine's CSV gives wall (mean of one run), user and system.
    hyperfine -N --runs 1 --export-csv "$work/r.csv" "$ours" "$theirs" >/dev/null 2>&1
    awk -F, 'NR==2{print $2, $5+$6}' "$work/r.csv" >> "$work/ours"
    awk -F, 'NR==3{print $2, $5+$6}' "$work/r.csv" >> "$work/theirs"
  done
  local ow oc tw tc
  ow=$(cut -d' ' -f1 "$work/ours" | median); oc=$(cut -d' ' -f2 "$work/ours" | median)
  tw=$(cut -d' ' -f1 "$work/theirs" | median); tc=$(cut -d' ' -f2 "$work/theirs" | median)
  printf '%-34s %8.3fs %8.3fs %8.3fs %8.3fs %7.3f %7.3f\n' "$label" "$ow" "$oc" "$tw" "$tc" \
    "$(awk "BEGIN{print $ow/$tw}")" "$(awk "BEGIN{print $oc/$tc}")"
  echo "$label|$(awk "BEGIN{print $ow/$tw}")|$oc|$tc" >> "$work/ratios"
}

mkdir -p "$work/out"
printf '%-34s %9s %9s %9s %9s %7s %7s\n' "10 min 44.1 kHz stereo WAV" "ours wall" "ours cpu" \
  "floor wall" "floor cpu" "wall x" "cpu x"
compare "AMR-NB 7.40 kbit/s" "$(b amr AMRType=0 AMRMode=4 AMRDTX=0 MonoType=0)" \
  "$floor nb 4 $work/talk.wav $work/out/floor.amr"
compare "AMR-WB 12.65 kbit/s" "$(b awb AWBMode=2 AWBDTX=0 MonoType=0)" \
  "$floor wb 2 $work/talk.wav $work/out/floor.awb"
for rate in 8000 16000; do
  compare "mix + resample to $rate Hz only" \
    "$(b wav AutoDestWAVEncodingParam=0 WAVSampleRate=$rate WAVChannelNum=1 WAVBitsPerSample=16 MonoType=0)" \
    "$floor pcm$((rate / 1000)) 0 $work/talk.wav $work/out/floor.pcm"
done
# What is left when the mixing and resampling of the same rate is taken off each side: the
# encoding, the file reading and writing.
cpu_of() { awk -F'|' -v l="$1" -v f="$2" '$1 == l {print $f}' "$work/ratios"; }
for pair in "AMR-NB 7.40 kbit/s:8000" "AMR-WB 12.65 kbit/s:16000"; do
  label=${pair%:*} rate=${pair#*:}
  ours=$(awk "BEGIN{print $(cpu_of "$label" 3) - $(cpu_of "mix + resample to $rate Hz only" 3)}")
  theirs=$(awk "BEGIN{print $(cpu_of "$label" 4) - $(cpu_of "mix + resample to $rate Hz only" 4)}")
  printf '%-34s %8.3fs cpu ours, %8.3fs cpu floor, ratio %.3f\n' "$label less resampling" \
    "$ours" "$theirs" "$(awk "BEGIN{print $ours/$theirs}")"
done

status=0
while IFS='|' read -r what ratio _; do
  case $what in AMR-*)
    verdict=pass
    if awk "BEGIN{exit !($ratio > 1.10)}"; then
      echo "FAIL: $what more than 10 % slower than the floor" >&2
      status=1 verdict=FAIL
    fi
    name=${what// /-}
    echo "RATIO wav-to-${name%%-kbit/s}-vs-floor-wall $ratio 1.10 0 $verdict" ;;
  esac
done < "$work/ratios"
exit $status
