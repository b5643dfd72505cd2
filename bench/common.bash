# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the benchmark scripts (sourced, not run): timing of whole processes that take turns,
# medians, and the one machine-readable line each comparison prints for run.sh:
#   RATIO <name> <ratio> <target> <noise> <pass|FAIL>
# ratio is the median over the rounds of brevimo's CPU time (user + system) divided by the peer's
# in the same round; noise is half the spread between the quartiles of those per-round ratios.
# A comparison fails only when its ratio exceeds the target by more than the noise it measured.
# A target of "-" only shows the ratio (verdict "info").

cli=${BREVIMO_CLI:-./build/release/bin/brevimo-cli}
rounds=${ROUNDS:-7}

# need_built PATH...: the programs the release preset builds.
need_built() {
  local x
  for x in "$@"; do
    [ -x "$x" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
  done
}
# need_tools TOOL...: the peers and the tools that make the inputs.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
  done
}

# music_wav SECONDS PATH: music-like 44.1 kHz stereo material (two tones, pink noise and a slow
# sweep), so that encoders have work to do.
music_wav() {
  sox -n -r 44100 -c 2 -b 16 "$2" synth "$1" sine 440 sine 660 \
    synth "$1" pinknoise mix synth "$1" sine mix 100-8000 vol 0.4
}

bench_work() {
  work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
}

# Wall seconds, CPU seconds (user + system) and peak KiB of one run of a command.
once() {
  local t u s m
  rm -rf "$work/out"; mkdir -p "$work/out"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || {
    echo "failed: $*" >&2; return 1; }
  read -r t u s m < "$work/time"
  echo "$t $(awk "BEGIN{print $u + $s}") $m"
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
quartile_spread() { # half the distance between the first and third quartile
  tr ' ' '\n' | grep . | sort -g |
    awk '{v[NR]=$1} END{a=v[int((NR-1)/4)+1]; b=v[NR-int((NR-1)/4)]; printf "%.3f", (b-a)/2}'
}

# ratio_line NAME TARGET RATIOS: the RATIO line for per-round ratios (median, noise, verdict).
# Returns 1 on FAIL.
ratio_line() {
  local name=$1 target=$2 ratios=$3 ratio noise verdict=pass
  ratio=$(echo "$ratios" | median)
  noise=$(echo "$ratios" | quartile_spread)
  if [ "$target" = - ]; then
    verdict=info
  elif awk "BEGIN{exit !($ratio > $target + $noise)}"; then
    verdict=FAIL
  fi
  printf 'RATIO %s %.3f %s %s %s\n' "$name" "$ratio" "$target" "$noise" "$verdict"
  [ $verdict != FAIL ]
}

# compare NAME TARGET BREVIMO_FN PEER_FN INPUT
# Runs the two functions in turns for $rounds rounds and prints a row with the median wall and
# CPU times of both, brevimo's peak memory, then the RATIO line. Returns 1 on FAIL. Leaves the
# medians and the peak in mine_wall, mine_cpu, peer_wall, peer_cpu and mine_peak.
compare() {
  local name=$1 target=$2 mine=$3 peer=$4 in=$5
  local mw="" mc="" pw="" pc="" ratios="" peak=0 t c m t2 c2
  for _ in $(seq "$rounds"); do
    read -r t c m <<< "$($mine "$in")"
    read -r t2 c2 _ <<< "$($peer "$in")"
    mw+="$t "; mc+="$c "; pw+="$t2 "; pc+="$c2 "
    ratios+="$(awk "BEGIN{print $c/($c2>0?$c2:0.001)}") "
    [ "$m" -gt "$peak" ] && peak=$m
  done
  mine_wall=$(echo "$mw" | median); mine_cpu=$(echo "$mc" | median); mine_peak=$peak
  peer_wall=$(echo "$pw" | median); peer_cpu=$(echo "$pc" | median)
  printf '%-40s %-8s %6.2fs wall %6.2fs cpu %7dK | %-8s %6.2fs wall %6.2fs cpu\n' "$name" \
    "$mine" "$mine_wall" "$mine_cpu" "$peak" "$peer" "$peer_wall" "$peer_cpu"
  ratio_line "$name" "$target" "$ratios"
}

# memory_flat SHORT_KIB LONG_KIB: says both peaks; returns 1 when the longer file's peak grew by
# more than 2 MiB.
memory_flat() {
  echo "brevimo peak memory: 1 min ${1}K, 10 min ${2}K"
  if [ "$2" -gt $(($1 + 2048)) ]; then
    echo "FAIL: peak memory grows with the file's length" >&2
    return 1
  fi
}
