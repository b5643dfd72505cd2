#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# WAV to MP3 at 128 kbit/s constant bit rate through brevimo-cli against the lame encoder on
# the same 10-minute file. CPU-time ratio brevimo/lame: at most 1.05; against the bare encoder
# (no ReplayGain analysis, no info frame: the same encoder work as brevimo's) at most 1.02, each
# give or take the noise its rounds show (common.bash). Peak memory is also taken on a 1-minute
# file: it must not grow with the file's length.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools lame sox
bench_work

music_wav 600 "$work/10min.wav"
music_wav 60 "$work/1min.wav"

# Same encoder work as `lame -b 128`: 44100 Hz joint stereo, 128 kbit/s, no tags.
brevimo() { # $1 input
  once "$cli" -q --config "$work/b.conf" -f mp3 -o "$work/out" -s TargetExistsOpt=22 \
    -s AutoDestMP3EncodingParam=0 -s MP3BitRate=128 -s MP3SampleRate=44100 \
    -s MP3ChannelMode=1 -s MP3ID3TagType=2 "$1"
}
lame_full() { once lame --quiet -b 128 "$1" "$work/out/l.mp3"; }
# The bare encoder: no ReplayGain analysis and no info frame, as brevimo writes the stream.
lame_bare() { once lame --quiet -b 128 --noreplaygain -t "$1" "$work/out/n.mp3"; }

# Each peer takes turns with brevimo (alternating rounds, medians of per-round CPU ratios, see
# common.bash).
status=0
compare wav-to-mp3-vs-lame 1.05 brevimo lame_full "$work/10min.wav" || status=1
compare wav-to-mp3-vs-bare-lame 1.02 brevimo lame_bare "$work/10min.wav" || status=1
bm=$mine_peak

read -r _ _ short <<< "$(brevimo "$work/1min.wav")"
# Same encoder calls, same stream: brevimo's file equals the bare encoder's byte for byte.
lame --quiet -b 128 --noreplaygain -t "$work/1min.wav" "$work/bare.mp3"
if cmp -s "$work/bare.mp3" "$work/out/1min.mp3"; then same=yes; else same=no; fi
echo "1 min file identical to lame --noreplaygain -t output: $same"
echo "brevimo peak memory: 1 min ${short}K, 10 min ${bm}K"
if [ "$bm" -gt $((short + 2048)) ]; then
  echo "FAIL: peak memory grows with the file's length" >&2
  status=1
fi
exit $status
