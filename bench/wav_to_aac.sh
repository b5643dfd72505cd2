#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# WAV to M4A and to AAC (ADTS) at 128 kbit/s through brevimo-cli against
# `ffmpeg -c:a aac -b:a 128k` writing the same container, on a 10-minute 44.1 kHz stereo file.
# Target: brevimo's CPU time at most 1.05 x ffmpeg's (alternating rounds, medians, noise: see
# common.bash; on a machine shared with other work the wall time mostly measures waiting for a
# core). Also shown: the same with TNS on in both (ffmpeg's default), the bit rate the default
# quality (100) gives on this music-like file, and peak memory on a 1-minute and the 10-minute
# file: it must not grow with the file's length beyond the MP4 sample tables (a few bytes per
# 1024 samples).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools ffmpeg sox
bench_work

music_wav 600 "$work/10min.wav"
music_wav 60 "$work/1min.wav"

# 128 kbit/s average, no items: the same work as the ffmpeg command. fmt is m4a or aac, tns 0
# (as stored by default) or 1 (as ffmpeg's default).
fmt=m4a tns=0
brevimo() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f "$fmt" -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestM4AEncodingParam=0 -s M4AVBR=0 -s M4AABRBitRate=128 -s M4AID3TagType=2 \
    -s AutoDestAACEncodingParam=0 -s AACVBR=0 -s AACABRBitRate=128 \
    -s AACEnableTNS=$tns -s M4AEnableTNS=$tns "$1"
}
ffmpeg_aac() { once ffmpeg -nostdin -loglevel error -y -i "$1" -c:a aac -b:a 128k "$work/out/f.$fmt"; }

status=0
for fmt in m4a aac; do
  compare "wav-to-$fmt-vs-ffmpeg" 1.05 brevimo ffmpeg_aac "$work/10min.wav" || status=1
  long=$mine_peak
  read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
  echo "brevimo peak memory, $fmt: 1 min ${short}K, 10 min ${long}K"
  if [ "$long" -gt $((short + 2048)) ]; then
    echo "FAIL: peak memory grows with the file's length ($fmt)" >&2
    status=1
  fi
done

# ffmpeg shapes noise in time (TNS) by default, the stored AAC settings do not: the same
# comparison with it on in both, for the ADTS case (shown, not judged).
fmt=aac tns=1
compare wav-to-aac-tns-on-vs-ffmpeg - brevimo ffmpeg_aac "$work/10min.wav"

# The default quality (automatic settings) on the same material.
rm -rf "$work/out"; mkdir -p "$work/out"
"$cli" -q --config "$work/b.conf" -f aac -o "$work/out" "$work/10min.wav" >/dev/null
bytes=$(stat -c %s "$work/out/10min.aac")
echo "default quality 100: $(awk "BEGIN{printf \"%.1f\", $bytes*8/600/1000}") kbit/s (ADTS, 44.1 kHz stereo)"
exit $status
