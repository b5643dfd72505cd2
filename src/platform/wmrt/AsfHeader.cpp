// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wmrt/AsfHeader.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "base/Text.h"

namespace brevimo::wmrt {

namespace {

using Guid = std::array<uint8_t, 16>;

// GUIDs in their on-disk byte order.
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kPadding = {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                           0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};

constexpr size_t kObjectHeader = 24;  // GUID and 64-bit size
constexpr size_t kHeaderPrefix = 30;  // header object: GUID, size, count, two reserved bytes
constexpr size_t kMaxHeader = 64u << 20;

// The four attributes the content description object holds, in its field order (rating last,
// never set here).
constexpr std::array<const char*, 4> kDescriptionFields = {"Title", "Author", "Copyright",
                                                           "Description"};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// UTF-8 to UTF-16LE with a terminating zero; a broken sequence becomes U+FFFD.
std::vector<uint8_t> Utf16z(const std::string& text) {
    std::vector<uint8_t> out;
    for (const char16_t unit : ToUtf16Lossy(text)) Put16(out, unit);
    // Lengths are 16-bit byte counts: a longer text is cut, never in a surrogate pair.
    constexpr size_t kMaxBytes = 65534 - 2;
    if (out.size() > kMaxBytes) {
        out.resize(kMaxBytes);
        const auto last = static_cast<unsigned>(out[kMaxBytes - 2] | out[kMaxBytes - 1] << 8);
        if (last >= 0xD800 && last <= 0xDBFF) out.resize(kMaxBytes - 2);
    }
    Put16(out, 0);
    return out;
}

bool IsDescriptionField(const std::string& name) {
    for (const char* f : kDescriptionFields)
        if (name == f) return true;
    return false;
}

void PutObject(std::vector<uint8_t>& out, const Guid& guid, const std::vector<uint8_t>& body) {
    out.insert(out.end(), guid.begin(), guid.end());
    Put64(out, kObjectHeader + body.size());
    out.insert(out.end(), body.begin(), body.end());
}

// The content description object (empty when none of its four attributes is set) and the
// extended content description object (empty when no other attribute is set).
void BuildAttributeObjects(const std::vector<Attribute>& attributes,
                           std::vector<uint8_t>& description, std::vector<uint8_t>& extended) {
    std::array<std::vector<uint8_t>, 4> fields;
    bool anyField = false;
    std::vector<uint8_t> descriptors;
    uint32_t count = 0;
    for (const Attribute& a : attributes) {
        if (IsDescriptionField(a.name) && !a.isNumber) {
            for (size_t i = 0; i < kDescriptionFields.size(); ++i)
                if (a.name == kDescriptionFields[i]) fields[i] = Utf16z(a.text);
            anyField = true;
            continue;
        }
        const std::vector<uint8_t> name = Utf16z(a.name);
        Put16(descriptors, static_cast<uint32_t>(name.size()));
        descriptors.insert(descriptors.end(), name.begin(), name.end());
        if (a.isNumber) {
            Put16(descriptors, 3);  // DWORD
            Put16(descriptors, 4);
            Put32(descriptors, a.number);
        } else {
            const std::vector<uint8_t> value = Utf16z(a.text);
            Put16(descriptors, 0);  // Unicode string
            Put16(descriptors, static_cast<uint32_t>(value.size()));
            descriptors.insert(descriptors.end(), value.begin(), value.end());
        }
        ++count;
    }
    description.clear();
    extended.clear();
    if (anyField) {
        std::vector<uint8_t> body;
        for (const auto& f : fields) Put16(body, static_cast<uint32_t>(f.size()));
        Put16(body, 0);  // rating
        for (const auto& f : fields) body.insert(body.end(), f.begin(), f.end());
        PutObject(description, kContentDescription, body);
    }
    if (count) {
        std::vector<uint8_t> body;
        Put16(body, count);
        body.insert(body.end(), descriptors.begin(), descriptors.end());
        PutObject(extended, kExtendedContentDescription, body);
    }
}

bool ReadAll(int fd, uint8_t* data, size_t size, off_t offset) {
    while (size) {
        ssize_t n = ::pread(fd, data, size, offset);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, off_t offset) {
    while (size) {
        ssize_t n = ::pwrite(fd, data, size, offset);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

size_t AsfAttributeBytes(const std::vector<Attribute>& attributes) {
    std::vector<uint8_t> description, extended;
    BuildAttributeObjects(attributes, description, extended);
    return description.size() + extended.size() + kObjectHeader;
}

std::optional<std::vector<uint8_t>> RebuildAsfHeader(std::span<const uint8_t> header,
                                                     const std::vector<Attribute>& attributes) {
    if (header.size() < kHeaderPrefix || header.size() > kMaxHeader) return std::nullopt;
    if (std::memcmp(header.data(), kHeaderObject.data(), 16) != 0) return std::nullopt;
    if (Get64(&header[16]) != header.size()) return std::nullopt;
    const uint32_t objects = Get32(&header[24]);

    std::vector<uint8_t> description, extended;
    BuildAttributeObjects(attributes, description, extended);

    // The objects that stay, in their order; the new attribute objects take the place of the
    // first one they replace.
    std::vector<uint8_t> body;
    uint32_t count = 0;
    bool placed = false;
    auto place = [&] {
        body.insert(body.end(), description.begin(), description.end());
        body.insert(body.end(), extended.begin(), extended.end());
        count += !description.empty() + !extended.empty();
        placed = true;
    };
    size_t pos = kHeaderPrefix;
    for (uint32_t i = 0; i < objects; ++i) {
        if (header.size() - pos < kObjectHeader) return std::nullopt;
        const uint64_t size = Get64(&header[pos + 16]);
        if (size < kObjectHeader || size > header.size() - pos) return std::nullopt;
        const uint8_t* guid = &header[pos];
        const bool replaced = std::memcmp(guid, kContentDescription.data(), 16) == 0 ||
                              std::memcmp(guid, kExtendedContentDescription.data(), 16) == 0 ||
                              std::memcmp(guid, kPadding.data(), 16) == 0;
        if (replaced && !placed) place();
        if (!replaced) {
            body.insert(body.end(), guid, guid + size);
            ++count;
        }
        pos += static_cast<size_t>(size);
    }
    if (!placed) place();
    // Bytes after the last object stay as they were.
    const size_t room = header.size() - kHeaderPrefix;
    const size_t tail = header.size() - pos;
    if (body.size() + tail > room) return std::nullopt;
    const size_t spare = room - tail - body.size();
    if (spare > 0) {
        if (spare < kObjectHeader) return std::nullopt;
        PutObject(body, kPadding, std::vector<uint8_t>(spare - kObjectHeader, 0));
        ++count;
    }
    std::vector<uint8_t> out(header.begin(), header.begin() + kHeaderPrefix);
    for (int i = 0; i < 4; ++i)
        out[24 + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), header.begin() + static_cast<std::ptrdiff_t>(pos), header.end());
    return out;
}

bool StoreAsfAttributes(const std::string& path, const std::vector<Attribute>& attributes) {
    Fd file{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
    if (file.fd < 0) return false;
    uint8_t prefix[kHeaderPrefix];
    if (!ReadAll(file.fd, prefix, sizeof prefix, 0)) return false;
    const uint64_t headerSize = Get64(prefix + 16);
    if (headerSize < kHeaderPrefix || headerSize > kMaxHeader) return false;
    std::vector<uint8_t> header(static_cast<size_t>(headerSize));
    if (!ReadAll(file.fd, header.data(), header.size(), 0)) return false;
    const auto rebuilt = RebuildAsfHeader(header, attributes);
    return rebuilt && WriteAll(file.fd, rebuilt->data(), rebuilt->size(), 0);
}

}  // namespace brevimo::wmrt
