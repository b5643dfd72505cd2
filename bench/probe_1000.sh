#!/usr/bin/env bash
# Listing 1,000 small files through the FFmpeg probe against the bare library calls alone
# (avformat_open_input + avformat_find_stream_info): time per file of each, best of 5 rounds.
# The probe must be no slower; 5 % is allowed for the noise of a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=./build/release/bench/probe-bench
[ -x "$bench" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A few kinds of small file, each about a second long, copied round to 1,000 names.
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
tone="-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1"
mkdir -p "$work/kinds" "$work/files"
ff -f lavfi -i testsrc=size=160x120:rate=25:duration=1 $tone -ac 2 -c:v mpeg4 -c:a aac \
  "$work/kinds/video.mp4"
ff $tone -ac 2 -c:a aac "$work/kinds/sound.m4a"
ff $tone -ac 2 -c:a aac -f adts "$work/kinds/sound.aac"
ff -f lavfi -i "aevalsrc=sin(2*PI*300*t)|sin(2*PI*500*t)|0|0|0|0:s=48000:c=5.1:d=1" -c:a ac3 \
  "$work/kinds/surround.ac3"
ff $tone -c:a flac "$work/kinds/sound.mka"
ff $tone -c:a flac "$work/kinds/sound.ogg"
ff $tone -c:a libmp3lame "$work/kinds/sound.mp3"
ff $tone -c:a pcm_s16le "$work/kinds/sound.wav"
kinds=("$work"/kinds/*)
for i in $(seq 0 999); do
  k=${kinds[$((i % ${#kinds[@]}))]}
  cp "$k" "$work/files/$(printf %04d "$i").${k##*.}"
done

out=$("$bench" "$work/files" 5)
echo "$out"
ratio=$(echo "$out" | awk '/^ours\/bare:/ {print $2}')
verdict=pass
awk "BEGIN{exit !($ratio > 1.05)}" && verdict=FAIL
echo "RATIO probe-1000-vs-bare $ratio 1.05 0 $verdict"
if awk "BEGIN{exit !($ratio > 1.05)}"; then
  echo "FAIL: the probe is slower than the bare library calls" >&2
  exit 1
fi
