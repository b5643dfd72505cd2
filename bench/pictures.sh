#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of carrying pictures: 200 short tagged FLAC files with a 500 KB JPEG cover each,
# converted to MP3 at -j 2 with their tags, against the same 200 files without the picture.
# Target: at most 1.05 x the time without pictures, CPU and wall (alternating rounds, medians,
# noise: see common.bash). Also checks that every output holds the cover, byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.bash
need_built "$cli"
need_tools ffmpeg metaflac sox
bench_work
files=${FILES:-200}

# A noisy 500 KB JPEG: photographs do not compress to nothing either.
ffmpeg -nostdin -v error -f lavfi -i "nullsrc=s=830x830,geq=random(1)*255:128:128" \
  -frames:v 1 -q:v 2 "$work/cover.jpg"
echo "cover: $(stat -c %s "$work/cover.jpg") bytes"
music_wav 3 "$work/tone.wav"
mkdir -p "$work/plain" "$work/pictures"
ffmpeg -nostdin -v error -i "$work/tone.wav" -c:a flac "$work/one.flac"
for i in $(seq -w 1 "$files"); do
  cp "$work/one.flac" "$work/plain/$i.flac"
  metaflac --set-tag=TITLE="Song $i" --set-tag=ARTIST=Someone --set-tag=ALBUM=Something \
    --set-tag=ALBUMARTIST=Someone --set-tag=TRACKNUMBER="$i" --set-tag=DISCNUMBER=1 \
    --set-tag=DATE=2004-05-06 "$work/plain/$i.flac"
  cp "$work/plain/$i.flac" "$work/pictures/$i.flac"
  metaflac --import-picture-from="3|image/jpeg|Cover||$work/cover.jpg" "$work/pictures/$i.flac"
done

run() { # $1 folder of inputs
  once "$cli" -q --config "$work/b.conf" -j 2 -f mp3 -o "$work/out" -s TargetExistsOpt=22 \
    -s MP3ID3TagType=1 -s MP3WriteID3Version=1 "$1"
}
with_pictures() { run "$work/pictures"; }
without() { run "$work/plain"; }

status=0
compare pictures-vs-none-200-mp3-j2 1.05 with_pictures without x || status=1
ratio_line pictures-vs-none-200-mp3-j2-wall 1.05 "$(awk "BEGIN{print $mine_wall/$peer_wall}")" ||
  status=1

# Every output carries the cover unchanged.
run "$work/pictures" >/dev/null
held=0
for f in "$work"/out/*.mp3; do
  ffmpeg -nostdin -v error -y -i "$f" -map 0:v -c copy -f image2 "$work/got.jpg" 2>/dev/null &&
    cmp -s "$work/got.jpg" "$work/cover.jpg" && held=$((held + 1))
done
echo "outputs holding the cover byte for byte: $held of $files"
[ "$held" -eq "$files" ] || { echo "FAIL: a cover was lost or changed" >&2; status=1; }
exit $status
