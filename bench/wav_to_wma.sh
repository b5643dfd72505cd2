#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# WAV to WMA at 128 kbit/s through brevimo-cli against the ffmpeg tool's own wmav2 encoder and
# ASF muxer on the same 10-minute 44.1 kHz stereo file. Target: brevimo's CPU time at most
# 1.05 x ffmpeg's (alternating rounds, medians, noise: see common.bash). Peak memory on a
# 1-minute and the 10-minute file is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools ffmpeg sox
bench_work

music_wav 600 "$work/10min.wav"
music_wav 60 "$work/1min.wav"

# The same encoder work on both sides: 44100 Hz stereo at 128 kbit/s, no tags.
brevimo() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f wma -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestWMAEncodingParam=0 -s WMASampleRate=44100 -s WMAChannels=2 \
    -s WMABitRate=128000 -s WMAID3TagType=2 "$1"
}
ffmpeg_wma() {
  once ffmpeg -nostdin -loglevel error -y -i "$1" -c:a wmav2 -b:a 128k "$work/out/f.wma"
}

status=0
compare wav-to-wma-vs-ffmpeg 1.05 brevimo ffmpeg_wma "$work/10min.wav" || status=1
long=$mine_peak
read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
echo "brevimo peak memory: 1 min ${short}K, 10 min ${long}K"
exit $status
