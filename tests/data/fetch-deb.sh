#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fetches a Debian package for the tests that check real-world files (tracker modules, MIDI
# files, sounds of games): downloaded with apt-get and unpacked into CACHE/PACKAGE once; later
# runs find it there. Nothing of it enters the repository. When the package cannot be had, the
# reason goes to standard output and the exit status is non-zero, so the test skips saying why.
set -u
if [ $# -ne 2 ]; then
  echo "usage: fetch-deb.sh PACKAGE CACHE-FOLDER"
  exit 2
fi
package=$1
dest=$2/$package
[ -f "$dest/.unpacked" ] && exit 0
mkdir -p "$2" || { echo "cannot create $2"; exit 1; }

# Tests run in parallel: one download, the others wait for it.
exec 9>"$2/.$package.lock"
flock -w 200 9 || { echo "timed out waiting for another download of $package"; exit 1; }
[ -f "$dest/.unpacked" ] && exit 0

work=$(mktemp -d "$2/.$package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && timeout 150 apt-get download -q "$package") >"$work/log" 2>&1; then
  echo "apt-get download $package failed: $(grep -v '^W:' "$work/log" | tail -n 1)"
  exit 1
fi
if ! dpkg-deb -x "$work"/*.deb "$work/tree" 2>"$work/log"; then
  echo "dpkg-deb could not unpack $package: $(tail -n 1 "$work/log")"
  exit 1
fi
rm -rf "$dest"
mv "$work/tree" "$dest" && touch "$dest/.unpacked"
