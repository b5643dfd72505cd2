#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Photographs the desktop program for the README: starts the main window on a virtual display
# (Xvfb) with the sample files listed, with the Output format drop-down open, with the list's
# context menu showing disabled items, during a conversion to WAV, with the summary after a run
# in which one file failed, with the About box open and on every page of the Options sheet, and
# saves docs/screenshots/main-window.png, output-format-open.png, context-menu.png,
# converting.png, run-summary.png, about.png, options-*.png and edit-id3-tag.png; then the main
# window once more at 1.5 times the pixel density (main-window-1.5x.png).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset debug >/dev/null
cmake --build --preset debug -j 2 --target brevimo-screenshot-tour samples

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config/Zornath" "$scratch/work" docs/screenshots
# A user who has seen the help already and last chose WAV output.
printf '[Options]\nFirstRun=0\nOutputFormat=2000\n' > "$scratch/config/Zornath/Brevimo.conf"

export XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The sanitizer build of the tour: leaks are the tests' business, not the pictures'.
export ASAN_OPTIONS=detect_leaks=0
unset DBUS_SESSION_BUS_ADDRESS

xvfb-run -a -s "-screen 0 1024x768x24" \
  ./build/debug/tests/brevimo-screenshot-tour "$PWD/docs/screenshots" "$scratch/work" \
  "$PWD"/build/debug/samples/stereo-440-660.wav "$PWD"/build/debug/samples/surround-6ch-48000.wav \
  "$PWD"/build/debug/samples/mono-8bit-22050.wav "$PWD"/build/debug/samples/ima-adpcm-22050.wav

# The Options sheet once more at twice the pixel density, as on a high-resolution screen.
mkdir -p "$scratch/2x" "$scratch/work2"
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2048x1536x24" \
  ./build/debug/tests/brevimo-screenshot-tour "$scratch/2x" "$scratch/work2" \
  "$PWD"/build/debug/samples/stereo-440-660.wav
cp "$scratch/2x/options-mp3.png" docs/screenshots/options-mp3-2x.png

# The main window at 1.5 times, as on a desktop scaled by half again.
mkdir -p "$scratch/15x" "$scratch/work15"
QT_SCALE_FACTOR=1.5 xvfb-run -a -s "-screen 0 1600x1200x24" \
  ./build/debug/tests/brevimo-screenshot-tour "$scratch/15x" "$scratch/work15" \
  "$PWD"/build/debug/samples/stereo-440-660.wav "$PWD"/build/debug/samples/mono-8bit-22050.wav
cp "$scratch/15x/main-window.png" docs/screenshots/main-window-1.5x.png
cp "$scratch/15x/run-summary.png" docs/screenshots/run-summary-1.5x.png

ls -l docs/screenshots
