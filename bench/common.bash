# Shared by the benchmark scripts (sourced, not run): timing of whole processes that take turns,
# medians, and the one machine-readable line each comparison prints for run.sh:
#   RATIO <name> <ratio> <target> <noise> <pass|FAIL>
# ratio is the median over the rounds of brevimo's CPU time (user + system) divided by the peer's
# in the same round; noise is half the spread between the quartiles of those per-round ratios.
# A comparison fails only when its ratio exceeds the target by more than the noise it measured.

cli=${BREVIMO_CLI:-./build/release/bin/brevimo-cli}
rounds=${ROUNDS:-7}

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

# compare NAME TARGET BREVIMO_FN PEER_FN INPUT
# Runs the two functions in turns for $rounds rounds and prints a row with the median wall and
# CPU times of both, brevimo's peak memory, then the RATIO line. Returns 1 on FAIL.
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
  local ratio noise verdict=pass
  ratio=$(echo "$ratios" | median)
  noise=$(echo "$ratios" | quartile_spread)
  awk "BEGIN{exit !($ratio > $target + $noise)}" && verdict=FAIL
  printf '%-40s brevimo %6.2fs wall %6.2fs cpu %7dK | %-8s %6.2fs wall %6.2fs cpu\n' "$name" \
    "$(echo "$mw" | median)" "$(echo "$mc" | median)" "$peak" "$peer" "$(echo "$pw" | median)" \
    "$(echo "$pc" | median)"
  printf 'RATIO %s %.3f %s %s %s\n' "$name" "$ratio" "$target" "$noise" "$verdict"
  [ $verdict = pass ]
}
