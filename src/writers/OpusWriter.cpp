// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/OpusWriter.h"

#include <opus/opusenc.h>

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "writers/OggWriter.h"

namespace brevimo {

struct COpusWriter::State {
    OggOpusComments* comments = ope_comments_create();
    OggOpusEnc* encoder = nullptr;
    int channels = 0;
    bool drained = false;
    std::vector<float> interleaved;

    ~State() {
        if (encoder) ope_encoder_destroy(encoder);
        if (comments) ope_comments_destroy(comments);
    }
};

COpusWriter::COpusWriter() = default;

COpusWriter::~COpusWriter() {
    Close();
}

bool COpusWriter::Open(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return false;
    m_file = file;
    m_state = std::make_unique<State>();
    return m_state->comments != nullptr;
}

void COpusWriter::SetTags(const TagRecord& tags) {
    if (!m_state || m_state->encoder || !m_state->comments) return;
    for (const auto& [name, text] : VorbisComments(tags, CommentStream::kOpus))
        ope_comments_add(m_state->comments, name.c_str(), text.c_str());
}

namespace {

#if defined(__x86_64__)
__attribute__((target("avx"))) void CleanUpper() {
    _mm256_zeroupper();
}
#endif

int WritePage(void* user, const unsigned char* data, opus_int32 bytes) {
    const auto n = static_cast<size_t>(bytes);
    return std::fwrite(data, 1, n, static_cast<std::FILE*>(user)) == n ? 0 : 1;
}

// The file is closed by the writer, which checks that close itself.
int KeepOpen(void*) {
    return 0;
}

// Clears the upper halves of the AVX registers. libopus is plain SSE code that calls libm's
// AVX builds of cos, log and exp; with the upper halves left in use by code that ran before
// (in this process, not in a bare encoder program), every such switch stalls, which cost about
// 15 % of the encoding time.
void CleanVectorState() {
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) CleanUpper();
#endif
}

}  // namespace

bool COpusWriter::Start(const OpusEncoding& e, int serial) {
    if (!m_state || m_state->encoder || !m_state->comments) return false;
    if (e.channels < 1 || e.channels > kMaxOpusChannels || e.sampleRate <= 0) return false;
    State& s = *m_state;
    const OpusEncCallbacks callbacks = {WritePage, KeepOpen};
    int error = OPE_OK;
    s.encoder = ope_encoder_create_callbacks(&callbacks, m_file, s.comments, e.sampleRate,
                                             e.channels, e.channels > 2 ? 1 : 0, &error);
    if (!s.encoder || error != OPE_OK) return false;
    s.channels = e.channels;
    const int kbps = std::clamp(e.kbps, kMinOpusBitRate, kMaxOpusBitRate);
    const bool ok =
        ope_encoder_ctl(s.encoder, OPE_SET_SERIALNO(serial)) == OPE_OK &&
        ope_encoder_ctl(s.encoder, OPUS_SET_APPLICATION(e.application == 1
                                                            ? OPUS_APPLICATION_VOIP
                                                            : OPUS_APPLICATION_AUDIO)) == OPE_OK &&
        ope_encoder_ctl(s.encoder, OPUS_SET_BITRATE(kbps * 1000)) == OPE_OK &&
        ope_encoder_ctl(s.encoder, OPUS_SET_VBR(e.mode == 2 ? 0 : 1)) == OPE_OK &&
        ope_encoder_ctl(s.encoder, OPUS_SET_VBR_CONSTRAINT(e.mode == 1 ? 1 : 0)) == OPE_OK &&
        ope_encoder_ctl(s.encoder, OPUS_SET_COMPLEXITY(std::clamp(e.complexity, 0, 10))) == OPE_OK;
    return ok;
}

bool COpusWriter::Write(const PcmBlock& block) {
    if (!m_state || !m_state->encoder || m_state->drained || m_failed) return false;
    State& s = *m_state;
    const int channels = s.channels;
    if (block.Channels() != channels || !block.HasPlanes()) return false;
    if (block.frames <= 0) return true;
    const auto frames = static_cast<size_t>(block.frames);
    if (s.interleaved.size() < frames * static_cast<size_t>(channels))
        s.interleaved.resize(frames * static_cast<size_t>(channels));
    const int* order = VorbisOrderOfWav(channels);
    float* out = s.interleaved.data();
    const bool any = WithSamples<uint8_t, int16_t, int32_t, float>(block, [&](const auto& planes,
                                                                              int, int) {
        using T = std::remove_const_t<
            std::remove_pointer_t<typename std::remove_reference_t<decltype(planes)>::value_type>>;
        for (int c = 0; c < channels; ++c) {
            const T* in = planes[static_cast<size_t>(order[c])];
            float* o = out + c;
            for (size_t i = 0; i < frames; ++i, o += channels) {
                if constexpr (std::is_same_v<T, uint8_t>)
                    *o = static_cast<float>(in[i] - 128) * (1.0f / 128.0f);
                else if constexpr (std::is_same_v<T, int16_t>)
                    *o = static_cast<float>(in[i]) * (1.0f / 32768.0f);
                else if constexpr (std::is_same_v<T, float>)
                    *o = in[i];
                else
                    *o = static_cast<float>(in[i]) * (1.0f / 2147483648.0f);
            }
        }
        return true;
    });
    if (!any) {
        // 24-bit samples share the 32-bit plane type; their full scale is 2^23.
        if (block.Samples() != SampleFormat::kS24) return false;
        for (int c = 0; c < channels; ++c) {
            const int32_t* in = block.Plane<const int32_t>(order[c]);
            float* o = out + c;
            for (size_t i = 0; i < frames; ++i, o += channels)
                *o = static_cast<float>(in[i]) * (1.0f / 8388608.0f);
        }
    }
    CleanVectorState();
    if (ope_encoder_write_float(s.encoder, out, block.frames) != OPE_OK) m_failed = true;
    return !m_failed;
}

bool COpusWriter::Close() {
    bool ok = !m_failed;
    if (m_state && m_state->encoder && !m_state->drained) {
        // The drain writes the last pages; it is also what ends a cancelled file, so that what
        // is left is a whole stream until the caller removes it.
        if (ope_encoder_drain(m_state->encoder) != OPE_OK) ok = false;
        m_state->drained = true;
    }
    if (m_state && !m_state->encoder) ok = false;
    m_state.reset();
    if (m_file) {
        if (std::fclose(m_file) != 0) ok = false;
        m_file = nullptr;
    }
    m_failed = false;
    return ok;
}

OpusEncoding SelectOpusEncoding(const OpusOptions& s, int sourceRate, int sourceChannels) {
    OpusEncoding e;
    e.sampleRate = sourceRate;
    e.mode = s.OpusMode;
    e.application = s.OpusApplication;
    e.complexity = s.OpusComplexity;
    if (s.AutoDestOpusEncodingParam) {
        e.channels = sourceChannels;
        e.kbps = std::min(64 * e.channels, kMaxOpusBitRate);
    } else {
        e.channels = s.OpusChannels > 0 ? s.OpusChannels : sourceChannels;
        e.kbps = s.OpusBitRate;
    }
    return e;
}

const int* VorbisOrderOfWav(int channels) {
    // WAV: FL FR FC LFE BL BR (SL SR, BC); Vorbis: FL FC FR, surrounds, LFE last.
    static constexpr int kOrders[kMaxOpusChannels][kMaxOpusChannels] = {
        {0},
        {0, 1},
        {0, 2, 1},
        {0, 1, 2, 3},
        {0, 2, 1, 3, 4},
        {0, 2, 1, 4, 5, 3},
        {0, 2, 1, 5, 6, 4, 3},
        {0, 2, 1, 6, 7, 4, 5, 3},
    };
    return kOrders[std::clamp(channels, 1, kMaxOpusChannels) - 1];
}

}  // namespace brevimo
