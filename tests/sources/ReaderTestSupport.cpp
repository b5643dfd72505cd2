// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/ReaderTestSupport.h"

namespace brevimo::test {

// Assembles the four bytes at `at` most significant first, so the caller must keep at + 3 inside
// the string. The first byte is widened to uint32_t before its shift by 24, so a byte of 0x80 or
// more cannot land in a signed int's sign bit.
uint32_t ReadBe32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint8_t>(bytes[at + 1]) << 16 | static_cast<uint8_t>(bytes[at + 2]) << 8 |
           static_cast<uint8_t>(bytes[at + 3]);
}

std::string BeF32(float x) {
    uint32_t b;
    // Copies the float's bit pattern without aliasing it, and Be32 then writes it high byte first
    // whatever the host byte order.
    std::memcpy(&b, &x, 4);
    return Be32(b);
}

std::string BeF64(double x) {
    uint64_t b;
    std::memcpy(&b, &x, 8);
    // The high word goes first, so all eight bytes are big-endian.
    return Be32(static_cast<uint32_t>(b >> 32)) + Be32(static_cast<uint32_t>(b));
}

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

void ExpectNothingOpensBeforeAFile(CAudioSource& reader, const TempDir& dir,
                                   const std::string& missingName) {
    reader.Close();  // nothing open yet
    uint8_t left[2304], right[2304];
    EXPECT_EQ(ReadInto(reader, left, right), 0);
    EXPECT_EQ(reader.Open(dir / missingName, 0), 0);
    // A folder path must be refused just as a missing name is.
    EXPECT_EQ(reader.Open(dir.path(), 0), 0);  // a folder
}

void ExpectClosedTwiceIsEmpty(CAudioSource& reader) {
    reader.Close();
    reader.Close();
    EXPECT_EQ(reader.GetLength(), 0u);
    EXPECT_EQ(reader.GetChannels(), 0);
    EXPECT_EQ(reader.GetBitsPerSample(), 0);
    uint8_t left[2304], right[2304];
    EXPECT_EQ(ReadInto(reader, left, right), 0);
}

}  // namespace brevimo::test
