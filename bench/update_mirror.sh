#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeping a converted copy up to date: 2,000 WAV files (1 s, 44.1 kHz stereo) converted to MP3
# with --update, then --update again over the unchanged library. Targets: the second run takes at
# most 5 % of the first run's time and under 0.5 s, and opens no file of the library (opens
# counted with strace). Times are CPU seconds (user + system), which a busy machine does not
# inflate; wall seconds are printed beside them. Prints the times, the ratio, the opens and a
# RATIO line.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools sox strace
bench_work
files=${FILES:-2000}

mkdir -p "$work/in/a"
sox -n -r 44100 -c 2 -b 16 "$work/in/a/0.wav" synth 1 sine 440 synth 1 pinknoise mix vol 0.4
# Copies (not links: the list takes one file once, by any of its names), a folder at a time.
for ((f = 0; f * 100 < files - 1; f++)); do
  mkdir -p "$work/in/$f"
  names=()
  for ((i = f * 100 + 1; i <= f * 100 + 100 && i < files; i++)); do names+=("$work/in/$f/$i.wav"); done
  tee "${names[@]}" < "$work/in/a/0.wav" > /dev/null
done

run=("$cli" -q --config "$work/b.conf" --update -f mp3 -s CreateDirs=1 -o "$work/out" "$work/in")
timed() { # "wall cpu" seconds of one run
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >"$work/report" 2>/dev/null || {
    echo "failed: $*" >&2; exit 1; }
  awk '{printf "%s %.3f\n", $1, $2 + $3}' "$work/time"
}

read -r firstWall first < <(timed "${run[@]}")
converted=$(grep -vc "Up to date" "$work/report" || true)
walls="" cpus=""
for _ in 1 2 3 4 5; do
  read -r w c < <(timed "${run[@]}")
  walls="$walls $w" cpus="$cpus $c"
done
second=$(echo "$cpus" | median)
secondWall=$(echo "$walls" | median)
up=$(grep -c "Up to date" "$work/report" || true)
# (A sanitizer build's leak check cannot run under ptrace.)
ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=openat,open -o "$work/trace" "${run[@]}" \
  >/dev/null 2>&1
# The library's files opened for reading (folders are listed, never opened as audio).
opens=$(grep -F "\"$work/in/" "$work/trace" | grep -v O_DIRECTORY | grep -vc ENOENT || true)
ratio=$(awk "BEGIN{printf \"%.4f\", $second / $first}")
echo "files $files: first run ${first}s CPU (${firstWall}s wall, $converted converted)," \
  "second run ${second}s CPU (${secondWall}s wall; medians of 5; $up up to date)," \
  "ratio $ratio, library files opened: $opens"
verdict=pass
awk "BEGIN{exit !($ratio <= 0.05 && $second < 0.5)}" || verdict=FAIL
[ "$opens" -eq 0 ] || verdict=FAIL
echo "RATIO update-second-vs-first $ratio 0.05 0 $verdict"
[ $verdict = pass ]
