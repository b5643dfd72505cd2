#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The window filling its list from a folder named on its command line (bench/window_fill.cpp:
# the real main window, offscreen) against `brevimo-cli -l` of the same folder, for folders of
# 2,500, 10,000 and 100,000 small files (copies of four short WAV, MP3 and Ogg files, so every
# one is a file of its own). The two take turns for $ROUNDS rounds (default 3). Per size: the
# median wall time until the last row is on screen and the CLI's, the window's peak memory and
# resident bytes per row, and the longest the window's event loop was kept waiting.
# Targets: the window at most 1.5 times the CLI's time at every size, the largest folder at
# most 11 times the time of the one a tenth its size, no wait of the event loop over 100 ms.
# With INTERACT=1 (the default) the largest list is then sorted by every column, thinned,
# converted (cancelled after 3 s) and cleared, each step timed. The folders are made under
# /tmp and removed at the end. SIZES="2500 10000" limits the sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-3}
source bench/common.bash
bench=./build/release/bench/window-fill-bench
need_built "$bench" "$cli"
need_tools sox lame oggenc python3
bench_work
sizes=${SIZES:-"2500 10000 100000"}
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen

mkdir -p "$work/kinds"
sox -n -r 44100 -c 2 -b 16 "$work/kinds/a.wav" synth 0.1 sine 440
sox -n -r 22050 -c 1 -b 16 "$work/kinds/b.wav" synth 0.25 sine 300
sox -n -r 44100 -c 2 -b 16 "$work/m.wav" synth 0.5 sine 500
lame --quiet -b 64 "$work/m.wav" "$work/kinds/c.mp3"
oggenc -Q "$work/kinds/b.wav" -o "$work/kinds/d.ogg"

# make_folder N: N copies, the four kinds in turn, 1,000 to a subfolder.
make_folder() {
  python3 - "$work/kinds" "$work/f$1" "$1" <<'PY'
import os, shutil, sys
kinds, dest, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = ["a.wav", "b.wav", "c.mp3", "d.ogg"]
for i in range(n):
    sub = os.path.join(dest, "%03d" % (i // 1000))
    if i % 1000 == 0: os.makedirs(sub, exist_ok=True)
    k = names[i % 4]
    shutil.copyfile(os.path.join(kinds, k), os.path.join(sub, "%06d.%s" % (i, k.split(".")[1])))
PY
}

echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# wait_ms: the longest wait of the window's event loop, and in brackets the CPU time the window's
# thread used in it (the rest is time the system gave to other threads and processes).
printf '%-8s | %9s %9s %7s | %9s %9s %8s %12s %8s | %6s\n' files cli_wall cli_cpu cli_MiB \
  win_shown win_cpu win_MiB wait_ms B/row ratio
declare -A shown_of
status=0
for n in $sizes; do
  make_folder "$n"
  "$cli" -l "$work/f$n" >/dev/null 2>&1 || true  # the page cache warm for both
  cw="" cc="" ww="" wc="" ratios="" peak=0 cpeak=0 wait=0 wait_cpu=0 per_row=0
  for _ in $(seq "$rounds"); do
    /usr/bin/time -q -f "%e %U %S %M" -o "$work/time" "$cli" -l "$work/f$n" >/dev/null 2>&1 || true
    read -r t u s m < "$work/time"
    cw+="$t "; cc+="$(awk "BEGIN{print $u + $s}") "; [ "$m" -gt "$cpeak" ] && cpeak=$m
    /usr/bin/time -q -f "%e %U %S %M" -o "$work/time" "$bench" "$work/f$n" >"$work/out" 2>"$work/log" || {
      cat "$work/log" >&2; echo "FAIL: the window did not fill" >&2; exit 1; }
    read -r _ u s m < "$work/time"
    shown=$(awk '/^last_row_shown_s/{print $2}' "$work/out")
    rows=$(awk '/^rows/{print $2}' "$work/out")
    [ "$rows" -eq "$n" ] || { echo "FAIL: $rows rows of $n" >&2; exit 1; }
    w=$(awk '/^longest_loop_wait_ms/{print $2}' "$work/out")
    if [ "$w" -gt "$wait" ]; then
      wait=$w; wait_cpu=$(awk '/^longest_loop_wait_cpu_ms/{print $2}' "$work/out")
    fi
    per_row=$(awk '/^bytes_per_row/{print $2}' "$work/out")
    ww+="$shown "; wc+="$(awk "BEGIN{print $u + $s}") "; [ "$m" -gt "$peak" ] && peak=$m
    ratios+="$(awk "BEGIN{print $shown/($t>0?$t:0.001)}") "
  done
  shown_of[$n]=$(echo "$ww" | median)
  printf '%-8s | %8.2fs %8.2fs %7d | %8.2fs %8.2fs %8d %12s %8s | %6.2f\n' "$n" \
    "$(echo "$cw" | median)" "$(echo "$cc" | median)" $((cpeak / 1024)) "${shown_of[$n]}" \
    "$(echo "$wc" | median)" $((peak / 1024)) "$wait ($wait_cpu)" "$per_row" \
    "$(echo "$ratios" | median)"
  ratio_line "window_fill_${n}_vs_cli_wall" 1.5 "$ratios" || status=1
  if [ "$wait" -gt 100 ]; then echo "FAIL: the event loop waited $wait ms" >&2; status=1; fi
  if [ -n "${shown_of[$((n / 10))]:-}" ]; then
    ratio_line "window_fill_${n}_vs_$((n / 10))" 11 \
      "$(awk "BEGIN{print ${shown_of[$n]}/${shown_of[$((n / 10))]}}")" || status=1
  fi
  last=$n
  [ "$n" = "${sizes##* }" ] || rm -rf "$work/f$n"
done
if [ "${INTERACT:-1}" = 1 ]; then
  mkdir -p "$work/out-wav"
  "$bench" "$work/f$last" --interact "$work/out-wav" 2>/dev/null | sed -n '/^interacting/,$p'
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
