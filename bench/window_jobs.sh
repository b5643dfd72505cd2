#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The window converting 200 short files (5 s of 44.1 kHz stereo WAV each, to MP3 at the
# defaults) with one and with two simultaneous conversions: the real main window, offscreen
# (bench/window_jobs.cpp), the two taking turns for $ROUNDS rounds (default 7). Measured is wall
# time: the conversion's, from Convert to the end of the run as the program reports it (the
# ratio), and the whole process's (shown beside it). Target: two at once take at most 0.60 of
# the time of one. Needs two free cores to mean anything; the load average is printed with it.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.bash
bench=./build/release/bench/window-jobs-bench
need_built "$bench"
bench_work
files=${FILES:-200}
length=${LENGTH:-5}
target=0.60

mkdir -p "$work/kinds" "$work/in"
for k in 0 1 2 3; do
  sox -n -r 44100 -c 2 -b 16 "$work/kinds/$k.wav" synth "$length" sine $((300 + 110 * k)) \
    synth "$length" pinknoise mix vol 0.4
done
for i in $(seq 0 $((files - 1))); do
  cp "$work/kinds/$((i % 4)).wav" "$work/in/$(printf %03d "$i").wav"
done

# "conversion_seconds process_seconds" of one run with $1 simultaneous conversions.
run() {
  rm -rf "$work/out"; mkdir -p "$work/out"
  if ! QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%e" -o "$work/time" \
      "$bench" "$work/in" "$work/out" "$1" >"$work/took" 2>"$work/log"; then
    cat "$work/log" >&2
    echo "FAIL: the window did not convert every file with $1 at once" >&2
    return 1
  fi
  echo "$(cat "$work/took") $(tail -n 1 "$work/time")"
}

echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
one="" two="" one_p="" two_p="" ratios=""
for _ in $(seq "$rounds"); do
  read -r c1 p1 <<< "$(run 1)"
  read -r c2 p2 <<< "$(run 2)"
  one+="$c1 "; two+="$c2 "; one_p+="$p1 "; two_p+="$p2 "
  ratios+="$(awk "BEGIN{print $c2/($c1>0?$c1:0.001)}") "
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %12s %12s\n' "$files x ${length} s WAV -> MP3" "conversion" "process"
printf '%-34s %11.2fs %11.2fs\n' "1 at once (median of $rounds)" "$(echo "$one" | median)" \
  "$(echo "$one_p" | median)"
printf '%-34s %11.2fs %11.2fs\n' "2 at once (median of $rounds)" "$(echo "$two" | median)" \
  "$(echo "$two_p" | median)"
echo "per-round ratios (2 / 1): $ratios"
ratio_line window_jobs_2_vs_1_wall "$target" "$ratios"
