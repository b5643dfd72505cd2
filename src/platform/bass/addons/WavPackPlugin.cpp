// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WavPack (integer and float, with its correction file when one lies beside it) through
// libwavpack. 8-bit files are delivered as 8-bit, every other width as 16-bit, or above 16 bits
// in its own width when asked.
#include <wavpack/wavpack.h>

#include <algorithm>
#include <cmath>

#include "platform/bass/addons/PluginSupport.h"

namespace brevimo::addon {

namespace {

// Decodes WavPack files for the plug-in host through libwavpack. OpenWavPack first checks the
// file's opening bytes against the WavPack block signature. WavPackDecoder::Open then opens the
// file with the OPEN_WVC and OPEN_NORMALIZE flags, rejects unusable layouts, picks the delivered
// sample width and fills in the format record. Read unpacks whole frames into int32 values. It
// either hands them out unchanged (widths above 16 bits) or converts them to unsigned 8-bit or
// signed 16-bit. ContextCloser lets the owning unique_ptr close the libwavpack context.
struct ContextCloser {
    void operator()(WavpackContext* c) const { WavpackCloseFile(c); }
};

class WavPackDecoder : public PluginDecoder {
public:
    bool Open(const char* path, bool native, BrevimoPcmFormat& f) {
        char error[128] = {};
        m_context.reset(WavpackOpenFileInput(path, error, OPEN_WVC | OPEN_NORMALIZE, 0));
        if (!m_context) return false;
        WavpackContext* c = m_context.get();
        m_channels = WavpackGetNumChannels(c);
        const uint32_t rate = WavpackGetSampleRate(c);
        m_bytes = WavpackGetBytesPerSample(c);
        m_float = (WavpackGetMode(c) & MODE_FLOAT) != 0;
        // A failed check leaves the context open; the unique_ptr closes it when the decoder is
        // dropped.
        if (m_channels < 1 || m_channels > 64 || rate == 0 || m_bytes < 1 || m_bytes > 4)
            return false;
        // The default width keeps 8-bit integer sources at 8 bits and sends everything else to 16
        // bits, so a 24-bit integer file goes through the shift in Read.
        m_outBits = (!m_float && m_bytes == 1) ? 8 : 16;
        // Only with native set and a float or wider-than-16-bit source: float gives 32, 3-byte
        // integers 24 and 4-byte integers 32, each in a 4-byte slot by SampleBytes.
        if (native && (m_float || m_bytes > 2)) {
            // Samples arrive in the low bits of an int32, `m_bytes` wide; float as its bits.
            m_outBits = m_float ? 32 : m_bytes == 3 ? 24 : 32;
            f.isFloat = m_float;
        }
        f.rate = rate;
        f.channels = static_cast<uint32_t>(m_channels);
        f.bits = static_cast<uint32_t>(m_outBits);
        f.sourceBits = static_cast<uint32_t>(WavpackGetBitsPerSample(c));
        f.channelMask = static_cast<uint32_t>(WavpackGetChannelMask(c));
        const int64_t samples = WavpackGetNumSamples64(c);
        if (samples > 0)
            f.lengthBytes = static_cast<uint64_t>(samples) * m_channels * SampleBytes();
        return true;
    }

    int64_t Read(uint8_t* out, uint32_t bytes) override {
        const uint32_t frameBytes = static_cast<uint32_t>(m_channels) * SampleBytes();
        // Only whole frames are produced: 10 bytes of 16-bit stereo (4 bytes a frame) give 2
        // frames and 8 bytes, and fewer bytes than one frame return 0.
        const uint32_t frames = bytes / frameBytes;
        if (frames == 0) return 0;
        if (m_outBits > 16) {
            // Already the delivered form: 4 bytes a sample, integers sign-extended.
            const uint32_t got =
                WavpackUnpackSamples(m_context.get(), reinterpret_cast<int32_t*>(out), frames);
            return static_cast<int64_t>(static_cast<size_t>(got) * frameBytes);
        }
        m_scratch.resize(static_cast<size_t>(frames) * m_channels);
        const uint32_t got = WavpackUnpackSamples(m_context.get(), m_scratch.data(), frames);
        const size_t n = static_cast<size_t>(got) * m_channels;
        const int shift = m_bytes * 8 - 16;
        for (size_t i = 0; i < n; ++i) {
            const int32_t v = m_scratch[i];
            if (m_outBits == 8) {
                // Signed 8-bit values become unsigned: -128 maps to 0 and 127 to 255.
                out[i] = static_cast<uint8_t>(v + 128);
                continue;
            }
            int16_t s;
            if (m_float) {
                float x;
                std::memcpy(&x, &v, 4);
                // Clamping to plus or minus 2 before scaling keeps lrintf in range; 1.0 gives
                // 32768, which the outer clamp turns into 32767, and NaN or infinity becomes
                // silence.
                s = std::isfinite(x)
                        ? static_cast<int16_t>(std::clamp(
                              std::lrintf(std::clamp(x, -2.0f, 2.0f) * 32768.0f), -32768L, 32767L))
                        : 0;
            } else {
                // Keeps the top 16 bits: the 24-bit sample 0x7FFFFF shifted by 8 gives 0x7FFF.
                s = static_cast<int16_t>(shift >= 0 ? v >> shift : v * (1 << -shift));
            }
            std::memcpy(out + i * 2, &s, 2);
        }
        return static_cast<int64_t>(static_cast<size_t>(got) * frameBytes);
    }

private:
    uint32_t SampleBytes() const { return m_outBits == 8 ? 1 : m_outBits == 16 ? 2 : 4; }

    std::unique_ptr<WavpackContext, ContextCloser> m_context;
    int m_channels = 0;
    int m_bytes = 2;
    bool m_float = false;
    int m_outBits = 16;
    std::vector<int32_t> m_scratch;
};

std::unique_ptr<PluginDecoder> OpenWavPack(const char* path, bool native, BrevimoPcmFormat& f) {
    // Ten bytes cover the signature, block size and version that IsWavPack reads; a file it does
    // not claim never reaches libwavpack.
    if (!IsWavPack(ReadBytes(path, 0, 10))) return nullptr;
    auto d = std::make_unique<WavPackDecoder>();
    if (!d->Open(path, native, f)) return nullptr;
    return d;
}

}  // namespace

}  // namespace brevimo::addon

BREVIMO_DECODE_PLUGIN("basswv", brevimo::addon::OpenWavPack)
