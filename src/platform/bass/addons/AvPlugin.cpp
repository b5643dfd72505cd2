// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-ins built over libavformat/libavcodec, one shared object per name: this file is
// compiled once for each, with BREVIMO_PLUGIN_NAME choosing its claims. A claim is a signature
// checked on the file's first bytes, then a container and the codecs accepted inside it, so
// that each plug-in takes only its own formats.
#include <functional>

#include "platform/bass/AvDecoder.h"
#include "platform/bass/addons/PluginSupport.h"
#include "platform/bass/addons/Signatures.h"

#ifndef BREVIMO_PLUGIN_NAME
#error "BREVIMO_PLUGIN_NAME names the plug-in being built"
#endif

namespace brevimo::addon {

namespace {

using bass::detail::AvClaim;
using bass::detail::AvDecoder;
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

std::unique_ptr<PluginDecoder> OpenAv(const char* path, bool native, BrevimoPcmFormat& f) {
    const Head head = ReadHeadAfterId3v2(path, kHeadBytes);
    for (const Claim& claim : kClaims) {
        if (std::strcmp(claim.plugin, BREVIMO_PLUGIN_NAME) != 0 || !claim.signature(head)) continue;
        auto av = AvDecoder::Open(path, claim.av, native);
        if (!av) continue;
        f.rate = static_cast<uint32_t>(av->Rate());
        f.channels = static_cast<uint32_t>(av->Channels());
        f.bits = static_cast<uint32_t>(av->Bits());
        f.isFloat = av->IsFloat();
        f.channelMask = av->ChannelMask();
        f.sourceBits = static_cast<uint32_t>(av->SourceBits());
        f.lengthBytes = av->LengthBytes();
        return std::make_unique<AvPluginDecoder>(std::move(av));
    }
    return nullptr;
}

}  // namespace

}  // namespace brevimo::addon

BREVIMO_DECODE_PLUGIN(BREVIMO_PLUGIN_NAME, brevimo::addon::OpenAv)
