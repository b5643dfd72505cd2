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
// The GUID tables are matched byte for byte with IsGuid and written out with PutObject; each
// object kind the rebuild keeps, replaces or creates is told apart by these alone.
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kPadding = {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                           0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};
constexpr Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kHeaderExtensionReserved = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                                           0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                   0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};

// Every object starts with this 24-byte header, and its size field counts these 24 bytes plus the
// body.
constexpr size_t kObjectHeader = 24;  // GUID and 64-bit size
constexpr size_t kHeaderPrefix = 30;  // header object: GUID, size, count, two reserved bytes
// Header extension object: GUID, size, reserved GUID, reserved 16-bit 6, 32-bit data size.
constexpr size_t kExtensionPrefix = 46;
// The extended content description counts a value's bytes in 16 bits; a longer one goes into
// the metadata library object, which counts them in 32.
constexpr size_t kMaxDescriptorValue = 65535;
// RebuildAsfHeader rejects a header larger than this, and StoreAsfAttributes rejects it before
// allocating a buffer for the header.
constexpr size_t kMaxHeader = 64u << 20;

// The four attributes the content description object holds, in its field order (rating last,
// never set here).
constexpr std::array<const char*, 4> kDescriptionFields = {"Title", "Author", "Copyright",
                                                           "Description"};

// Little-endian, low byte first; only the low 16 bits of `v` are kept, so 0x12345 gives 0x45,
// 0x23.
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
// Reads eight little-endian bytes: the loop starts at p[7], so p[0] ends up as the lowest byte.
// The caller must make sure eight bytes are readable.
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
uint32_t Get32(const uint8_t* p) {
    // p[3] is widened before the shift, since an int promoted from it and shifted by 24 could
    // overflow into the sign bit.
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
bool IsGuid(const uint8_t* p, const Guid& guid) {
    return std::memcmp(p, guid.data(), guid.size()) == 0;
}

// UTF-8 to UTF-16LE with a terminating zero; a broken sequence becomes U+FFFD.
std::vector<uint8_t> Utf16z(const std::string& text) {
    std::vector<uint8_t> out;
    for (const char16_t unit : ToUtf16Lossy(text)) Put16(out, unit);
    // Lengths are 16-bit byte counts: a longer text is cut, never in a surrogate pair.
    constexpr size_t kMaxBytes = 65534 - 2;
    // 65532 bytes plus the 2-byte terminator is 65534, which fits a 16-bit count. The cut stays on
    // a 16-bit unit because kMaxBytes is even. If the unit left last is a high surrogate (0xD800
    // to 0xDBFF), its low half was cut off, so it is dropped too.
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

// Appends GUID, size and body; the size written is 24 plus the body's length.
void PutObject(std::vector<uint8_t>& out, const Guid& guid, const std::vector<uint8_t>& body) {
    out.insert(out.end(), guid.begin(), guid.end());
    Put64(out, kObjectHeader + body.size());
    out.insert(out.end(), body.begin(), body.end());
}

// The attribute objects, each empty when it has nothing to hold: the content description object,
// the extended content description object, and the metadata library object for values too long
// for the latter.
struct AttributeObjects {
    std::vector<uint8_t> description, extended, library;
};

// Text attributes named like a description field fill that field's fixed slot, and a later
// duplicate overwrites an earlier one. Every other attribute becomes a descriptor, or a library
// record when its value exceeds 65535 bytes; a value over UINT32_MAX is dropped.
AttributeObjects BuildAttributeObjects(const std::vector<Attribute>& attributes) {
    std::array<std::vector<uint8_t>, 4> fields;
    bool anyField = false;
    std::vector<uint8_t> descriptors, records;
    uint32_t count = 0, recordCount = 0;
    for (const Attribute& a : attributes) {
        // A description name with a non-text type does not go to the content description object;
        // it falls through to the typed objects.
        if (IsDescriptionField(a.name) && a.type == Attribute::Type::kText) {
            for (size_t i = 0; i < kDescriptionFields.size(); ++i)
                if (a.name == kDescriptionFields[i]) fields[i] = Utf16z(a.text);
            anyField = true;
            continue;
        }
        const std::vector<uint8_t> name = Utf16z(a.name);
        std::vector<uint8_t> value;
        // The same type codes serve descriptors and library records: 0 text, 1 bytes, 2 bool, 3
        // DWORD.
        uint32_t type = 0;  // Unicode string
        switch (a.type) {
            case Attribute::Type::kText:
                value = Utf16z(a.text);
                break;
            case Attribute::Type::kBytes:
                type = 1;
                value.assign(a.text.begin(), a.text.end());
                break;
            case Attribute::Type::kBool:
                type = 2;
                // A bool is stored as a 32-bit 0 or 1.
                Put32(value, a.number != 0);
                break;
            case Attribute::Type::kNumber:
                type = 3;  // DWORD
                Put32(value, a.number);
                break;
        }
        // A 100000-byte picture value, for example, passes 65535 and goes into a library record,
        // whose length field is 32 bits.
        if (value.size() > kMaxDescriptorValue) {
            if (value.size() > UINT32_MAX) continue;
            // Record layout: language index, stream, name length, type, 32-bit value length, then
            // the name and the value.
            Put16(records, 0);  // language list index
            Put16(records, 0);  // stream number: the whole file
            Put16(records, static_cast<uint32_t>(name.size()));
            Put16(records, type);
            Put32(records, static_cast<uint32_t>(value.size()));
            records.insert(records.end(), name.begin(), name.end());
            records.insert(records.end(), value.begin(), value.end());
            ++recordCount;
            continue;
        }
        // Descriptor layout differs from a record: name length, name, type, value length, value.
        Put16(descriptors, static_cast<uint32_t>(name.size()));
        descriptors.insert(descriptors.end(), name.begin(), name.end());
        Put16(descriptors, type);
        Put16(descriptors, static_cast<uint32_t>(value.size()));
        descriptors.insert(descriptors.end(), value.begin(), value.end());
        ++count;
    }
    AttributeObjects out;
    if (anyField) {
        std::vector<uint8_t> body;
        // Five 16-bit lengths (four fields and the rating), then the texts; an unset field has
        // length 0 and no bytes. With only Title "A": Utf16z gives 4 bytes, the body is 10 + 4 =
        // 14 bytes and the object 38.
        for (const auto& f : fields) Put16(body, static_cast<uint32_t>(f.size()));
        Put16(body, 0);  // rating
        for (const auto& f : fields) body.insert(body.end(), f.begin(), f.end());
        PutObject(out.description, kContentDescription, body);
    }
    if (count) {
        std::vector<uint8_t> body;
        Put16(body, count);
        body.insert(body.end(), descriptors.begin(), descriptors.end());
        PutObject(out.extended, kExtendedContentDescription, body);
    }
    if (recordCount) {
        std::vector<uint8_t> body;
        Put16(body, recordCount);
        body.insert(body.end(), records.begin(), records.end());
        PutObject(out.library, kMetadataLibrary, body);
    }
    return out;
}

// Whether the header extension object `object` (all of it) holds a metadata library object.
bool HoldsLibrary(std::span<const uint8_t> object) {
    // Walks the child objects after the 46-byte prefix. A size below 24 or running past the end
    // stops the walk with false rather than reading out of bounds.
    for (size_t pos = kExtensionPrefix; pos + kObjectHeader <= object.size();) {
        if (IsGuid(&object[pos], kMetadataLibrary)) return true;
        const uint64_t size = Get64(&object[pos + 16]);
        if (size < kObjectHeader || size > object.size() - pos) return false;
        pos += static_cast<size_t>(size);
    }
    return false;
}

// The header extension object `object` (all of it) with its metadata library objects replaced
// by `library`; nothing when it is malformed. Null `object`: a new one holding `library` alone.
std::optional<std::vector<uint8_t>> RebuildExtension(std::span<const uint8_t> object,
                                                     const std::vector<uint8_t>& library) {
    std::vector<uint8_t> body;
    // A new extension gets the reserved GUID and 6. With the 32-bit data size added later, the
    // body becomes 22 bytes, which with the object header makes kExtensionPrefix.
    if (object.empty()) {
        body.insert(body.end(), kHeaderExtensionReserved.begin(), kHeaderExtensionReserved.end());
        Put16(body, 6);
    } else {
        if (object.size() < kExtensionPrefix) return std::nullopt;
        // The data size sits at offset 42 (24 + 16 + 2) and must cover exactly the bytes after the
        // prefix.
        const size_t dataSize = Get32(&object[42]);
        if (dataSize != object.size() - kExtensionPrefix) return std::nullopt;
        // Keeps the reserved GUID and the 16-bit field (offsets 24 to 41) as they were.
        body.assign(object.begin() + kObjectHeader, object.begin() + 42);
    }
    std::vector<uint8_t> data;
    // For a null `object` the loop does not run. Otherwise every metadata library object is left
    // out and the rest are kept in order; `library` then goes at the end, so an empty one just
    // removes them.
    for (size_t pos = kExtensionPrefix; pos < object.size();) {
        if (object.size() - pos < kObjectHeader) return std::nullopt;
        const uint64_t size = Get64(&object[pos + 16]);
        if (size < kObjectHeader || size > object.size() - pos) return std::nullopt;
        if (!IsGuid(&object[pos], kMetadataLibrary))
            data.insert(data.end(), object.begin() + static_cast<std::ptrdiff_t>(pos),
                        object.begin() + static_cast<std::ptrdiff_t>(pos + size));
        pos += static_cast<size_t>(size);
    }
    data.insert(data.end(), library.begin(), library.end());
    if (data.size() > UINT32_MAX) return std::nullopt;
    Put32(body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> out;
    PutObject(out, kHeaderExtension, body);
    return out;
}

// pread may return fewer bytes than asked, so it is called until all have arrived. End of file (0)
// or an error gives false, so a file shorter than its header's size field fails. The file offset
// is not moved.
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

// Loops like ReadAll; a zero or negative return from pwrite gives false.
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

// Closes the descriptor on every return path of StoreAsfAttributes.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Sums the built objects, 46 bytes for an extension wrapper when a library exists, and 24 for the
// padding object's header. With only a 38-byte content description this gives 38 + 24 = 62.
size_t AsfAttributeBytes(const std::vector<Attribute>& attributes) {
    const AttributeObjects objects = BuildAttributeObjects(attributes);
    // A library may need a header extension object of its own around it.
    const size_t extension = objects.library.empty() ? 0 : kExtensionPrefix;
    return objects.description.size() + objects.extended.size() + objects.library.size() +
           extension + kObjectHeader;
}

std::optional<std::vector<uint8_t>> RebuildAsfHeader(std::span<const uint8_t> header,
                                                     const std::vector<Attribute>& attributes) {
    if (header.size() < kHeaderPrefix || header.size() > kMaxHeader) return std::nullopt;
    if (std::memcmp(header.data(), kHeaderObject.data(), 16) != 0) return std::nullopt;
    // The size field must equal the span's length, so the caller has to pass exactly the whole
    // header object.
    if (Get64(&header[16]) != header.size()) return std::nullopt;
    // The object count in the prefix is followed only as far as the bounds checks allow.
    const uint32_t objects = Get32(&header[24]);

    const AttributeObjects built = BuildAttributeObjects(attributes);

    // The objects that stay, in their order; the new attribute objects take the place of the
    // first one they replace. The metadata library lives in the header extension object.
    std::vector<uint8_t> body;
    uint32_t count = 0;
    bool placed = false, extended = false;
    // Inserts the new description and extended objects together and counts each non-empty one. A
    // bool added to a bool is promoted to int, giving 0, 1 or 2.
    auto place = [&] {
        body.insert(body.end(), built.description.begin(), built.description.end());
        body.insert(body.end(), built.extended.begin(), built.extended.end());
        count += !built.description.empty() + !built.extended.empty();
        placed = true;
    };
    size_t pos = kHeaderPrefix;
    for (uint32_t i = 0; i < objects; ++i) {
        if (header.size() - pos < kObjectHeader) return std::nullopt;
        const uint64_t size = Get64(&header[pos + 16]);
        if (size < kObjectHeader || size > header.size() - pos) return std::nullopt;
        const uint8_t* guid = &header[pos];
        // Old padding counts as replaced: its space is taken back and remade as one padding object
        // at the end.
        const bool replaced = IsGuid(guid, kContentDescription) ||
                              IsGuid(guid, kExtendedContentDescription) || IsGuid(guid, kPadding);
        if (replaced && !placed) place();
        // The extension is rebuilt only when a library goes in or comes out; otherwise its
        // bytes stay exactly as the muxer wrote them.
        const bool rebuildExtension =
            IsGuid(guid, kHeaderExtension) && !extended &&
            (!built.library.empty() ||
             HoldsLibrary(header.subspan(pos, static_cast<size_t>(size))));
        if (rebuildExtension) {
            const auto rebuilt =
                RebuildExtension(header.subspan(pos, static_cast<size_t>(size)), built.library);
            if (!rebuilt) return std::nullopt;
            body.insert(body.end(), rebuilt->begin(), rebuilt->end());
            extended = true;
            ++count;
        } else if (!replaced) {
            body.insert(body.end(), guid, guid + size);
            ++count;
        }
        pos += static_cast<size_t>(size);
    }
    // With no extension in the header, a new one holding just the library follows the kept
    // objects.
    if (!extended && !built.library.empty()) {
        const auto added = RebuildExtension({}, built.library);
        body.insert(body.end(), added->begin(), added->end());
        ++count;
    }
    // When the header had no description, extended or padding object, the new objects go after
    // everything kept.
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
    // The prefix is copied with its size field, which stays right because the length is unchanged.
    // Bytes 24 to 27 then take the new object count, little-endian.
    std::vector<uint8_t> out(header.begin(), header.begin() + kHeaderPrefix);
    for (int i = 0; i < 4; ++i)
        out[24 + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), header.begin() + static_cast<std::ptrdiff_t>(pos), header.end());
    return out;
}

// Layout: the type byte, the data length in 32 bits, the MIME type and the description as Utf16z
// texts, then the data. A MIME type of "image/png" gives 20 bytes: nine units and the terminator.
std::string AsfPictureValue(int type, const std::string& mime, const std::string& description,
                            const std::string& data) {
    std::vector<uint8_t> head;
    // Only the low 8 bits of `type` are stored.
    head.push_back(static_cast<uint8_t>(type));
    Put32(head, static_cast<uint32_t>(data.size()));
    for (const std::string* text : {&mime, &description}) {
        const std::vector<uint8_t> utf16 = Utf16z(*text);
        head.insert(head.end(), utf16.begin(), utf16.end());
    }
    std::string value(head.begin(), head.end());
    value += data;
    return value;
}

// Reads the 30-byte prefix for the header size, then rereads the whole header from offset 0. The
// rebuilt header has the same length and is written over it in place, so the audio after it is not
// moved.
bool StoreAsfAttributes(const std::string& path, const std::vector<Attribute>& attributes) {
    Fd file{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
    if (file.fd < 0) return false;
    uint8_t prefix[kHeaderPrefix];
    if (!ReadAll(file.fd, prefix, sizeof prefix, 0)) return false;
    // The GUID is not checked here; RebuildAsfHeader rejects a header that is not one.
    const uint64_t headerSize = Get64(prefix + 16);
    if (headerSize < kHeaderPrefix || headerSize > kMaxHeader) return false;
    std::vector<uint8_t> header(static_cast<size_t>(headerSize));
    if (!ReadAll(file.fd, header.data(), header.size(), 0)) return false;
    const auto rebuilt = RebuildAsfHeader(header, attributes);
    return rebuilt && WriteAll(file.fd, rebuilt->data(), rebuilt->size(), 0);
}

}  // namespace brevimo::wmrt
