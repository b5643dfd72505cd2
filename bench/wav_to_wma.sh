#!/usr/bin/env bash
# WAV to WMA at 128 kbit/s through brevimo-cli against the ffmpeg tool's own wmav2 encoder and
# ASF muxer on the same 10-minute 44.1 kHz stereo file. Whole-process runs under hyperfine, the
# two commands taking turns for at least 7 rounds; the medians of wall and CPU time and their
# ratio brevimo/ffmpeg, whose target is at most 1.05 on wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=./build/release/bin/brevimo-cli
rounds=${ROUNDS:-7}
[ -x "$cli" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
for tool in hyperfine ffmpeg sox; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Music-like material: two tones, pink noise and a slow sweep, so the encoder has work to do.
sox -n -r 44100 -c 2 -b 16 "$work/10min.wav" synth 600 sine 440 sine 660 \
  synth 600 pinknoise mix synth 600 sine mix 100-8000 vol 0.4

# The same encoder work on both sides: 44100 Hz stereo at 128 kbit/s, no tags.
brevimo="$cli -q --config $work/b.conf -f wma -o $work/out -s TargetExistsOpt=22 \
-s AutoDestWMAEncodingParam=0 -s WMASampleRate=44100 -s WMAChannels=2 -s WMABitRate=128000 \
-s WMAID3TagType=2 $work/10min.wav"
ffmpeg="ffmpeg -nostdin -loglevel error -y -i $work/10min.wav -c:a wmav2 -b:a 128k \
$work/out/ffmpeg.wma"
mkdir -p "$work/out"

# One run of each per round, in turns, so other work on a shared machine falls on both alike.
: > "$work/times"
for round in $(seq "$rounds"); do
  hyperfine -N --runs 1 --style none --export-csv "$work/round.csv" \
    --command-name brevimo "$brevimo" --command-name ffmpeg "$ffmpeg" >/dev/null
  # command,mean,stddev,median,user,system,min,max
  awk -F, 'NR > 1 {print $1, $2, $5 + $6}' "$work/round.csv" >> "$work/times"
done

median() { # $1 command, $2 column (2 wall, 3 cpu)
  awk -v who="$1" -v col="$2" '$1 == who {print $col}' "$work/times" | sort -g |
    awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
bw=$(median brevimo 2); bc=$(median brevimo 3)
fw=$(median ffmpeg 2); fc=$(median ffmpeg 3)
ratio() { awk "BEGIN{printf \"%.3f\", $1/($2>0?$2:0.001)}"; }
printf '%-36s %9s %9s %9s\n' "10 min WAV -> WMA 128k ($rounds rounds)" "brevimo" "ffmpeg" "ratio"
printf '%-36s %8.3fs %8.3fs %9s\n' "median wall time" "$bw" "$fw" "$(ratio "$bw" "$fw")"
printf '%-36s %8.3fs %8.3fs %9s\n' "median CPU time" "$bc" "$fc" "$(ratio "$bc" "$fc")"
ls -l "$work/out" | awk 'NR > 1 {print "  " $5 " bytes  " $9}'
verdict=pass
awk "BEGIN{exit !($(ratio "$bw" "$fw") > 1.05)}" && verdict=FAIL
echo "RATIO wav-to-wma-vs-ffmpeg-wall $(ratio "$bw" "$fw") 1.05 0 $verdict"
if awk "BEGIN{exit !($(ratio "$bw" "$fw") > 1.05)}"; then
  echo "FAIL: more than 5 % slower than ffmpeg" >&2
  exit 1
fi
