#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, with apt, every Debian 12 package that building, testing and benchmarking need.
# Only missing packages are installed, so running it twice is cheap and harmless.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev ccache
  # tests and benchmarks; an AAC decoder apart from FFmpeg's that reads MP4 outputs a second way
  libgtest-dev libgmock-dev libbenchmark-dev time hyperfine libfaad-dev libopusfile-dev
  # windows and the settings file; a virtual display for screenshots
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core xvfb xauth x11-apps imagemagick
  # codec libraries
  libsndfile1-dev libresample1-dev libsoxr-dev libavcodec-dev libavformat-dev libavutil-dev
  libswresample-dev libmp3lame-dev libvorbis-dev libogg-dev libtag1-dev libmpg123-dev
  libopenmpt-dev libfluidsynth-dev libflac-dev libwavpack-dev libmpcdec-dev libopusenc-dev
  libopencore-amrnb-dev libopencore-amrwb-dev libvo-amrwbenc-dev
  # cover pictures made smaller
  libjpeg62-turbo-dev libpng-dev
  # JSON Lines reports of brevimo-cli
  nlohmann-json3-dev
  # the General MIDI SoundFont installed beside the program
  timgm6mb-soundfont
  # the Debian package (CPack finds libraries with file and dpkg-shlibdeps), its validators,
  # the licence check of the sources and the completion test; a clean Debian root for
  # scripts/check-package.sh
  file dpkg-dev desktop-file-utils appstream lintian licensecheck groff-base bash-completion
  debootstrap
  # a FAT volume image for the safe-names test
  dosfstools
  # the structural test of the Kubernetes manifest (packaging/k8s)
  python3-yaml
  # peer tools the benchmarks compare against, and encoders that make test fixtures
  sox ffmpeg lame flac wavpack vorbis-tools musepack-tools mpg123 opus-tools
  # a second tag reader (and writer of tagged fixtures) beside TagLib
  python3-mutagen
  # the Java Monkey's Audio encoder (its package names no Java runtime) and one to run it
  libjmac-java default-jre-headless
  # counts the files a benchmark run opens
  strace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The real-file tests fetch Debian packages (tracker music, MIDI files) with apt-get download,
# which needs the package lists.
if [ "$(id -u)" -eq 0 ] && ! apt-cache show pingus-data >/dev/null 2>&1; then
  apt-get update -qq
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
