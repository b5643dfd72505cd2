// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/ReaderFile.h"

#include <sys/stat.h>

namespace brevimo {

ReaderFilePtr OpenRegularFile(const std::string& path, uint64_t& size) {
    ReaderFilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return nullptr;
    struct stat st {};
    // The check runs on the opened descriptor, so it judges the very file opened; a refused handle
    // closes as its ReaderFilePtr goes.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    size = static_cast<uint64_t>(st.st_size);
    return file;
}

}  // namespace brevimo
