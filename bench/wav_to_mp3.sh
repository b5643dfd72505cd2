#!/usr/bin/env bash
# WAV to MP3 at 128 kbit/s constant bit rate through brevimo-cli against the lame encoder on
# the same 10-minute file: wall time (best of 3) and the ratio brevimo/lame, whose target is at
# most 1.05. Peak memory is also taken on a 1-minute file: it must not grow with the length.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=./build/release/bin/brevimo-cli
[ -x "$cli" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
command -v lame >/dev/null || { echo "lame is not installed" >&2; exit 1; }
work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Music-like material: two tones, pink noise and a slow sweep, so the encoder has work to do.
make_input() { # $1 seconds, $2 path
  sox -n -r 44100 -c 2 -b 16 "$2" synth "$1" sine 440 sine 660 \
    synth "$1" pinknoise mix synth "$1" sine mix 100-8000 vol 0.4
}
make_input 600 "$work/10min.wav"
make_input 60 "$work/1min.wav"

# best wall seconds and peak KiB of a command, over three runs
measure() {
  local best="" peak=0 t m
  for _ in 1 2 3; do
    rm -rf "$work/out"; mkdir -p "$work/out"
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    read -r t m < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best $peak"
}

# Same encoder work as `lame -b 128`: 44100 Hz joint stereo, 128 kbit/s, no tags.
brevimo() { # $1 input
  measure "$cli" -q --config "$work/b.conf" -f mp3 -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestMP3EncodingParam=0 -s MP3BitRate=128 -s MP3SampleRate=44100 \
    -s MP3ChannelMode=1 -s MP3ID3TagType=2 "$1"
}

in=$work/10min.wav
read -r bt bm <<< "$(brevimo "$in")"
read -r lt lm <<< "$(measure lame --quiet -b 128 "$in" "$work/out/l.mp3")"
ratio=$(awk "BEGIN{printf \"%.3f\", $bt/($lt>0?$lt:0.001)}")
printf '%-30s %9s %9s %12s\n' conversion brevimo lame "brevimo/lame"
printf '%-30s %8ss %8ss %12s\n' "10 min WAV -> MP3 128k CBR" "$bt" "$lt" "$ratio"
printf '%-30s %8sK %8sK\n' "  peak memory" "$bm" "$lm"

read -r _ short <<< "$(brevimo "$work/1min.wav")"
echo "brevimo peak memory: 1 min ${short}K, 10 min ${bm}K"
status=0
if awk "BEGIN{exit !($ratio > 1.05)}"; then
  echo "FAIL: more than 5 % slower than lame" >&2
  status=1
fi
if [ "$bm" -gt $((short + 2048)) ]; then
  echo "FAIL: peak memory grows with the file's length" >&2
  status=1
fi
exit $status
