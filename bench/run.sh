#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark script of this folder against the release build, then prints one table of
# the ratios they reported (lines "RATIO name ratio target noise verdict", see common.bash).
# Exits non-zero when any script failed.
set -uo pipefail
cd "$(dirname "$0")"
status=0
log=$(mktemp /tmp/brevimo-bench-run.XXXXXX)
trap 'rm -f "$log"' EXIT
for script in ./*.sh; do
  [ "$script" = ./run.sh ] && continue
  echo "== ${script#./}"
  if ! "$script" 2>&1 | tee -a "$log"; then
    status=1
    echo "RATIO ${script#./} - - - FAIL(script)" >> "$log"
  fi
done
echo
echo "== ratios: brevimo / peer, CPU time unless the name says wall; fails beyond target + noise"
printf '%-40s %7s %7s %7s  %s\n' work ratio target noise verdict
grep '^RATIO ' "$log" | while read -r _ name ratio target noise verdict; do
  printf '%-40s %7s %7s %7s  %s\n' "$name" "$ratio" "$target" "$noise" "$verdict"
done
exit $status
