// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file handle of the WAV, AIFF and AU readers and the way they all open it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace brevimo {

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};
using ReaderFilePtr = std::unique_ptr<FILE, FileClose>;

// Opens path for binary reading. Only regular files are taken: a folder or a device would read
// as garbage or block. Returns null on refusal; otherwise size is the file's byte count.
ReaderFilePtr OpenRegularFile(const std::string& path, uint64_t& size);

}  // namespace brevimo
