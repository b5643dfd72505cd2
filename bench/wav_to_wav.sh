#!/usr/bin/env bash
# WAV to WAV through brevimo-cli against sox and ffmpeg doing the same conversion, on a
# 10-minute file: wall time (best of 3), the ratio to each peer, and peak memory. Peak memory
# is also taken on a 1-minute file: it must not grow with the file's length.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=./build/release/bin/brevimo-cli
[ -x "$cli" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

sox -n -r 44100 -c 2 -b 16 "$work/10min.wav" synth 600 sine 440 sine 660 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/1min.wav" synth 60 sine 440 sine 660 vol 0.5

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

brevimo() { # $1 input, rest: -s settings
  local in=$1; shift
  measure "$cli" -q --config "$work/b.conf" -f wav -o "$work/out" -s TargetExistsOpt=22 "$@" "$in"
}

printf '%-34s %9s %9s %9s %9s %10s\n' conversion brevimo sox ffmpeg "sox/brv" "ffmpeg/brv"
row() { # name, brevimo result, sox result, ffmpeg result
  read -r bt bm <<< "$2"; read -r st sm <<< "$3"; read -r ft fm <<< "$4"
  printf '%-34s %8ss %8ss %8ss %9.2f %10.2f\n' "$1" "$bt" "$st" "$ft" \
    "$(awk "BEGIN{print $st/($bt>0?$bt:0.001)}")" "$(awk "BEGIN{print $ft/($bt>0?$bt:0.001)}")"
  printf '%-34s %7sK %8sK %8sK\n' "  peak memory" "$bm" "$sm" "$fm"
}

in=$work/10min.wav
row "10 min copy (Auto)" "$(brevimo "$in")" \
  "$(measure sox "$in" "$work/out/s.wav")" \
  "$(measure ffmpeg -nostdin -y -i "$in" -c:a pcm_s16le "$work/out/f.wav")"
row "10 min 44.1k stereo->22.05k mono" \
  "$(brevimo "$in" -s AutoDestWAVEncodingParam=0 -s WAVSampleRate=22050 -s WAVChannelNum=1)" \
  "$(measure sox "$in" -r 22050 -c 1 "$work/out/s.wav")" \
  "$(measure ffmpeg -nostdin -y -i "$in" -ar 22050 -ac 1 "$work/out/f.wav")"
row "10 min 44.1k->48k 8-bit" \
  "$(brevimo "$in" -s AutoDestWAVEncodingParam=0 -s WAVSampleRate=48000 -s WAVBitsPerSample=8)" \
  "$(measure sox "$in" -r 48000 -b 8 "$work/out/s.wav")" \
  "$(measure ffmpeg -nostdin -y -i "$in" -ar 48000 -c:a pcm_u8 "$work/out/f.wav")"

read -r _ short <<< "$(brevimo "$work/1min.wav" -s AutoDestWAVEncodingParam=0 -s WAVSampleRate=22050)"
read -r _ long <<< "$(brevimo "$in" -s AutoDestWAVEncodingParam=0 -s WAVSampleRate=22050)"
echo "brevimo peak memory, resampling: 1 min ${short}K, 10 min ${long}K"
if [ "$long" -gt $((short + 2048)) ]; then
  echo "FAIL: peak memory grows with the file's length" >&2
  exit 1
fi
