#!/usr/bin/env bash
# Decoding to WAV through brevimo-cli against the bare decoder a user would pick for the same
# 10-minute 44.1 kHz stereo file: MP3 against `mpg123 -w`, AAC (M4A) and Ogg Vorbis against
# ffmpeg, FLAC against `flac -d`. Target: brevimo's CPU time at most 1.00 x the peer's.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
[ -x "$cli" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
for tool in sox lame ffmpeg oggenc flac mpg123; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
bench_work

sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 600 sine 440 sine 660 \
  synth 600 pinknoise mix synth 600 sine mix 100-8000 vol 0.4
lame --quiet -b 128 "$work/in.wav" "$work/in.mp3"
ffmpeg -nostdin -loglevel error -i "$work/in.wav" -c:a aac -b:a 128k "$work/in.m4a"
oggenc -Q -b 128 -o "$work/in.ogg" "$work/in.wav"
flac -s -o "$work/in.flac" "$work/in.wav"
rm "$work/in.wav"

brevimo() { once "$cli" -q --config "$work/b.conf" -f wav -o "$work/out" -s TargetExistsOpt=22 "$1"; }
mpg123_w() { once mpg123 -q -w "$work/out/p.wav" "$1"; }
ffmpeg_w() { once ffmpeg -nostdin -loglevel error -y -i "$1" -c:a pcm_s16le "$work/out/p.wav"; }
flac_d() { once flac -s -d -o "$work/out/p.wav" "$1"; }

status=0
compare mp3-to-wav 1.00 brevimo mpg123_w "$work/in.mp3" || status=1
compare m4a-to-wav 1.00 brevimo ffmpeg_w "$work/in.m4a" || status=1
compare ogg-to-wav 1.00 brevimo ffmpeg_w "$work/in.ogg" || status=1
compare flac-to-wav 1.00 brevimo flac_d "$work/in.flac" || status=1
exit $status
