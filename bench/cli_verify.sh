#!/usr/bin/env bash
# The cost of --verify on a batch for MP3 output: eight 1-minute music-like WAV files to MP3 at
# 128 kbit/s, with and without --verify, taking turns for 7 rounds; median wall and CPU time of
# each and the ratios. Target: --verify adds less than 15 %.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=./build/release/bin/brevimo-cli
[ -x "$cli" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in"
for i in 1 2 3 4 5 6 7 8; do
  sox -n -r 44100 -c 2 -b 16 "$work/in/$i.wav" synth 60 sine $((300 + 40 * i)) sine 660 \
    synth 60 pinknoise mix synth 60 sine mix 100-8000 vol 0.4
done

# Wall seconds and CPU seconds (user + system) of one batch.
batch() { # extra options...
  rm -rf "$work/out"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$cli" -q --config "$work/b.conf" -f mp3 \
    -o "$work/out" -s AutoDestMP3EncodingParam=0 -s MP3BitRate=128 -s MP3SampleRate=44100 \
    "$@" "$work/in" >"$work/report" 2>/dev/null
  if [ "$#" -gt 0 ] && grep -q "Verification Failure" "$work/report"; then
    echo "FAIL: a file failed verification" >&2
    exit 1
  fi
  local t u s
  read -r t u s < "$work/time"
  echo "$t $(awk "BEGIN{print $u + $s}")"
}

plain_wall=(); plain_cpu=(); verify_wall=(); verify_cpu=()
for _ in 1 2 3 4 5 6 7; do
  read -r t c <<< "$(batch)"; plain_wall+=("$t"); plain_cpu+=("$c")
  read -r t c <<< "$(batch --verify)"; verify_wall+=("$t"); verify_cpu+=("$c")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
pw=$(median "${plain_wall[@]}"); pc=$(median "${plain_cpu[@]}")
vw=$(median "${verify_wall[@]}"); vc=$(median "${verify_cpu[@]}")
ratio() { awk "BEGIN{printf \"%.3f\", $1/($2>0?$2:0.001)}"; }
printf '%-34s %9s %9s\n' "8 x 1 min WAV -> MP3 128k" "wall" "cpu"
printf '%-34s %8ss %8ss\n' "without --verify (median of 7)" "$pw" "$pc"
printf '%-34s %8ss %8ss\n' "with --verify (median of 7)" "$vw" "$vc"
printf '%-34s %9s %9s\n' "ratio" "$(ratio "$vw" "$pw")" "$(ratio "$vc" "$pc")"
if awk "BEGIN{exit !($vc / $pc > 1.15)}"; then
  echo "FAIL: --verify costs more than 15 % CPU time" >&2
  exit 1
fi
