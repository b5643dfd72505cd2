#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sample-rate conversion to WAV through brevimo-cli against sox's default (high-quality) rate
# conversion of the same 10-minute 44.1 kHz stereo file: to 22.05 kHz mono, to 48 kHz stereo
# and to 8 kHz mono. Target: brevimo's CPU time at most 1.00 x sox's. The quality side is
# measured by the ResampleQualityTest test (it prints its figures). Peak memory must not grow
# with the file's length.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools sox
bench_work

music_wav 600 "$work/10min.wav"
sox -n -r 44100 -c 2 -b 16 "$work/1min.wav" synth 60 sine 440 vol 0.5

wav() { # $1 input, then -s settings
  local in=$1; shift
  once "$cli" -q --config "$work/b.conf" -f wav -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestWAVEncodingParam=0 -s WAVBitsPerSample=16 "$@" "$in"
}
brv_22k_mono() { wav "$1" -s WAVSampleRate=22050 -s WAVChannelNum=1; }
sox_22k_mono() { once sox "$1" -r 22050 -c 1 "$work/out/s.wav"; }
brv_48k() { wav "$1" -s WAVSampleRate=48000 -s WAVChannelNum=2; }
sox_48k() { once sox "$1" -r 48000 "$work/out/s.wav"; }
brv_8k_mono() { wav "$1" -s WAVSampleRate=8000 -s WAVChannelNum=1; }
sox_8k_mono() { once sox "$1" -r 8000 -c 1 "$work/out/s.wav"; }

status=0
compare 44k1-stereo-to-22k05-mono 1.00 brv_22k_mono sox_22k_mono "$work/10min.wav" || status=1
compare 44k1-to-48k-stereo 1.00 brv_48k sox_48k "$work/10min.wav" || status=1
compare 44k1-stereo-to-8k-mono 1.00 brv_8k_mono sox_8k_mono "$work/10min.wav" || status=1

read -r _ _ short <<< "$(brv_48k "$work/1min.wav")"
read -r _ _ long <<< "$(brv_48k "$work/10min.wav")"
echo "brevimo peak memory, 44.1k -> 48k stereo: 1 min ${short}K, 10 min ${long}K"
if [ "$long" -gt $((short + 2048)) ]; then
  echo "FAIL: peak memory grows with the file's length" >&2
  status=1
fi
exit $status
