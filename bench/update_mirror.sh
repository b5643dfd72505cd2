#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeping a converted copy up to date: 2,000 WAV files (2 s, 44.1 kHz stereo) converted to MP3
# with --update, then --update again over the unchanged library. Targets: the second run takes at
# most 5 % of the first run's wall time and under 0.5 s, and opens no file of the library (opens
# counted with strace). Prints the times, the ratio, the opens and a RATIO line.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools sox strace
bench_work
files=${FILES:-2000}

mkdir -p "$work/in/a"
sox -n -r 44100 -c 2 -b 16 "$work/in/a/0.wav" synth 2 sine 440 synth 2 pinknoise mix vol 0.4
for i in $(seq 1 $((files - 1))); do
  d="$work/in/$((i / 100))"
  mkdir -p "$d"
  cp "$work/in/a/0.wav" "$d/$i.wav"
done

run() { "$cli" -q --config "$work/b.conf" --update -f mp3 -s CreateDirs=1 -o "$work/out" \
  "$work/in" "$@"; }
wall() { # seconds of one run
  /usr/bin/time -f "%e" -o "$work/time" "$@" >"$work/report" 2>/dev/null || {
    echo "failed: $*" >&2; exit 1; }
  cat "$work/time"
}

first=$(wall run)
converted=$(grep -vc "Up to date" "$work/report" || true)
seconds=""
for _ in 1 2 3 4 5; do seconds="$seconds $(wall run)"; done
second=$(echo "$seconds" | median)
up=$(grep -c "Up to date" "$work/report" || true)
strace -f -e trace=openat,open -o "$work/trace" "$cli" -q --config "$work/b.conf" --update \
  -f mp3 -s CreateDirs=1 -o "$work/out" "$work/in" >/dev/null 2>&1
# The library's files opened for reading (folders are listed, never opened as audio).
opens=$(grep -F "\"$work/in/" "$work/trace" | grep -v O_DIRECTORY | grep -vc ENOENT || true)
ratio=$(awk "BEGIN{printf \"%.4f\", $second / $first}")
echo "files $files: first run ${first}s ($converted converted), second run ${second}s" \
  "(median of 5; $up up to date), ratio $ratio, library files opened: $opens"
verdict=pass
awk "BEGIN{exit !($ratio <= 0.05 && $second < 0.5)}" || verdict=FAIL
[ "$opens" -eq 0 ] || verdict=FAIL
echo "RATIO update-second-vs-first-wall $ratio 0.05 0 $verdict"
[ $verdict = pass ]
