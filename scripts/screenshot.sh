#!/usr/bin/env bash
# Photographs the desktop program for the README: starts the main window on a virtual display
# (Xvfb) with the sample files listed, during a conversion to WAV and with the About box open,
# and saves docs/screenshots/main-window.png, converting.png and about.png.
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

ls -l docs/screenshots
