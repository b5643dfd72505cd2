// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/PictureBlock.h"

namespace brevimo {

namespace {

// Reads two bytes as a big-endian value, for example 0x01 0x02 gives 258; each byte goes through
// uint8_t first so that a char above 0x7F does not sign-extend into the upper bits.
uint32_t Big16(std::string_view s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) << 8 |
                                 static_cast<uint8_t>(s[at + 1]));
}

// Two big-endian halves joined, so 00 00 01 00 00 00 00 80 read at 0 and 4 gives 256 and 128.
uint32_t Big32(std::string_view s, size_t at) {
    return Big16(s, at) << 16 | Big16(s, at + 2);
}

// Appends the value's four bytes high byte first, so 0x12345678 becomes 12 34 56 78.
void PutBig32(std::string& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// IHDR is always the first chunk after the 8-byte signature: its length sits at 8, its type at 12,
// width at 16, height at 20, bit depth at 24 and colour type at 25, so 26 bytes are enough to read
// all of them.
ImageFacts PngFacts(std::string_view s) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height, bit depth, colour type.
    if (s.size() < 8 + 8 + 10 || s.substr(12, 4) != "IHDR") return {};
    const uint32_t bits = static_cast<uint8_t>(s[24]);
    const int colourType = static_cast<uint8_t>(s[25]);
    // Samples per pixel by colour type: truecolour 3, grey with alpha 2, truecolour with alpha 4,
    // grey and indexed 1; an 8-bit RGBA image thus gives 32.
    const uint32_t samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    return {Big32(s, 16), Big32(s, 20), bits * samples};
}

// Walks the markers to the first start-of-frame one, which holds the size and components.
ImageFacts JpegFacts(std::string_view s) {
    // Begins after the two-byte start-of-image marker that ReadImageFacts has already matched.
    size_t at = 2;
    // Each step needs the 0xFF, the marker code and the two length bytes; a stream that ends
    // earlier yields zeros.
    while (at + 4 <= s.size()) {
        if (static_cast<uint8_t>(s[at]) != 0xFF) return {};
        const int marker = static_cast<uint8_t>(s[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        // The segment length counts its own two bytes but not the marker's, hence the step of 2 +
        // length below.
        const uint32_t length = Big16(s, at + 2);
        if (length < 2) return {};
        // C4, C8 and CC lie inside the start-of-frame range but are not frame headers, so they are
        // skipped like any other segment.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // Frame header after the length: precision at +4, height at +5, width at +7 and
            // component count at +9, so at least ten bytes from the marker must be present.
            if (length < 8 || at + 4 + 6 > s.size()) return {};
            const uint32_t precision = static_cast<uint8_t>(s[at + 4]);
            const uint32_t components = static_cast<uint8_t>(s[at + 9]);
            // Width is stored after height, so the two are read swapped into the struct's order;
            // 8-bit precision with 3 components gives a depth of 24.
            return {Big16(s, at + 7), Big16(s, at + 5), precision * components};
        }
        if (marker == 0xD9 || marker == 0xDA) return {};  // end, or the scan without a frame
        at += 2 + length;
    }
    return {};
}

// The logical screen width and height are little-endian at 6 and 8; the low three bits of the
// packed byte at 10 hold N for a global colour table of 2^(N+1) entries, so flags 0xF7 give 8
// bits.
ImageFacts GifFacts(std::string_view s) {
    if (s.size() < 11) return {};
    const auto little16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                       << 8);
    };
    const int flags = static_cast<uint8_t>(s[10]);
    return {little16(6), little16(8), static_cast<uint32_t>((flags & 0x07) + 1)};
}

}  // namespace

// Chosen by the leading signature alone; a PNG must match all eight signature bytes, including the
// CR LF and the 0x1A.
ImageFacts ReadImageFacts(std::string_view image) {
    if (image.starts_with("\x89PNG\r\n\x1A\n")) return PngFacts(image);
    if (image.starts_with("\xFF\xD8")) return JpegFacts(image);
    if (image.starts_with("GIF87a") || image.starts_with("GIF89a")) return GifFacts(image);
    return {};
}

// The eight 32-bit fields are type, MIME length, description length, width, height, depth, colours
// and data length; the check keeps the whole body below 2^24 bytes, so a 16 MiB image alone
// already returns an empty string.
std::string FlacPictureBlock(const TagRecord::Picture& p) {
    const size_t fixed = 8 * 4;
    if (p.mime.size() + p.description.size() + p.data.size() + fixed >= (1u << 24)) return {};
    // An unreadable image still gives a block, with zero width, height and depth.
    const ImageFacts facts = ReadImageFacts(p.data);
    std::string out;
    out.reserve(fixed + p.mime.size() + p.description.size() + p.data.size());
    PutBig32(out, static_cast<uint32_t>(PictureType(p.type)));
    PutBig32(out, static_cast<uint32_t>(p.mime.size()));
    out += p.mime;
    PutBig32(out, static_cast<uint32_t>(p.description.size()));
    out += p.description;
    PutBig32(out, facts.width);
    PutBig32(out, facts.height);
    PutBig32(out, facts.depth);
    PutBig32(out, 0);  // colours: only for indexed images, and then 0 is allowed too
    PutBig32(out, static_cast<uint32_t>(p.data.size()));
    out += p.data;
    return out;
}

// Each three input bytes form 24 bits that become four 6-bit digits; the reserve is exact, for
// example 5 bytes give 8 characters.
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]) << 16 |
                                                 static_cast<uint8_t>(bytes[i + 1]) << 8 |
                                                 static_cast<uint8_t>(bytes[i + 2]));
        for (int shift : {18, 12, 6, 0}) out.push_back(kDigits[(v >> shift) & 0x3F]);
    }
    // One leftover byte gives two digits and "==", two give three digits and "=", so "M" encodes
    // as "TQ==".
    if (const size_t rest = bytes.size() - i; rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]) << 16);
        if (rest == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1]) << 8);
        out.push_back(kDigits[(v >> 18) & 0x3F]);
        out.push_back(kDigits[(v >> 12) & 0x3F]);
        out.push_back(rest == 2 ? kDigits[(v >> 6) & 0x3F] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace brevimo
