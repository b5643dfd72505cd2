#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak: 2,000 short files at -j 2 through the release brevimo-cli. Peak memory must stay within
# 10 % of a 100-file run plus 1 KiB per extra list entry, and the process's open descriptors must
# not grow over the run (counted in /proc/<pid>/fd: the most in its last tenth at most the most in
# its first half plus the three one conversion holds).
# Also times the flushing of each output (fsync of file and folder) on a 200-file batch, WAV and
# MP3 output, against the same run with fsync made a no-op through LD_PRELOAD: alternating runs,
# median of 7 each.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
cli=$PWD/build/release/bin/brevimo-cli
need_built "$cli"
bench_work

files=${SOAK_FILES:-2000}
sox -n -r 22050 -c 2 -b 16 "$work/one.wav" synth 0.25 sine 440 sine 660 vol 0.5
mkdir -p "$work/in100" "$work/in$files" "$work/in200"
for i in $(seq 1 100); do cp "$work/one.wav" "$work/in100/f$i.wav"; done
for i in $(seq 1 200); do cp "$work/one.wav" "$work/in200/f$i.wav"; done
for i in $(seq 1 "$files"); do cp "$work/one.wav" "$work/in$files/f$i.wav"; done

# peak KiB of a run over folder $1; samples its descriptors meanwhile into $work/fds
run() {
  rm -rf "$work/out"; mkdir -p "$work/out"
  /usr/bin/time -f "%M" -o "$work/peak" \
    "$cli" -q --config "$work/c.conf" -j 2 -f mp3 -o "$work/out" "$1" >/dev/null 2>"$work/err" &
  local timer=$! pid=""
  : > "$work/fds"
  while kill -0 "$timer" 2>/dev/null; do
    [ -n "$pid" ] || pid=$(pgrep -P "$timer" -n brevimo-cli || true)
    if [ -n "$pid" ] && [ -d "/proc/$pid/fd" ]; then
      ls "/proc/$pid/fd" 2>/dev/null | wc -l >> "$work/fds" || true
    fi
    sleep 0.05
  done
  wait "$timer" || { echo "FAIL: the run over $1 failed" >&2; cat "$work/err" >&2; exit 1; }
  local made; made=$(find "$work/out" -type f | wc -l)
  [ "$made" -eq "$(find "$1" -type f | wc -l)" ] || { echo "FAIL: $made outputs" >&2; exit 1; }
  [ -z "$(find "$work/out" -name '.*')" ] || { echo "FAIL: temporaries left" >&2; exit 1; }
  cat "$work/peak"
}

small=$(run "$work/in100")
big=$(run "$work/in$files")
samples=$(grep -c . "$work/fds" || true)
tenth=$(( samples / 10 > 0 ? samples / 10 : 1 ))
half=$(( samples / 2 > 0 ? samples / 2 : 1 ))
early=$(head -n "$half" "$work/fds" | sort -n | tail -1)
late=$(tail -n "$tenth" "$work/fds" | sort -n | tail -1)
echo "peak memory: 100 files ${small}K, $files files ${big}K ($(awk "BEGIN{printf \"%.1f\", 100*$big/$small - 100}") %)"
echo "open descriptors: at most $early in the first half, $late in the last tenth ($samples samples)"
# The list itself holds a record per file (about 0.7 KiB here): 1 KiB per extra file is the
# list's, beyond it the run would be keeping what it should have let go. Since the decode
# libraries load on first use the base is small (about 15 MB), so 10 % alone is under 2,000
# records.
allowed=$(( small * 110 / 100 + (files - 100) ))
# A sample catches a worker between files or in the middle of one: with two workers the count
# moves by up to the three descriptors one conversion holds (source, output, folder). A leak of
# one per file would show by the hundred.
slack=3
status=0
if [ "$big" -gt "$allowed" ]; then
  echo "FAIL: peak memory grows with the batch (allowed ${allowed}K)" >&2; status=1
fi
if [ "$late" -gt $(( early + slack )) ]; then echo "FAIL: descriptors grow over the run" >&2; status=1; fi

# fsync cost on 200 files
cat > "$work/nofsync.c" <<'C'
int fsync(int fd) { (void)fd; return 0; }
int fdatasync(int fd) { (void)fd; return 0; }
C
cc -shared -fPIC -O2 -o "$work/nofsync.so" "$work/nofsync.c"
# alternating runs, median of 7 each
seconds() { # command...
  rm -rf "$work/out200"
  local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
  awk "BEGIN{print $t1 - $t0}"
}
for format in wav mp3; do
  : > "$work/with"; : > "$work/without"
  for _ in 1 2 3 4 5 6 7; do
    seconds "$cli" -q --config "$work/c.conf" -j 2 -f $format -o "$work/out200" "$work/in200" >> "$work/with"
    seconds env LD_PRELOAD="$work/nofsync.so" "$cli" -q --config "$work/c.conf" -j 2 -f $format \
      -o "$work/out200" "$work/in200" >> "$work/without"
  done
  a=$(median < "$work/with"); b=$(median < "$work/without")
  awk "BEGIN{printf \"200 files to $format: with fsync %.3f s, without %.3f s (medians of 7, alternating): ratio %.3f, %+.2f ms per file\n\", $a, $b, $a/$b, ($a-$b)*1000/200}"
done
exit $status
