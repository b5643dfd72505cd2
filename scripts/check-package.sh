#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and proves it the way a user meets it: installed with apt into a
# clean Debian 12 root (debootstrap + chroot), both programs run from PATH, then removed.
# Prints one line per check; exits 1 when any check fails. Needs root and the network (the
# package's dependencies come from the mirror). The base root and the downloaded packages are
# kept under build/pkgcheck/, so a second run is quick.
#
#   scripts/check-package.sh    (MIRROR=http://... another Debian mirror; KEEP_ROOT=1 keeps
#                                the root under build/pkgcheck/root after the run)
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=$SRC/build/pkgcheck
BASE_TAR=$WORK/bookworm-minbase.tar.gz
ROOT=$WORK/root
ARCHIVES=$WORK/apt-archives
LOG=$WORK/check.log
MIRROR=${MIRROR:-http://deb.debian.org/debian}
VERSION=$(sed -n 's/^project(Brevimo VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
DEB=$SRC/build/release/brevimo_${VERSION}_amd64.deb

if [ "$(id -u)" -ne 0 ]; then
    echo "check-package: needs root (debootstrap, chroot, mounts)" >&2
    exit 2
fi
for tool in debootstrap ffprobe ffmpeg; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-package: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 2
    fi
done
mkdir -p "$WORK" "$ARCHIVES"
: >"$LOG"

failures=0
pass() { echo "ok    $1"; }
fail() {
    echo "FAIL  $1${2:+: $2}"
    failures=$((failures + 1))
}
# check NAME COMMAND...: one line for the command's outcome; its output goes to the log.
check() {
    local name=$1
    shift
    echo "== $name: $*" >>"$LOG"
    if "$@" >>"$LOG" 2>&1; then pass "$name"; else fail "$name" "see $LOG"; fi
}
in_root() { chroot "$ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# The root goes when the run ends (KEEP_ROOT=1 keeps it to look into); the downloads stay.
finish() {
    local mounted=0
    for m in "$ROOT/var/cache/apt/archives" "$ROOT/dev" "$ROOT/proc"; do
        if mountpoint -q "$m"; then umount "$m" || mounted=1; fi
    done
    # Never remove through a mount that is still there.
    grep -q " $ROOT/" /proc/mounts && mounted=1
    if [ "${KEEP_ROOT:-0}" != 1 ] && [ $mounted -eq 0 ]; then rm -rf --one-file-system "$ROOT"; fi
}
trap finish EXIT

# --- the package ---------------------------------------------------------------------------
rm -f "$DEB"
check "make package builds $(basename "$DEB")" make -C "$SRC" package
if [ ! -f "$DEB" ]; then
    echo "check-package: no package, nothing more to check" >&2
    exit 1
fi

# --- a clean Debian 12 root --------------------------------------------------------------------
if [ ! -f "$BASE_TAR" ]; then
    echo "== debootstrap" >>"$LOG"
    rm -rf "$WORK/base-root"
    if debootstrap --variant=minbase bookworm "$WORK/base-root" "$MIRROR" >>"$LOG" 2>&1; then
        tar -C "$WORK/base-root" -czf "$BASE_TAR.part" . && mv "$BASE_TAR.part" "$BASE_TAR"
    fi
    rm -rf "$WORK/base-root"
fi
# A run that was killed may have left its mounts behind.
for m in "$ROOT/var/cache/apt/archives" "$ROOT/dev" "$ROOT/proc"; do
    mountpoint -q "$m" && umount "$m"
done
if grep -q " $ROOT/" /proc/mounts; then
    echo "check-package: something is still mounted under $ROOT" >&2
    exit 2
fi
rm -rf --one-file-system "$ROOT"
mkdir -p "$ROOT"
if ! tar -C "$ROOT" -xzf "$BASE_TAR" >>"$LOG" 2>&1; then
    fail "clean Debian 12 root" "debootstrap failed, see $LOG"
    exit 1
fi
mount -t proc proc "$ROOT/proc"
mount --bind /dev "$ROOT/dev"
mount --bind "$ARCHIVES" "$ROOT/var/cache/apt/archives"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
echo "deb $MIRROR bookworm main" >"$ROOT/etc/apt/sources.list"
pass "clean Debian 12 root ($(in_root cat /etc/debian_version))"

# --- install --------------------------------------------------------------------------------
cp "$DEB" "$ROOT/tmp/"
check "apt-get update" in_root apt-get update -q
check "apt installs the package (with its recommends)" \
    in_root apt-get install -y -q "/tmp/$(basename "$DEB")"
in_root dpkg-query -L brevimo >"$WORK/installed-files" 2>>"$LOG"
check "installed: programs, plug-ins, help, desktop entry, icons, metainfo, man pages, completion" \
    in_root sh -c 'for f in /usr/lib/brevimo/brevimo /usr/lib/brevimo/brevimo-cli \
        /usr/lib/brevimo/addons/bassflac.so /usr/lib/brevimo/help/index.html \
        /usr/share/applications/com.zornath.Brevimo.desktop \
        /usr/share/icons/hicolor/scalable/apps/com.zornath.Brevimo.svg \
        /usr/share/icons/hicolor/48x48/apps/com.zornath.Brevimo.png \
        /usr/share/metainfo/com.zornath.Brevimo.metainfo.xml \
        /usr/share/man/man1/brevimo.1.gz /usr/share/man/man1/brevimo-cli.1.gz \
        /usr/share/bash-completion/completions/brevimo-cli /usr/share/doc/brevimo/copyright \
        /usr/share/doc/brevimo/README.md; do
        test -e "$f" || { echo "missing $f"; exit 1; }; done'
check "the SoundFont link resolves to the installed General MIDI SoundFont" \
    in_root test -s /usr/lib/brevimo/ct4mgm.sf2

# --- the command-line tool from PATH --------------------------------------------------------
version=$(in_root sh -c 'cd /tmp && brevimo-cli --version' 2>>"$LOG")
if [ "$(in_root sh -c 'command -v brevimo-cli')" = /usr/bin/brevimo-cli ] &&
    [ "$version" = "brevimo-cli ${VERSION%.*} (build ${VERSION##*.})" ]; then
    pass "brevimo-cli --version from PATH: $version"
else
    fail "brevimo-cli --version from PATH" "got '$version'"
fi

mkdir -p "$ROOT/tmp/in" "$ROOT/tmp/home"
SAMPLE=stereo-440-660.wav
cp "$SRC/build/release/samples/$SAMPLE" "$ROOT/tmp/in/"
# A short General MIDI tune: two notes, two seconds each.
printf '%b' 'MThd\0\0\0\x06\0\0\0\x01\0\x60' \
    'MTrk\0\0\0\x19' '\0\xc0\0' '\0\x90\x3c\x64' '\x83\0\x80\x3c\x40' \
    '\0\x90\x40\x64' '\x83\0\x80\x40\x40' '\0\xff\x2f\0' >"$ROOT/tmp/in/tune.mid"

cli() { in_root /usr/bin/env HOME=/tmp/home brevimo-cli -q "$@"; }
probe() { ffprobe -v error -select_streams a:0 -show_entries "$1" -of csv=p=0 "$2"; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
# same_duration A B [TOLERANCE]: durations differ by at most TOLERANCE seconds.
same_duration() {
    awk -v a="$(duration "$1")" -v b="$(duration "$2")" -v t="${3:-0.1}" \
        'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a > 0 && d <= t) }'
}
input=$ROOT/tmp/in/$SAMPLE

check "brevimo-cli converts $SAMPLE to MP3" cli -f mp3 -o /tmp/out-mp3 "/tmp/in/$SAMPLE"
mp3=$ROOT/tmp/out-mp3/${SAMPLE%.wav}.mp3
if [ "$(probe stream=codec_name "$mp3" 2>>"$LOG")" = mp3 ] && same_duration "$mp3" "$input" 0.1
then
    pass "the MP3 decodes (ffprobe) at the input's length ($(duration "$mp3") s)"
else
    fail "the MP3 decodes (ffprobe) at the input's length"
fi

check "brevimo-cli converts $SAMPLE to WAV" cli -f wav -o /tmp/out-wav "/tmp/in/$SAMPLE"
wav=$ROOT/tmp/out-wav/$SAMPLE
if cmp -s <(ffmpeg -v error -i "$wav" -f s16le -) <(ffmpeg -v error -i "$input" -f s16le -); then
    pass "the WAV holds the same samples as the input (ffmpeg)"
else
    fail "the WAV holds the same samples as the input (ffmpeg)"
fi

check "brevimo-cli renders a MIDI file with the installed SoundFont" \
    cli -f wav -o /tmp/out-midi /tmp/in/tune.mid
midi=$ROOT/tmp/out-midi/tune.wav
peak=$(ffmpeg -v info -i "$midi" -af volumedetect -f null - 2>&1 |
    sed -n 's/.*max_volume: \(-\?[0-9.]*\) dB/\1/p')
length=$(duration "$midi" 2>>"$LOG")
if awk -v p="${peak:--999}" -v l="${length:-0}" 'BEGIN { exit !(p > -60 && l >= 3.9) }'; then
    pass "the MIDI rendering is sound, not silence (peak $peak dB, $length s)"
else
    fail "the MIDI rendering is sound, not silence" "peak '${peak}' dB, length '${length}' s"
fi

# --- the desktop program from PATH ------------------------------------------------------------
# It runs until it is closed; still running after 8 s (timeout's 124) with its first start
# recorded in the settings means it started, found its files and listed the argument.
in_root /usr/bin/env HOME=/tmp/home QT_QPA_PLATFORM=offscreen \
    timeout 8 brevimo "/tmp/in/$SAMPLE" >>"$LOG" 2>&1
rc=$?
if [ $rc -eq 124 ] && grep -q '^FirstRun=0' "$ROOT/tmp/home/.config/Zornath/Brevimo.conf"; then
    pass "brevimo starts offscreen with a file argument and is quit"
else
    fail "brevimo starts offscreen with a file argument and is quit" "exit status $rc"
fi

# --- removal ----------------------------------------------------------------------------------
check "apt purges the package" in_root apt-get purge -y -q brevimo
left=$(while read -r f; do
    [ -d "$ROOT$f" ] && [ ! -L "$ROOT$f" ] && continue
    [ -e "$ROOT$f" ] || [ -L "$ROOT$f" ] && echo "$f"
done <"$WORK/installed-files"
find "$ROOT/usr" \( -iname '*brevimo*' -o -name 'com.zornath.*' \) -printf '/usr/%P\n')
if [ "$(wc -l <"$WORK/installed-files")" -gt 20 ] && [ -z "$left" ]; then
    pass "nothing of the package is left under /usr"
else
    fail "nothing of the package is left under /usr" "$(echo $left)"
fi

if [ $failures -eq 0 ]; then
    echo "check-package: all checks passed"
else
    echo "check-package: $failures check(s) failed"
fi
exit $((failures == 0 ? 0 : 1))
