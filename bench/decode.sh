#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Decoding to WAV through brevimo-cli against the bare decoder a user would pick for the same
# 10-minute 44.1 kHz stereo file: MP3 against `mpg123 -w`, AAC (M4A) and Ogg Vorbis against
# ffmpeg, FLAC against `flac -d`. Target: brevimo's CPU time at most 1.00 x the peer's. Peak
# memory is also taken on 1-minute files of each format: it must not grow with the length.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools sox lame ffmpeg oggenc flac mpg123
bench_work

make_inputs() { # $1 seconds, $2 name
  music_wav "$1" "$work/$2.wav"
  lame --quiet -b 128 "$work/$2.wav" "$work/$2.mp3"
  ffmpeg -nostdin -loglevel error -i "$work/$2.wav" -c:a aac -b:a 128k "$work/$2.m4a"
  oggenc -Q -b 128 -o "$work/$2.ogg" "$work/$2.wav"
  flac -s -o "$work/$2.flac" "$work/$2.wav"
  rm "$work/$2.wav"
}
make_inputs 600 in
make_inputs 60 short

brevimo() { once "$cli" -q --config "$work/b.conf" -f wav -o "$work/out" -s TargetExistsOpt=22 "$1"; }
mpg123_w() { once mpg123 -q -w "$work/out/p.wav" "$1"; }
ffmpeg_w() { once ffmpeg -nostdin -loglevel error -y -i "$1" -c:a pcm_s16le "$work/out/p.wav"; }
flac_d() { once flac -s -d -o "$work/out/p.wav" "$1"; }

status=0
compare mp3-to-wav 1.00 brevimo mpg123_w "$work/in.mp3" || status=1
compare m4a-to-wav 1.00 brevimo ffmpeg_w "$work/in.m4a" || status=1
compare ogg-to-wav 1.00 brevimo ffmpeg_w "$work/in.ogg" || status=1
compare flac-to-wav 1.00 brevimo flac_d "$work/in.flac" || status=1

for ext in mp3 m4a ogg flac; do
  read -r _ _ short <<< "$(brevimo "$work/short.$ext")"
  read -r _ _ long <<< "$(brevimo "$work/in.$ext")"
  echo "brevimo peak memory, $ext -> wav: 1 min ${short}K, 10 min ${long}K"
  if [ "$long" -gt $((short + 2048)) ]; then
    echo "FAIL: peak memory grows with the file's length ($ext)" >&2
    status=1
  fi
done
exit $status
