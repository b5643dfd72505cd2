// The plug-ins built over libavformat/libavcodec, one shared object per name: this file is
// compiled once for each, with BREVIMO_PLUGIN_NAME choosing its claims. A claim is a signature
// checked on the file's first bytes, then a container and the codecs accepted inside it, so
// that each plug-in takes only its own formats.
#include <functional>

#include "platform/bass/AvDecoder.h"
#include "platform/bass/addons/PluginSupport.h"

#ifndef BREVIMO_PLUGIN_NAME
#error "BREVIMO_PLUGIN_NAME names the plug-in being built"
#endif

namespace brevimo::addon {

namespace {

using bass::detail::AvClaim;
using bass::detail::AvDecoder;
using Head = std::vector<uint8_t>;

// Bytes read for a claim: room for three of the largest ADTS or AC-3 frames.
constexpr size_t kHeadBytes = 32 * 1024;

uint16_t Be16(const Head& h, size_t at) {
    return static_cast<uint16_t>(h[at] << 8 | h[at + 1]);
}
uint32_t Le16(const Head& h, size_t at) {
    return uint32_t{h[at]} | uint32_t{h[at + 1]} << 8;
}

// Raw streams have no header of their own: a claim needs three frames, each header valid and
// each one's stated size leading to the next (or to the end of a short file), as decoders that
// sync on such streams require. frameAt gives the size of a valid frame at an offset, 0 if none.
template <typename FrameAt>
bool FrameChain(const Head& h, FrameAt frameAt) {
    size_t pos = 0;
    for (int frames = 0; frames < 3; ++frames) {
        const size_t size = frameAt(pos);
        if (size == 0) return false;
        pos += size;
        if (pos == h.size() && h.size() < kHeadBytes) return true;  // the file ends here
    }
    return true;
}

size_t AdtsFrame(const Head& h, size_t at) {
    if (h.size() < at + 7 || h[at] != 0xFF || (h[at + 1] & 0xF6) != 0xF0) return 0;
    if (((h[at + 2] >> 2) & 0x0F) > 12) return 0;  // sampling frequency index
    const size_t size = size_t{h[at + 3] & 3u} << 11 | size_t{h[at + 4]} << 3 | h[at + 5] >> 5;
    const size_t header = (h[at + 1] & 1) ? 7 : 9;  // protection absent: no CRC
    return size > header ? size : 0;
}

// The syncframe of AC-3 (bsid up to 10) or E-AC-3 (bsid 11 to 16).
size_t Ac3Frame(const Head& h, size_t at) {
    if (h.size() < at + 6 || h[at] != 0x0B || h[at + 1] != 0x77) return 0;
    const int bsid = h[at + 5] >> 3;
    if (bsid <= 10) {
        static const int kKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                      192, 224, 256, 320, 384, 448, 512, 576, 640};
        const int fscod = h[at + 4] >> 6;
        const int code = h[at + 4] & 0x3F;
        if (fscod == 3 || code >= 38) return 0;
        const int kbps = kKbps[code / 2];
        const int words = fscod == 0   ? 2 * kbps
                          : fscod == 1 ? kbps * 320 / 147 + (code & 1)
                                       : 3 * kbps;
        return static_cast<size_t>(words) * 2;
    }
    if (bsid > 16) return 0;
    if ((h[at + 4] >> 6) == 3 && ((h[at + 4] >> 4) & 3) == 3) return 0;  // fscod2 reserved
    return ((size_t{h[at + 2] & 7u} << 8 | h[at + 3]) + 1) * 2;
}

bool IsAdts(const Head& h) {
    return FrameChain(h, [&](size_t at) { return AdtsFrame(h, at); });
}
bool IsAc3(const Head& h) {
    return FrameChain(h, [&](size_t at) { return Ac3Frame(h, at); });
}
bool IsMp4(const Head& h) {
    // The file-type box comes first: a size covering the major brand, its version and whole
    // compatible brands.
    if (!HasAt(h, 4, "ftyp")) return false;
    const uint32_t size = uint32_t{Be16(h, 0)} << 16 | Be16(h, 2);
    return size >= 16 && size % 4 == 0 && size <= 4096;
}
bool IsOggWith(const Head& h, const char* codecMagic) {
    // The first page of a stream (version 0, beginning-of-stream flag) carrying the codec's
    // identification header.
    return HasAt(h, 0, "OggS") && h.size() > 28 && h[4] == 0 && (h[5] & 0x02) &&
           HasAt(h, 28, codecMagic);
}
bool IsAsf(const Head& h) {
    static const uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    return h.size() >= 16 && std::memcmp(h.data(), kHeaderGuid, 16) == 0;
}
bool IsAdx(const Head& h) {
    // The header's copyright offset points just past "(c)CRI"; 4-bit samples, 1 to 8 channels.
    if (h.size() < 16 || h[0] != 0x80 || h[1] != 0x00) return false;
    const size_t offset = Be16(h, 2);
    return offset >= 16 && h.size() >= offset + 4 &&
           std::memcmp(&h[offset - 2], "(c)CRI", 6) == 0 && h[4] >= 2 && h[4] <= 4 && h[5] > 0 &&
           h[6] == 4 && h[7] >= 1 && h[7] <= 8;
}
bool IsApe(const Head& h) {
    // The versions libavformat reads.
    return HasAt(h, 0, "MAC ") && h.size() >= 6 && Le16(h, 4) >= 3800 && Le16(h, 4) <= 3990;
}
bool IsMpc7(const Head& h) {
    return HasAt(h, 0, "MP+") && h.size() >= 4 && (h[3] & 0x0F) == 7;
}
bool IsMpc8(const Head& h) {
    return HasAt(h, 0, "MPCK") && HasAt(h, 4, "SH");  // the stream header packet comes first
}
bool IsTta(const Head& h) {
    // Plain (not encrypted) integer PCM with a sane channel count, width and rate.
    if (!HasAt(h, 0, "TTA1") || h.size() < 22) return false;
    const uint32_t rate = Le16(h, 10) | Le16(h, 12) << 16;
    return Le16(h, 4) == 1 && Le16(h, 6) >= 1 && Le16(h, 6) <= 64 && Le16(h, 8) >= 8 &&
           Le16(h, 8) <= 24 && rate > 0 && rate <= 1'000'000;
}

struct Claim {
    const char* plugin;
    std::function<bool(const Head&)> signature;  // on the bytes behind any ID3v2 block
    AvClaim av;
};

const Claim kClaims[] = {
    {"basswma", IsAsf, {"asf", {"wmav1", "wmav2", "wmapro", "wmalossless", "wmavoice"}}},
    {"bass_aac", IsAdts, {"aac", {"aac"}}},
    {"bass_aac", IsMp4, {"mov", {"aac"}}},
    {"bass_alac", IsMp4, {"mov", {"alac"}}},
    {"bass_ac3", IsAc3, {"ac3", {"ac3"}}},
    {"bass_ac3", IsAc3, {"eac3", {"eac3"}}},
    {"bass_adx", IsAdx, {"adx", {"adpcm_adx"}}},
    {"bass_ape", IsApe, {"ape", {"ape"}}},
    {"bass_mpc", IsMpc7, {"mpc", {"musepack7"}}},
    {"bass_mpc", IsMpc8, {"mpc8", {"musepack8"}}},
    {"bass_spx", [](const Head& h) { return IsOggWith(h, "Speex   "); }, {"ogg", {"speex"}}},
    {"bass_tta", IsTta, {"tta", {"tta"}}},
};

class AvPluginDecoder : public PluginDecoder {
public:
    explicit AvPluginDecoder(std::unique_ptr<AvDecoder> av) : m_av(std::move(av)) {}
    int64_t Read(uint8_t* out, uint32_t bytes) override { return m_av->Read(out, bytes); }

private:
    std::unique_ptr<AvDecoder> m_av;
};

std::unique_ptr<PluginDecoder> OpenAv(const char* path, BrevimoPcmFormat& f) {
    const Head head = ReadHeadAfterId3v2(path, kHeadBytes);
    for (const Claim& claim : kClaims) {
        if (std::strcmp(claim.plugin, BREVIMO_PLUGIN_NAME) != 0 || !claim.signature(head)) continue;
        auto av = AvDecoder::Open(path, claim.av);
        if (!av) continue;
        f.rate = static_cast<uint32_t>(av->Rate());
        f.channels = static_cast<uint32_t>(av->Channels());
        f.bits = 16;
        f.sourceBits = static_cast<uint32_t>(av->SourceBits());
        f.lengthBytes = av->LengthBytes();
        return std::make_unique<AvPluginDecoder>(std::move(av));
    }
    return nullptr;
}

}  // namespace

}  // namespace brevimo::addon

BREVIMO_DECODE_PLUGIN(BREVIMO_PLUGIN_NAME, brevimo::addon::OpenAv)
