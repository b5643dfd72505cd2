#!/usr/bin/env bash
# Runs every benchmark script of this folder against the release build.
set -euo pipefail
cd "$(dirname "$0")"
status=0
for script in ./*.sh; do
  [ "$script" = ./run.sh ] && continue
  echo "== ${script#./}"
  "$script" || status=1
done
exit $status
