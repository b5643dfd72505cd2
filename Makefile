# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# make run   installs what is missing, builds, converts the bundled samples into ./out
# make test  installs what is missing, builds with sanitizers, runs every test
# make package  builds the Debian package build/release/brevimo_<version>_amd64.deb
.PHONY: run test deps release debug gui bench fuzz clean package

JOBS ?= $(shell nproc)

deps:
	./scripts/install-deps.sh

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

# The samples as they are, then resampled to 22050 Hz mono 16-bit, then as MP3 (the default
# output format, with its default settings).
run: release
	mkdir -p out
	./build/release/bin/brevimo-cli --config out/.brevimo-run.conf -f wav -o "$(CURDIR)/out" \
	  -s TargetExistsOpt=22 build/release/samples
	./build/release/bin/brevimo-cli --config out/.brevimo-run.conf -f wav \
	  -o "$(CURDIR)/out/22050-mono" -s TargetExistsOpt=22 -s AutoDestWAVEncodingParam=0 \
	  -s WAVSampleRate=22050 -s WAVChannelNum=1 -s WAVBitsPerSample=16 build/release/samples
	./build/release/bin/brevimo-cli --config out/.brevimo-run.conf -f mp3 -o "$(CURDIR)/out/mp3" \
	  -s TargetExistsOpt=22 build/release/samples

test: debug
	ctest --preset debug -j $(JOBS)

package: release
	cmake --build --preset release --target package

gui: release
	./build/release/bin/brevimo

bench: release
	./bench/run.sh

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

clean:
	rm -rf build out
