#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# WAV to AMR-NB 7.40 kbit/s and to AMR-WB 12.65 kbit/s through brevimo-cli against amr-floor
# (mixing, libswresample and the same speech encoders, nothing else) on one 10-minute 44.1 kHz
# stereo WAV. Target: brevimo's CPU time at most 1.10 x the floor's (alternating rounds,
# medians, noise: see common.bash). The conditioning alone (mix and resample to 8000 or
# 16000 Hz mono, WAV out) is shown the same way against the floor's mixing and resampling
# alone, to show what our high-quality resampler costs against libswresample's default filter.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
floor=${AMR_FLOOR:-./build/release/bench/amr-floor}
for x in "$cli" "$floor"; do
  need_built "$x"
done
need_tools sox
bench_work

# Two voice-band "speakers", one per channel: buzzy tones at speaking pitches through a
# telephone-band filter, chopped into syllables.
sox -n -r 44100 -c 2 -b 16 "$work/talk.wav" synth 600 sawtooth 110 sawtooth 190 vol 0.4 \
  sinc 100-3600 tremolo 4 90

settings=()
brevimo() { # $1 input; format and settings from $fmt and $settings
  local args=()
  for s in "${settings[@]}"; do args+=(-s "$s"); done
  once "$cli" -q --config "$work/b.conf" -f "$fmt" -o "$work/out" -s TargetExistsOpt=22 \
    "${args[@]}" "$1"
}
floor_run() { once "$floor" "${floor_args[@]}" "$1" "$work/out/floor.out"; }

status=0
declare -A cpu_mine cpu_floor
run() { # name target format floor-mode floor-arg settings...
  local name=$1 target=$2
  fmt=$3
  floor_args=("$4" "$5")
  shift 5
  settings=("$@")
  compare "$name" "$target" brevimo floor_run "$work/talk.wav" || status=1
  cpu_mine[$name]=$mine_cpu cpu_floor[$name]=$peer_cpu
}
run wav-to-amr-nb-7.40-vs-floor 1.10 amr nb 4 AMRType=0 AMRMode=4 AMRDTX=0 MonoType=0
run wav-to-amr-wb-12.65-vs-floor 1.10 awb wb 2 AWBMode=2 AWBDTX=0 MonoType=0
for rate in 8000 16000; do
  run "mix-resample-$rate-vs-floor" - wav "pcm$((rate / 1000))" 0 AutoDestWAVEncodingParam=0 \
    WAVSampleRate=$rate WAVChannelNum=1 WAVBitsPerSample=16 MonoType=0
done

# What is left when the mixing and resampling of the same rate is taken off each side: the
# encoding, the file reading and writing.
for pair in nb-7.40:8000 wb-12.65:16000; do
  name=wav-to-amr-${pair%:*}-vs-floor rate=${pair#*:}
  ours=$(awk "BEGIN{print ${cpu_mine[$name]} - ${cpu_mine[mix-resample-$rate-vs-floor]}}")
  theirs=$(awk "BEGIN{print ${cpu_floor[$name]} - ${cpu_floor[mix-resample-$rate-vs-floor]}}")
  printf '%-40s %8.3fs cpu ours, %8.3fs cpu floor, ratio %.3f\n' "AMR-${pair%:*} less resampling" \
    "$ours" "$theirs" "$(awk "BEGIN{print $ours/($theirs>0?$theirs:0.001)}")"
done
exit $status
