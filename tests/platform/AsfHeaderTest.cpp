// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The ASF header rebuild on hand-made headers: a value too long for an extended content
// descriptor goes into a metadata library in the header extension (a new one when the header has
// none), the extension's other objects stay, and the header keeps its size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/wmrt/AsfHeader.h"

namespace brevimo::wmrt {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string kHeaderGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C",
                              16);
const std::string kPaddingGuid("\x74\xD4\x06\x18\xDF\xCA\x09\x45\xA4\xBA\x9A\xAB\xCB\x96\xAA\xE8",
                               16);
const std::string kExtensionGuid("\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65",
                                 16);
const std::string kLibraryGuid("\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54",
                               16);
const std::string kOtherGuid(16, '\x5A');  // an extension object of no concern to the rebuild

void PutLe(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}
uint64_t GetLe(const std::string& in, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(in[at + size_t(i)]);
    return v;
}
std::string Object(const std::string& guid, const std::string& body) {
    std::string out = guid;
    PutLe(out, 24 + body.size(), 8);
    return out + body;
}

// A header of the given objects and a padding object of `spare` bytes.
std::string Header(const std::vector<std::string>& objects, size_t spare) {
    std::string body;
    for (const std::string& o : objects) body += o;
    body += Object(kPaddingGuid, std::string(spare, '\0'));
    std::string out = kHeaderGuid;
    PutLe(out, 30 + body.size(), 8);
    PutLe(out, objects.size() + 1, 4);
    out += "\x01\x02";
    return out + body;
}

std::string Extension(const std::string& data) {
    std::string body("\x11\xD2\xD3\xAB\xBA\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
    PutLe(body, 6, 2);
    PutLe(body, data.size(), 4);
    return Object(kExtensionGuid, body + data);
}

// The top-level objects of a header (GUID, whole object).
std::vector<std::pair<std::string, std::string>> Objects(const std::string& header) {
    std::vector<std::pair<std::string, std::string>> out;
    const uint64_t count = GetLe(header, 24, 4);
    size_t pos = 30;
    for (uint64_t i = 0; i < count && pos + 24 <= header.size(); ++i) {
        const size_t size = GetLe(header, pos + 16, 8);
        out.emplace_back(header.substr(pos, 16), header.substr(pos, size));
        pos += size;
    }
    return out;
}

std::string Rebuild(const std::string& header, const std::vector<Attribute>& attributes) {
    const Bytes in(header.begin(), header.end());
    const auto out = RebuildAsfHeader(in, attributes);
    return out ? std::string(out->begin(), out->end()) : std::string();
}

TEST(AsfHeader, LongValuesGoIntoTheHeaderExtensionsMetadataLibrary) {
    const std::string picture = AsfPictureValue(3, "image/png", "Front", std::string(70000, 'p'));
    const std::vector<Attribute> attributes = {{"Title", "T"},
                                               {"WM/Picture", picture, Attribute::Type::kBytes},
                                               {"WM/IsCompilation", {}, Attribute::Type::kBool, 1}};
    const std::string other = Object(kOtherGuid, "keep");
    for (const bool hasExtension : {true, false}) {
        SCOPED_TRACE(hasExtension);
        const std::string header =
            Header(hasExtension ? std::vector{Extension(other)} : std::vector<std::string>{},
                   AsfAttributeBytes(attributes) + 100);
        const std::string rebuilt = Rebuild(header, attributes);
        ASSERT_EQ(rebuilt.size(), header.size());
        std::string extension;
        int paddings = 0;
        for (const auto& [guid, object] : Objects(rebuilt)) {
            if (guid == kExtensionGuid) extension = object;
            paddings += guid == kPaddingGuid;
        }
        EXPECT_EQ(paddings, 1);
        ASSERT_GE(extension.size(), 46u);
        EXPECT_EQ(GetLe(extension, 42, 4), extension.size() - 46);
        const std::string data = extension.substr(46);
        // The extension's own object stays, ahead of the library.
        const std::string library = hasExtension ? data.substr(other.size()) : data;
        if (hasExtension) {
            EXPECT_EQ(data.substr(0, other.size()), other);
        }
        ASSERT_EQ(library.substr(0, 16), kLibraryGuid);
        EXPECT_EQ(GetLe(library, 16, 8), library.size());
        EXPECT_EQ(GetLe(library, 24, 2), 1u);  // the picture alone: the flag fits a descriptor
        const size_t nameBytes = GetLe(library, 30, 2);
        EXPECT_EQ(GetLe(library, 32, 2), 1u);  // byte array
        EXPECT_EQ(GetLe(library, 34, 4), picture.size());
        EXPECT_EQ(library.substr(38 + nameBytes), picture);

        // Stored again without the picture: the library goes, the extension's own object stays.
        const std::string again = Rebuild(rebuilt, {{"Title", "T"}});
        ASSERT_EQ(again.size(), header.size());
        EXPECT_EQ(again.find(kLibraryGuid), std::string::npos);
        EXPECT_NE(again.find(kExtensionGuid), std::string::npos);
        if (hasExtension) {
            EXPECT_NE(again.find(other), std::string::npos);
        }
    }
    // Too little room for the picture: nothing is rebuilt.
    EXPECT_EQ(Rebuild(Header({}, 1000), attributes), "");
}

TEST(AsfHeader, PictureValueHoldsTypeMimeAndDescription) {
    const std::string v = AsfPictureValue(4, "image/jpeg", "Bäck", "\xFF\xD8");
    std::string expected = "\x04";
    PutLe(expected, 2, 4);
    // Both texts end in a zero: the literal's own ends the description.
    for (const char16_t c : std::u16string(u"image/jpeg\0B\u00E4ck", 16)) PutLe(expected, c, 2);
    expected += "\xFF\xD8";
    EXPECT_EQ(v, expected);
}

}  // namespace
}  // namespace brevimo::wmrt
