#!/usr/bin/env bash
# WAV to M4A and to AAC (ADTS) at 128 kbit/s through brevimo-cli against
# `ffmpeg -c:a aac -b:a 128k` writing the same container, on a 10-minute 44.1 kHz stereo file:
# median wall and CPU time (user + system) of 7 whole-process runs each, taken in alternation
# (hyperfine, one run per command per round), and the ratios brevimo/ffmpeg. The target, at
# most 1.05, is judged on CPU time: on a machine shared with other work the wall time mostly
# measures waiting for a core (runs of the same command were seen to vary 2x). Also the
# bit rate the default quality (100) gives on this music-like file, and peak memory on a
# 1-minute and the 10-minute file: it must not grow with the file's length beyond the MP4
# sample tables (a few bytes per 1024 samples).
set -euo pipefail
cd "$(dirname "$0")/.."
cli=./build/release/bin/brevimo-cli
[ -x "$cli" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
rounds=${ROUNDS:-7}

# Music-like material: two tones, pink noise and a slow sweep, so the encoder has work to do.
make_input() { # $1 seconds, $2 path
  sox -n -r 44100 -c 2 -b 16 "$2" synth "$1" sine 440 sine 660 \
    synth "$1" pinknoise mix synth "$1" sine mix 100-8000 vol 0.4
}
make_input 600 "$work/10min.wav"
make_input 60 "$work/1min.wav"

# 128 kbit/s average, no items: the same work as the ffmpeg command.
brevimo_cmd() { # $1 format, $2 input, $3 TNS (0 as stored by default, 1 as ffmpeg's default)
  echo "$cli -q --config $work/b.conf -f $1 -o $work/out -s TargetExistsOpt=22" \
    "-s AutoDestM4AEncodingParam=0 -s M4AVBR=0 -s M4AABRBitRate=128 -s M4AID3TagType=2" \
    "-s AutoDestAACEncodingParam=0 -s AACVBR=0 -s AACABRBitRate=128" \
    "-s AACEnableTNS=${3:-0} -s M4AEnableTNS=${3:-0} $2"
}
ffmpeg_cmd() { # $1 extension, $2 input
  echo "ffmpeg -nostdin -loglevel error -y -i $2 -c:a aac -b:a 128k $work/ff.$1"
}

median() { sort -g | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# Alternating rounds: brevimo then ffmpeg, one run each, so that other load falls on both alike.
# Prints "brevimo_wall ffmpeg_wall brevimo_cpu ffmpeg_cpu", medians in seconds.
race() { # $1 format/extension, $2 TNS
  local bw fw bc fc
  : > "$work/bw"; : > "$work/fw"; : > "$work/bc"; : > "$work/fc"
  mkdir -p "$work/out"
  for _ in $(seq "$rounds"); do
    hyperfine -N --runs 1 --export-json "$work/h.json" \
      "$(brevimo_cmd "$1" "$work/10min.wav" "${2:-0}")" "$(ffmpeg_cmd "$1" "$work/10min.wav")" \
      >/dev/null 2>&1
    read -r bw fw bc fc < <(python3 - "$work/h.json" <<'PY'
import json, sys
b, f = json.load(open(sys.argv[1]))["results"]
print(b["times"][0], f["times"][0], b["user"] + b["system"], f["user"] + f["system"])
PY
    )
    echo "$bw" >> "$work/bw"; echo "$fw" >> "$work/fw"
    echo "$bc" >> "$work/bc"; echo "$fc" >> "$work/fc"
  done
  echo "$(median < "$work/bw") $(median < "$work/fw") $(median < "$work/bc") $(median < "$work/fc")"
}
ratio() { awk "BEGIN{printf \"%.3f\", $1/($2>0?$2:0.001)}"; }
row() { # label, then the four medians
  printf '%-30s %8.2fs %8.2fs %6s   %8.2fs %8.2fs %6s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" \
    "$4" "$5" "$(ratio "$4" "$5")"
}

peak() { # peak KiB of one brevimo run; $1 format, $2 input
  rm -rf "$work/out"; mkdir -p "$work/out"
  # shellcheck disable=SC2046
  /usr/bin/time -f "%M" -o "$work/mem" $(brevimo_cmd "$1" "$2") >/dev/null 2>&1
  cat "$work/mem"
}

status=0
printf '%-30s %9s %9s %6s   %9s %9s %6s\n' "10 min WAV, 128 kbit/s" "brv wall" "ff wall" \
  "ratio" "brv cpu" "ff cpu" "ratio"
for fmt in m4a aac; do
  read -r bw fw bc fc <<< "$(race "$fmt")"
  row "-> $fmt (median of $rounds)" "$bw" "$fw" "$bc" "$fc"
  if awk "BEGIN{exit !($(ratio "$bc" "$fc") > 1.05)}"; then
    echo "FAIL: $fmt more than 5 % slower than ffmpeg" >&2
    status=1
  fi
  short=$(peak "$fmt" "$work/1min.wav")
  long=$(peak "$fmt" "$work/10min.wav")
  echo "  peak memory: 1 min ${short}K, 10 min ${long}K"
  if [ "$long" -gt $((short + 2048)) ]; then
    echo "FAIL: peak memory grows with the file's length" >&2
    status=1
  fi
done

# ffmpeg shapes noise in time (TNS) by default, the stored AAC settings do not: the same
# comparison with it on in both, for the ADTS case.
read -r bw fw bc fc <<< "$(race aac 1)"
row "-> aac, TNS on in both" "$bw" "$fw" "$bc" "$fc"

# The default quality (automatic settings) on the same material.
rm -rf "$work/out"; mkdir -p "$work/out"
"$cli" -q --config "$work/b.conf" -f aac -o "$work/out" "$work/10min.wav" >/dev/null
bytes=$(stat -c %s "$work/out/10min.aac")
echo "default quality 100: $(awk "BEGIN{printf \"%.1f\", $bytes*8/600/1000}") kbit/s (ADTS, 44.1 kHz stereo)"
exit $status
