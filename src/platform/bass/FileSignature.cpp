// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bass/FileSignature.h"

#include <cstring>
#include <span>

#include "platform/bass/FileBytes.h"
#include "platform/bass/MidiFile.h"
#include "platform/bass/MpegProbe.h"
#include "platform/bass/addons/Signatures.h"

namespace brevimo::bass {

namespace detail {

namespace {

using Bytes = std::span<const uint8_t>;

bool At(Bytes d, size_t offset, const char* magic, size_t n) {
    return d.size() >= offset + n && std::memcmp(d.data() + offset, magic, n) == 0;
}
bool At(Bytes d, size_t offset, const char* magic) {
    return At(d, offset, magic, std::strlen(magic));
}

uint32_t Be32(Bytes d, size_t at) {
    return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

// The header as every writer makes it: six bytes long, format 0, 1 or 2.
bool IsSmf(Bytes d) {
    return d.size() >= 14 && At(d, 0, "MThd") && Be32(d, 4) == 6 && d[8] == 0 && d[9] <= 2;
}

// The first page of an Ogg stream: version 0, beginning of a stream, no continued packet.
SignedFormat OggFormat(Bytes d) {
    if (!At(d, 0, "OggS") || d.size() < 27 || d[4] != 0 || (d[5] & ~0x04) != 0x02 || d[26] == 0)
        return SignedFormat::kNone;
    const size_t packet = 27 + size_t{d[26]};
    if (At(d, packet, "\x01vorbis")) return SignedFormat::kOggVorbis;
    if (At(d, packet, "Speex   ")) return SignedFormat::kOggSpeex;
    if (At(d, packet, "\177FLAC")) return SignedFormat::kOggFlac;
    return SignedFormat::kOggOther;
}

bool IsAmr(Bytes d) {
    for (const char* magic : {"#!AMR\n", "#!AMR-WB\n", "#!AMR_MC1.0\n", "#!AMR-WB_MC1.0\n"})
        if (At(d, 0, magic)) return true;
    return false;
}

bool IsAu(Bytes d) {
    // The header's data offset, a known encoding and at least one channel.
    if (!At(d, 0, ".snd") || d.size() < 24) return false;
    const uint32_t encoding = Be32(d, 12);
    return Be32(d, 4) >= 24 && encoding >= 1 && encoding <= 27 && Be32(d, 20) >= 1;
}

// Tracker formats whose signature starts the file.
bool IsModuleByHeader(Bytes d) {
    return At(d, 0, "Extended Module: ") || At(d, 0, "IMPM") ||
           (At(d, 0, "MTM") && d.size() > 3 && d[3] == 0x10) ||
           (At(d, 0, "MO3") && d.size() > 3 && d[3] <= 5);
}

// Tracker formats whose signature lies further in: S3M's behind its title, MOD's behind the title
// and the 31 sample headers (the 15-sample MODs before them have none).
bool IsModuleByTag(Bytes d) {
    if (At(d, 44, "SCRM") && d[29] == 0x10) return true;
    if (d.size() < 1084) return false;
    for (const char* tag : {"M.K.", "M!K!", "M&K!", "N.T.", "FLT4", "FLT8", "CD81", "OKTA", "OCTA"})
        if (At(d, 1080, tag)) return true;
    const auto digit = [&](size_t at) { return d[at] >= '0' && d[at] <= '9'; };
    if (digit(1080) && d[1080] != '0' && At(d, 1081, "CHN")) return true;      // 1CHN to 9CHN
    return digit(1080) && digit(1081) && d[1080] != '0' && At(d, 1082, "CH");  // 10CH to 99CH
}

// The format of data that starts the file (untagged) or follows its ID3v2 block (tagged);
// remaining is the file's bytes from data's first one on.
SignedFormat FormatOfData(const std::vector<uint8_t>& h, uint64_t remaining, bool tagged) {
    const Bytes d(h);
    using F = SignedFormat;
    const bool riff = At(d, 0, "RIFF");
    if ((riff || At(d, 0, "RIFX") || At(d, 0, "RF64")) && At(d, 8, "WAVE")) return F::kWav;
    if (riff && At(d, 8, "RMID")) {
        const auto smf = StandardMidiBytes(d);
        return smf && IsSmf(*smf) ? F::kMidi : F::kNone;
    }
    if (riff && At(d, 8, "AVI ")) return F::kAvi;
    if (At(d, 0, "FORM") && (At(d, 8, "AIFF") || At(d, 8, "AIFC"))) return F::kAiff;
    if (IsSmf(d)) return F::kMidi;
    if (const F ogg = OggFormat(d); ogg != F::kNone) return ogg;
    if (IsAmr(d)) return F::kAmr;
    if (IsAu(d)) return F::kAu;
    if (At(d, 0, "\x1A\x45\xDF\xA3")) return F::kMatroska;
    if (At(d, 0, "caff\0\x01", 6)) return F::kCaf;

    if (addon::IsNativeFlac(h)) return F::kFlac;
    if (addon::IsWavPack(h)) return F::kWavPack;
    if (addon::IsApe(h)) return F::kApe;
    if (addon::IsMpc7(h) || addon::IsMpc8(h)) return F::kMpc;
    if (addon::IsTta(h)) return F::kTta;
    if (addon::IsAdx(h)) return F::kAdx;
    if (addon::IsAsf(h)) return F::kAsf;
    if (addon::IsMp4(h)) return F::kMp4;
    if (!tagged && IsModuleByHeader(d)) return F::kModule;

    // Raw frames: a chain of them, each header valid and leading to the next.
    if (FindMpegStart(d, remaining, tagged)) return F::kMpeg;
    if (addon::IsAc3(h)) return F::kAc3;
    if (addon::IsAdts(h)) return F::kAdts;
    return !tagged && IsModuleByTag(d) ? F::kModule : F::kNone;
}

}  // namespace

SignedFormat SignatureOf(const std::vector<uint8_t>& head, const std::vector<uint8_t>& tagged,
                         uint64_t fileSize) {
    const uint64_t id3 = Id3v2BlockSize(head);
    if (id3 == 0) return FormatOfData(head, fileSize, false);
    if (id3 >= fileSize || tagged.empty()) return SignedFormat::kNone;
    return FormatOfData(tagged, fileSize - id3, true);
}

}  // namespace detail

SignedFormat FileSignature(const std::string& path) {
    const auto size = detail::RegularFileSize(path);
    if (!size) return SignedFormat::kNone;
    std::vector<uint8_t> head, tagged;
    if (!detail::ReadFileRange(path, 0, detail::kSignatureHeadBytes, head))
        return SignedFormat::kNone;
    const uint64_t id3 = detail::Id3v2BlockSize(head);
    if (id3 > 0 && id3 < *size &&
        !detail::ReadFileRange(path, id3, detail::kMpegScanBytes + 8192, tagged))
        return SignedFormat::kNone;
    return detail::SignatureOf(head, tagged, *size);
}

}  // namespace brevimo::bass
