#!/usr/bin/env bash
# WAV to MP3 at 128 kbit/s constant bit rate through brevimo-cli against the lame encoder on
# the same 10-minute file: wall and CPU time (best of $ROUNDS, default 7) and the CPU-time ratio
# brevimo/lame, whose target is at most 1.05; against the bare encoder (no ReplayGain analysis,
# no info frame: the same encoder work as brevimo's) the median per-round ratio must be at most
# 1.02, give or take the noise those ratios show. Peak memory is also taken on a 1-minute file: it must not grow
# with the file's length.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
[ -x "$cli" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
command -v lame >/dev/null || { echo "lame is not installed" >&2; exit 1; }
work=$(mktemp -d /tmp/brevimo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Music-like material: two tones, pink noise and a slow sweep, so the encoder has work to do.
make_input() { # $1 seconds, $2 path
  sox -n -r 44100 -c 2 -b 16 "$2" synth "$1" sine 440 sine 660 \
    synth "$1" pinknoise mix synth "$1" sine mix 100-8000 vol 0.4
}
make_input 600 "$work/10min.wav"
make_input 60 "$work/1min.wav"

# Wall seconds, CPU seconds (user + system) and peak KiB of one run of a command.
once() {
  local t u s m
  rm -rf "$work/out"; mkdir -p "$work/out"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1
  read -r t u s m < "$work/time"
  echo "$t $(awk "BEGIN{print $u + $s}") $m"
}

# Same encoder work as `lame -b 128`: 44100 Hz joint stereo, 128 kbit/s, no tags.
brevimo() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f mp3 -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestMP3EncodingParam=0 -s MP3BitRate=128 -s MP3SampleRate=44100 \
    -s MP3ChannelMode=1 -s MP3ID3TagType=2 "$1"
}
lame_full() { once lame --quiet -b 128 "$1" "$work/out/l.mp3"; }
# The bare encoder: no ReplayGain analysis and no info frame, as brevimo writes the stream.
lame_bare() { once lame --quiet -b 128 --noreplaygain -t "$1" "$work/out/n.mp3"; }

# The three take turns, five rounds, so that other work on a shared machine falls on all of them
# alike; the best wall and CPU times and the highest peak of each are kept. The ratio is taken
# on CPU time, which such work disturbs far less than wall time.
declare -A wall cpu peak
in=$work/10min.wav
bare_ratios=""
for _ in $(seq "$rounds"); do
  for who in brevimo lame_full lame_bare; do
    read -r t c m <<< "$($who "$in")"
    [ $who = brevimo ] && mine=$c
    [ $who = lame_bare ] && bare_ratios+="$(awk "BEGIN{print $mine/($c>0?$c:0.001)}") "
    if [ -z "${wall[$who]:-}" ] || awk "BEGIN{exit !($t < ${wall[$who]})}"; then wall[$who]=$t; fi
    if [ -z "${cpu[$who]:-}" ] || awk "BEGIN{exit !($c < ${cpu[$who]})}"; then cpu[$who]=$c; fi
    if [ "$m" -gt "${peak[$who]:-0}" ]; then peak[$who]=$m; fi
  done
done

ratio() { awk "BEGIN{printf \"%.3f\", $1/($2>0?$2:0.001)}"; }
printf '%-38s %16s %16s %9s\n' "10 min WAV -> MP3 128k CBR" "brevimo wall/cpu" "lame wall/cpu" \
  "cpu ratio"
for peer in lame_full lame_bare; do
  name="against lame -b 128"
  [ $peer = lame_bare ] && name="$name --noreplaygain -t"
  printf '%-38s %7ss %7ss %7ss %7ss %9s\n' "$name" "${wall[brevimo]}" "${cpu[brevimo]}" \
    "${wall[$peer]}" "${cpu[$peer]}" "$(ratio "${cpu[brevimo]}" "${cpu[$peer]}")"
done
printf '%-38s %15sK %15sK\n' "peak memory" "${peak[brevimo]}" "${peak[lame_full]}"
ratio=$(ratio "${cpu[brevimo]}" "${cpu[lame_full]}")
bm=${peak[brevimo]}

read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
# Same encoder calls, same stream: brevimo's file equals the bare encoder's byte for byte.
lame --quiet -b 128 --noreplaygain -t "$work/1min.wav" "$work/bare.mp3"
if cmp -s "$work/bare.mp3" "$work/out/1min.mp3"; then same=yes; else same=no; fi
echo "1 min file identical to lame --noreplaygain -t output: $same"
echo "brevimo peak memory: 1 min ${short}K, 10 min ${bm}K"
status=0
bare=$(echo "$bare_ratios" | median) noise=$(echo "$bare_ratios" | quartile_spread) verdict=pass
if awk "BEGIN{exit !($bare > 1.02 + $noise)}"; then
  echo "FAIL: more than 2 % slower than the bare encoder" >&2
  status=1 verdict=FAIL
fi
printf 'RATIO wav-to-mp3-vs-bare-lame %.3f 1.02 %s %s\n' "$bare" "$noise" "$verdict"
if awk "BEGIN{exit !($ratio > 1.05)}"; then
  echo "FAIL: more than 5 % slower than lame" >&2
  status=1
fi
if [ "$bm" -gt $((short + 2048)) ]; then
  echo "FAIL: peak memory grows with the file's length" >&2
  status=1
fi
exit $status
