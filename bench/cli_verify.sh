#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of --verify on a batch for MP3 output: eight 1-minute music-like WAV files to MP3 at
# 128 kbit/s, with and without --verify, taking turns. Target: --verify adds less than 15 %
# CPU time (ratio at most 1.15; alternating rounds, medians, noise: see common.bash).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools sox
bench_work

mkdir -p "$work/in"
for i in 1 2 3 4 5 6 7 8; do
  sox -n -r 44100 -c 2 -b 16 "$work/in/$i.wav" synth 60 sine $((300 + 40 * i)) sine 660 \
    synth 60 pinknoise mix synth 60 sine mix 100-8000 vol 0.4
done

args() { # folder, extra options...
  local in=$1; shift
  echo "$cli" -q --config "$work/b.conf" -f mp3 -o "$work/out" -s AutoDestMP3EncodingParam=0 \
    -s MP3BitRate=128 -s MP3SampleRate=44100 "$@" "$in"
}
# shellcheck disable=SC2046  # the paths hold no spaces (mktemp)
verified() { once $(args "$1" --verify); }
# shellcheck disable=SC2046
plain() { once $(args "$1"); }

status=0
compare cli-verify-vs-plain 1.15 verified plain "$work/in" || status=1
# Timed runs discard the report: one more run shows every file passed its verification.
rm -rf "$work/out"
# shellcheck disable=SC2046
if $(args "$work/in" --verify) 2>/dev/null | grep -q "Verification Failure"; then
  echo "FAIL: a file failed verification" >&2
  status=1
fi
exit $status
