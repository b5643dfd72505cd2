#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# WAV to WAV through brevimo-cli against sox and ffmpeg doing the same conversion, on a
# 10-minute file: a copy, a mix-down with a rate change and a rate and sample-size change.
# Target: brevimo's CPU time at most 1.00 x sox's, and for the copy also x ffmpeg's
# (alternating rounds, medians, noise: see common.bash). Where the rate changes, ffmpeg's
# default resampling filter is a shorter, lower-quality one than brevimo's and sox's: that
# ratio is shown, not judged. Peak memory is also taken on a 1-minute file: it must not grow
# with the file's length.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools sox ffmpeg
bench_work

sox -n -r 44100 -c 2 -b 16 "$work/10min.wav" synth 600 sine 440 sine 660 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/1min.wav" synth 60 sine 440 sine 660 vol 0.5

# The same conversion on each side: brevimo's settings, sox's and ffmpeg's options for it.
wav_settings=() sox_opts=() ffmpeg_opts=()
brevimo() { # $1 input
  local args=()
  for s in "${wav_settings[@]}"; do args+=(-s "$s"); done
  once "$cli" -q --config "$work/b.conf" -f wav -o "$work/out" -s TargetExistsOpt=22 \
    "${args[@]}" "$1"
}
sox_run() { once sox "$1" "${sox_opts[@]}" "$work/out/s.wav"; }
ffmpeg_run() { once ffmpeg -nostdin -loglevel error -y -i "$1" "${ffmpeg_opts[@]}" "$work/out/f.wav"; }

status=0
row() { # name, target against ffmpeg
  compare "$1-vs-sox" 1.00 brevimo sox_run "$work/10min.wav" || status=1
  compare "$1-vs-ffmpeg" "$2" brevimo ffmpeg_run "$work/10min.wav" || status=1
}
wav_settings=() sox_opts=() ffmpeg_opts=(-c:a pcm_s16le)
row wav-copy 1.00
wav_settings=(AutoDestWAVEncodingParam=0 WAVSampleRate=22050 WAVChannelNum=1)
sox_opts=(-r 22050 -c 1) ffmpeg_opts=(-ar 22050 -ac 1)
row wav-22k-mono -
wav_settings=(AutoDestWAVEncodingParam=0 WAVSampleRate=48000 WAVBitsPerSample=8)
sox_opts=(-r 48000 -b 8) ffmpeg_opts=(-ar 48000 -c:a pcm_u8)
row wav-48k-8bit -

wav_settings=(AutoDestWAVEncodingParam=0 WAVSampleRate=22050)
read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
read -r _ _ long <<< "$(brevimo "$work/10min.wav")"
echo "brevimo peak memory, resampling: 1 min ${short}K, 10 min ${long}K"
if [ "$long" -gt $((short + 2048)) ]; then
  echo "FAIL: peak memory grows with the file's length" >&2
  status=1
fi
exit $status
