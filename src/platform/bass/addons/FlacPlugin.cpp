// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC, native and in Ogg, through libFLAC. 8-bit files are delivered as 8-bit, every other
// width as 16-bit, or above 16 bits in its own width when asked; the length is STREAMINFO's
// sample count.
#include <FLAC/stream_decoder.h>

#include <algorithm>

#include "platform/bass/addons/PluginSupport.h"

namespace brevimo::addon {

namespace {

// The speakers FLAC assigns to each channel count.
uint64_t DefaultMask(unsigned channels) {
    constexpr uint64_t kMasks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    // The table is indexed by channel count, so it holds nine entries for counts 0 to 8; any count
    // above eight gets no mask (0).
    return channels <= 8 ? kMasks[channels] : 0;
}

// Lets unique_ptr release the libFLAC decoder through libFLAC's own delete function instead of
// operator delete.
struct DecoderDeleter {
    void operator()(FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete(d); }
};

// Decodes on demand: Read asks libFLAC for one frame at a time, the Write callback appends that
// frame in the delivered width to m_pending, and Read copies from m_pending at m_pos. Open must
// succeed before Read or Seek are used.
class FlacDecoder : public PluginDecoder {
public:
    bool Open(const char* path, bool ogg, bool native, BrevimoPcmFormat& f) {
        m_decoder.reset(FLAC__stream_decoder_new());
        if (!m_decoder) return false;
        FLAC__stream_decoder_set_md5_checking(m_decoder.get(), false);
        // Both init calls pass this object as client data, which is how the static callbacks reach
        // its fields.
        const auto status = ogg ? FLAC__stream_decoder_init_ogg_file(m_decoder.get(), path, &Write,
                                                                     &Metadata, &Error, this)
                                : FLAC__stream_decoder_init_file(m_decoder.get(), path, &Write,
                                                                 &Metadata, &Error, this);
        if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) return false;
        // Metadata runs inside this call; only a STREAMINFO block sets m_haveInfo and the stream
        // fields, so a file without one is refused.
        if (!FLAC__stream_decoder_process_until_end_of_metadata(m_decoder.get()) || !m_haveInfo)
            return false;
        if (m_rate == 0 || m_channels == 0 || m_bits < 4 || m_bits > 32) return false;
        f.rate = m_rate;
        f.channels = m_channels;
        // A 24-bit file gives 16 when native is false and 24 when it is true; a 12-bit file gives
        // 16; an 8-bit file gives 8.
        f.bits = DeliveredBits(static_cast<int>(m_bits), native);
        f.sourceBits = m_bits;
        f.channelMask = DefaultMask(m_channels);
        m_sampleBytes = f.bits == 8 ? 1 : f.bits == 16 ? 2 : 4;
        // total_samples counts frames per channel, so 44100 samples of 16-bit stereo give 44100 *
        // 2 * 2 = 176400 bytes; a STREAMINFO count of 0 gives a length of 0.
        f.lengthBytes = m_totalSamples * m_channels * m_sampleBytes;
        FLAC__uint64 start = 0;
        // The position after the metadata is where the audio frames begin; Ogg files keep the
        // dataStart of -1 that DoOpen set.
        if (!ogg && FLAC__stream_decoder_get_decode_position(m_decoder.get(), &start))
            f.dataStart = static_cast<int64_t>(start);
        // Write reads m_outBits to choose the output width for each sample.
        m_outBits = static_cast<int>(f.bits);
        return true;
    }

    int64_t Read(uint8_t* out, uint32_t bytes) override {
        const size_t frameBytes = static_cast<size_t>(m_channels) * m_sampleBytes;
        // Only whole frames are delivered: for 16-bit stereo (4-byte frames), a request for 10
        // bytes fills 8.
        const size_t want = bytes - bytes % frameBytes;
        size_t filled = 0;
        while (filled < want) {
            if (m_pos < m_pending.size()) {
                const size_t n = std::min(want - filled, m_pending.size() - m_pos);
                std::memcpy(out + filled, m_pending.data() + m_pos, n);
                m_pos += n;
                filled += n;
                continue;
            }
            m_pending.clear();
            m_pos = 0;
            if (m_ended) break;
            // If Write aborted, it did so before appending anything, so m_pending is empty. The
            // call returns -1 only when it has delivered nothing; otherwise the loop ends with
            // what was filled.
            if (!FLAC__stream_decoder_process_single(m_decoder.get()) || m_failed) {
                m_ended = true;
                if (filled == 0 && m_pending.empty()) return -1;
                continue;
            }
            // Reaching the end of the stream still lets the loop deliver the frame just decoded.
            if (FLAC__stream_decoder_get_state(m_decoder.get()) ==
                FLAC__STREAM_DECODER_END_OF_STREAM)
                m_ended = true;
        }
        return static_cast<int64_t>(filled);
    }

    // libFLAC seeks to the sample (through the seek table or by bisection) and hands over the
    // frame that holds it from that sample on.
    bool Seek(uint64_t frame) override {
        // Frame 0 and frames at or past the end are refused; when STREAMINFO's count is 0, every
        // seek is refused.
        if (frame == 0 || frame >= m_totalSamples) return false;
        m_pending.clear();
        m_pos = 0;
        // The seek decodes the target frame through Write into m_pending, which is why it was
        // cleared first; m_failed catches a frame that Write rejected.
        if (FLAC__stream_decoder_seek_absolute(m_decoder.get(), frame) && !m_failed) return true;
        // A failed seek leaves the decoder unusable until it starts over.
        m_pending.clear();
        m_ended = false;
        m_failed = false;
        // Resetting and re-reading the metadata returns the decoder to the start of the stream. If
        // either step fails, the stream ends.
        if (!FLAC__stream_decoder_reset(m_decoder.get()) ||
            !FLAC__stream_decoder_process_until_end_of_metadata(m_decoder.get()))
            m_ended = true;
        return false;
    }

private:
    static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*,
                                                const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* client) {
        auto* self = static_cast<FlacDecoder*>(client);
        const unsigned n = frame->header.blocksize;
        const unsigned channels = frame->header.channels;
        const int bits = static_cast<int>(frame->header.bits_per_sample);
        // A frame whose layout differs from STREAMINFO would not match m_sampleBytes or the frame
        // size Read assumes.
        if (channels != self->m_channels || bits != static_cast<int>(self->m_bits)) {
            // A frame that does not fit the stream ends it.
            self->m_failed = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        const size_t at = self->m_pending.size();
        const size_t step = self->m_sampleBytes;
        // For example, a 4096-sample stereo frame delivered at 2 bytes per sample appends 16384
        // bytes.
        self->m_pending.resize(at + static_cast<size_t>(n) * channels * step);
        uint8_t* o = self->m_pending.data() + at;
        const auto outBits = static_cast<uint32_t>(self->m_outBits);
        for (unsigned i = 0; i < n; ++i)
            for (unsigned c = 0; c < channels; ++c, o += step)
                PutDelivered(o, buffer[c][i], bits, outBits);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client) {
        auto* self = static_cast<FlacDecoder*>(client);
        if (m->type != FLAC__METADATA_TYPE_STREAMINFO) return;
        self->m_haveInfo = true;
        self->m_rate = m->data.stream_info.sample_rate;
        self->m_channels = m->data.stream_info.channels;
        self->m_bits = m->data.stream_info.bits_per_sample;
        self->m_totalSamples = m->data.stream_info.total_samples;
    }

    // Lost sync and damaged frames are skipped by libFLAC itself; the stream goes on.
    static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> m_decoder;
    bool m_haveInfo = false;
    // These hold the STREAMINFO values and stay zero until Metadata runs.
    unsigned m_rate = 0, m_channels = 0, m_bits = 0;
    uint64_t m_totalSamples = 0;
    int m_outBits = 16;
    size_t m_sampleBytes = 2;
    std::vector<uint8_t> m_pending;
    // The read offset into m_pending; bytes before it have already been delivered.
    size_t m_pos = 0;
    bool m_ended = false;
    bool m_failed = false;
};

std::unique_ptr<PluginDecoder> OpenFlac(const char* path, bool wide, BrevimoPcmFormat& f) {
    // Forty bytes behind any ID3v2 block are used for the native and Ogg signature checks.
    const std::vector<uint8_t> head = ReadHeadAfterId3v2(path, 40);
    const bool native = IsNativeFlac(head);
    const bool ogg = IsOggFlac(head);
    if (!native && !ogg) return nullptr;
    auto d = std::make_unique<FlacDecoder>();
    if (!d->Open(path, ogg, wide, f)) return nullptr;
    return d;
}

}  // namespace

}  // namespace brevimo::addon

// Exports the entry table under the name "bassflac", with OpenFlac as its open function.
BREVIMO_DECODE_PLUGIN("bassflac", brevimo::addon::OpenFlac)
