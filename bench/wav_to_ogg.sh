#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# WAV to Ogg Vorbis at a nominal 128 kbit/s through brevimo-cli against oggenc on the same
# 10-minute 44.1 kHz stereo file. `oggenc -b 128` is the same encoder set-up: nominal bit rate,
# no minimum or maximum, management off. Target: brevimo's CPU time at most 1.05 x oggenc's
# (alternating rounds, medians, noise: see common.bash). Also: the 1-minute file decodes to the
# same samples as oggenc's, and peak memory does not grow with the file's length.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools oggenc oggdec sox
bench_work

music_wav 600 "$work/10min.wav"
music_wav 60 "$work/1min.wav"

brevimo() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f ogg -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestOGGEncodingParam=0 -s OGGBitRate=128 -s OGGSampleRate=44100 -s OGGChannels=2 \
    -s OGGID3TagType=2 "$1"
}
oggenc_b() { once oggenc -Q -b 128 -o "$work/out/o.ogg" "$1"; }

status=0
compare wav-to-ogg-vs-oggenc 1.05 brevimo oggenc_b "$work/10min.wav" || status=1
long=$mine_peak

read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
# Same encoder set-up, same PCM: both files decode to the same samples. Only the first packet
# may differ: the encoder shapes the stream's start from what it holds once it has more than a
# long block, and oggenc hands it 1024 frames at a time where brevimo hands it 1152.
oggenc -Q -b 128 -o "$work/o1.ogg" "$work/1min.wav"
oggdec -Q -R -o "$work/o1.raw" "$work/o1.ogg"
oggdec -Q -R -o "$work/b1.raw" "$work/out/1min.ogg"
skip=$((4096 * 4))  # 4096 stereo 16-bit frames
if [ "$(stat -c %s "$work/o1.raw")" = "$(stat -c %s "$work/b1.raw")" ] &&
   cmp -s -i "$skip" "$work/o1.raw" "$work/b1.raw"; then same=yes; else same=no; fi
echo "1 min file decodes to the same samples as oggenc -b 128 output after 4096 frames: $same"
echo "brevimo peak memory: 1 min ${short}K, 10 min ${long}K"
if [ "$long" -gt $((short + 2048)) ]; then
  echo "FAIL: peak memory grows with the file's length" >&2
  status=1
fi
[ "$same" = yes ] || { echo "FAIL: not the encoder work oggenc does" >&2; status=1; }
exit $status
