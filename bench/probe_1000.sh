#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Listing 1,000 small files through the FFmpeg probe against the bare library calls alone
# (avformat_open_input + avformat_find_stream_info), both in one process taking turns file by
# file. Target: the probe's time at most 1.05 x the bare calls', judged on the per-round ratios
# (median, noise: see common.bash). The best time per file of each is shown beside.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
bench=${PROBE_BENCH:-./build/release/bench/probe-bench}
need_built "$bench"
need_tools ffmpeg
bench_work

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

out=$("$bench" "$work/files" "$rounds")
echo "$out"
ratio_line probe-1000-vs-bare 1.05 "$(echo "$out" | sed -n 's/^round ratios://p')"
