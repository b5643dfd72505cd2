#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Splitting an album by its CUE sheet against converting it whole: a 60-minute single-file FLAC
# album of 15 tracks (4 minutes each, made by `flac -5` from music-like material) to FLAC, once
# through the sheet (15 outputs) and once as the one file. Target: the split at most 1.1 x the
# whole conversion's CPU time (alternating rounds, medians, noise: see common.bash). Also checks
# that the 15 tracks decode to the album's samples.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools flac sox
bench_work
rounds=${ROUNDS:-3}

music_wav 3600 "$work/album.wav"
flac -s -f -5 -o "$work/album.flac" "$work/album.wav"
{
  echo 'PERFORMER "Bench Band"'
  echo 'TITLE "Bench Album"'
  echo 'FILE "album.flac" WAVE'
  for i in $(seq 15); do
    printf '  TRACK %02d AUDIO\n    TITLE "Part %d"\n    INDEX 01 %02d:00:00\n' "$i" "$i" $(((i - 1) * 4))
  done
} > "$work/album.cue"

convert() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f flac -o "$work/out" -s TargetExistsOpt=22 \
    -s FLACCompression=5 "$1"
}
split_fn() { convert "$work/album.cue"; }
whole_fn() { convert "$work/album.flac"; }

status=0
compare cue-split-vs-whole 1.10 split_fn whole_fn "" || status=1

# The tracks put together are the album.
"$cli" -q --config "$work/b.conf" -f flac -o "$work/tracks" -s FLACCompression=5 \
  "$work/album.cue" >/dev/null
for f in "$work"/tracks/*.flac; do
  flac -s -d -f --force-raw-format --endian=little --sign=signed -o - "$f"
done > "$work/joined.raw"
sox "$work/album.wav" -t raw "$work/src.raw"
cmp -s "$work/joined.raw" "$work/src.raw" || { echo "FAIL: tracks differ from the album" >&2; status=1; }
exit $status
