// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz harness of the AMR storage file reader: the input is a whole file; it is opened and read
// to the end through the opencore decoders.
#include "SourceHarness.h"
#include "sources/AmrReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brevimo::fuzz::OpenAndReadAll<brevimo::CAmrReader>(data, size);
    return 0;
}
