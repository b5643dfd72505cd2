// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz harness of the AU/SND reader: the input is a whole file; it is opened and read to the
// end.
#include "SourceHarness.h"
#include "sources/OwnReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brevimo::fuzz::OpenAndReadAll<brevimo::CAuReader>(data, size);
    return 0;
}
