// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Small file readers for the decoders that look at raw bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevimo::bass::detail {

// Size of a regular file; empty when it cannot be read.
std::optional<uint64_t> RegularFileSize(const std::string& path);

// Up to `count` bytes from `offset`; fewer at the end of the file. False on an I/O error.
bool ReadFileRange(const std::string& path, uint64_t offset, size_t count,
                   std::vector<uint8_t>& out);

// The whole file when it is no larger than maxBytes.
bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out);

}  // namespace brevimo::bass::detail
