#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# WAV to Opus at 128 kbit/s VBR through brevimo-cli against `opusenc --bitrate 128` on the same
# 10-minute 44.1 kHz stereo 16-bit file, whole processes. Both hand libopusenc the 44.1 kHz
# samples to resample, at complexity 10, music. Target: brevimo's CPU time at most 1.02 x
# opusenc's (alternating rounds, medians, noise: see common.bash), and peak memory flat between
# a 1-minute and a 10-minute file.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools opusenc sox
bench_work

music_wav 600 "$work/10min.wav"
music_wav 60 "$work/1min.wav"

brevimo() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f opus -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestOpusEncodingParam=0 -s OpusBitRate=128 -s OpusMode=0 -s OpusChannels=2 \
    -s OpusID3TagType=2 "$1"
}
opusenc_128() { once opusenc --quiet --bitrate 128 "$1" "$work/out/o.opus"; }

status=0
compare wav-to-opus-vs-opusenc 1.02 brevimo opusenc_128 "$work/10min.wav" || status=1
long=$mine_peak

read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
memory_flat "$short" "$long" || status=1
exit $status
