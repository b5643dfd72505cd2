#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Two builds of brevimo-cli side by side: the same conversions, in turns, so that a change of
# the code (not of the machine) shows as a ratio. For every output format, one 3-minute music
# file and a batch of 40 short files (per-file overhead); CPU-time ratio new/old at most 1.02,
# give or take the noise the rounds show (common.bash).
#   BREVIMO_OLD_CLI=/path/to/old/brevimo-cli bench/builds.sh      (new: BREVIMO_CLI or release)
# Without BREVIMO_OLD_CLI it has nothing to compare and says so. An old build needs its addons/
# folder and ct4mgm.sf2 beside it, as the release build has them.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
old=${BREVIMO_OLD_CLI:-}
if [ -z "$old" ]; then
  echo "builds.sh: set BREVIMO_OLD_CLI to the build to compare with; nothing compared"
  exit 0
fi
need_built "$cli" "$old"
need_tools sox
bench_work
rounds=${ROUNDS:-5}
formats=${FORMATS:-mp3 wav wma ogg aac m4a amr awb}

music_wav 180 "$work/long.wav"
mkdir -p "$work/batch"
for i in $(seq 40); do
  sox -n -r 44100 -c 2 -b 16 "$work/batch/s$i.wav" synth 2 sine $((200 + i * 10)) vol 0.3
done

# WAV resamples to 48 kHz, so that it does sample work rather than a copy.
run_with() { # $1 cli, $2 format, $3 input
  local extra=()
  [ "$2" = wav ] && extra=(-s AutoDestWAVEncodingParam=0 -s WAVSampleRate=48000)
  once "$1" -q --config "$work/$2.conf" -f "$2" -o "$work/out" -s TargetExistsOpt=22 \
    "${extra[@]}" "$3"
}
status=0
for f in $formats; do
  new_fn() { run_with "$cli" "$f" "$1"; }
  old_fn() { run_with "$old" "$f" "$1"; }
  compare "builds-$f-3min" 1.02 new_fn old_fn "$work/long.wav" || status=1
  compare "builds-$f-40files" 1.02 new_fn old_fn "$work/batch" || status=1
done
exit $status
