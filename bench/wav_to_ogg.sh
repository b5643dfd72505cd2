#!/usr/bin/env bash
# WAV to Ogg Vorbis at a nominal 128 kbit/s through brevimo-cli against oggenc on the same
# 10-minute 44.1 kHz stereo file. `oggenc -b 128` is the same encoder set-up: nominal bit rate,
# no minimum or maximum, management off. The two take turns for 7 rounds; the medians of the
# whole-process wall times give the ratio brevimo/oggenc, whose target is at most 1.05 (CPU
# times are shown beside them). Peak memory is also taken on a 1-minute file: it must not grow
# with the file's length.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=./build/release/bin/brevimo-cli
[ -x "$cli" ] || { echo "build the release preset first (make bench does)" >&2; exit 1; }
for tool in oggenc oggdec sox; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
rounds=${ROUNDS:-7}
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

brevimo() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f ogg -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestOGGEncodingParam=0 -s OGGBitRate=128 -s OGGSampleRate=44100 -s OGGChannels=2 \
    -s OGGID3TagType=2 "$1"
}
oggenc_run() { once oggenc -Q -b 128 -o "$work/out/o.ogg" "$1"; }

median() { tr ' ' '\n' | sort -g | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# Alternating runs, so that other work on a shared machine falls on both alike.
declare -A wall cpu peak
in=$work/10min.wav
for _ in $(seq "$rounds"); do
  for who in brevimo oggenc_run; do
    read -r t c m <<< "$($who "$in")"
    wall[$who]="${wall[$who]:-} $t"
    cpu[$who]="${cpu[$who]:-} $c"
    if [ "$m" -gt "${peak[$who]:-0}" ]; then peak[$who]=$m; fi
  done
done

ratio() { awk "BEGIN{printf \"%.3f\", $1/($2>0?$2:0.001)}"; }
bw=$(median <<< "${wall[brevimo]# }"); ow=$(median <<< "${wall[oggenc_run]# }")
bc=$(median <<< "${cpu[brevimo]# }"); oc=$(median <<< "${cpu[oggenc_run]# }")
echo "10 min 44.1 kHz stereo WAV -> Ogg Vorbis, nominal 128 kbit/s, median of $rounds alternating runs"
echo "  brevimo wall:${wall[brevimo]}"
echo "  oggenc  wall:${wall[oggenc_run]}"
printf '  %-8s wall %7ss  cpu %7ss  peak %8sK\n' brevimo "$bw" "$bc" "${peak[brevimo]}"
printf '  %-8s wall %7ss  cpu %7ss  peak %8sK\n' oggenc "$ow" "$oc" "${peak[oggenc_run]}"
wr=$(ratio "$bw" "$ow")
echo "  wall ratio brevimo/oggenc: $wr   cpu ratio: $(ratio "$bc" "$oc")"
bm=${peak[brevimo]}

read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
# Same encoder set-up, same PCM: both files decode to the same samples. Only the first packet
# may differ: the encoder shapes the stream's start from what it holds once it has more than a
# long block, and oggenc hands it 1024 frames at a time where brevimo hands it 1152.
oggenc -Q -b 128 -o "$work/o1.ogg" "$work/1min.wav"
oggdec -Q -R -o "$work/o1.raw" "$work/o1.ogg"
oggdec -Q -R -o "$work/b1.raw" "$work/out/1min.ogg"
skip=$((4096 * 4))  # 4096 stereo 16-bit frames
if [ "$(stat -c %s "$work/o1.raw")" = "$(stat -c %s "$work/b1.raw")" ] &&
   cmp -s -i "$skip" "$work/o1.raw" "$work/b1.raw"; then same=yes; else same=no; fi
echo "1 min file decodes to the same samples as oggenc -b 128 output after 4096 frames: $same"
echo "brevimo peak memory: 1 min ${short}K, 10 min ${bm}K"
status=0
verdict=pass
awk "BEGIN{exit !($wr > 1.05)}" && verdict=FAIL
echo "RATIO wav-to-ogg-vs-oggenc-wall $wr 1.05 0 $verdict"
if awk "BEGIN{exit !($wr > 1.05)}"; then
  echo "FAIL: more than 5 % slower than oggenc" >&2
  status=1
fi
if [ "$bm" -gt $((short + 2048)) ]; then
  echo "FAIL: peak memory grows with the file's length" >&2
  status=1
fi
[ "$same" = yes ] || { echo "FAIL: not the encoder work oggenc does" >&2; status=1; }
exit $status
