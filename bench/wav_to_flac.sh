#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# WAV to FLAC at compression level 5 through brevimo-cli against `flac -5` on the same 10-minute
# 44.1 kHz stereo 16-bit file, whole processes. Both run libFLAC's level 5 (block size 4096,
# apodization tukey(5e-1), the same LPC order and partition search). Targets: brevimo's CPU time
# at most 1.02 x flac's (alternating rounds, medians, noise: see common.bash), its file at most
# 0.5 % larger than flac's, both decoding to the source's samples, and peak memory flat between a
# 1-minute and a 10-minute file.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools flac sox
bench_work

music_wav 600 "$work/10min.wav"
music_wav 60 "$work/1min.wav"

brevimo() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f flac -o "$work/out" -s TargetExistsOpt=22 \
    -s FLACCompression=5 -s FLACID3TagType=2 "$1"
}
flac_5() { once flac -s -f -5 -o "$work/out/o.flac" "$1"; }

status=0
compare wav-to-flac-vs-flac-5 1.02 brevimo flac_5 "$work/10min.wav" || status=1
long=$mine_peak

"$cli" -q --config "$work/b.conf" -f flac -o "$work/mine" -s FLACCompression=5 \
  -s FLACID3TagType=2 "$work/10min.wav" >/dev/null
flac -s -f -5 -o "$work/peer.flac" "$work/10min.wav"
mine_size=$(stat -c %s "$work/mine/10min.flac")
peer_size=$(stat -c %s "$work/peer.flac")
ratio_line flac-size-vs-flac-5 1.005 "$(awk "BEGIN{print $mine_size/$peer_size}")" || status=1
echo "sizes: brevimo ${mine_size} bytes, flac -5 ${peer_size} bytes"
# The same samples as the source, by the decoder's own MD5 check and a byte compare.
flac -s -t "$work/mine/10min.flac" || { echo "FAIL: flac -t" >&2; status=1; }
flac -s -d -f --force-raw-format --endian=little --sign=signed -o "$work/mine.raw" \
  "$work/mine/10min.flac"
sox "$work/10min.wav" -t raw "$work/src.raw"
cmp -s "$work/mine.raw" "$work/src.raw" || { echo "FAIL: not the source's samples" >&2; status=1; }

read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
memory_flat "$short" "$long" || status=1
exit $status
