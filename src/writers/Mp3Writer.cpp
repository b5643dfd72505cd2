// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/Mp3Writer.h"

#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "sources/InputTypes.h"

namespace brevimo {

namespace {

// Frames per encoder call: keeps the worst-case output (1.25 x frames + 7200 bytes) within the
// output buffer whatever count the caller hands over.
constexpr int kFramesPerCall = 4608;

// The encoder library fills process-wide tables while it sets up an encoder; files converted
// side by side take turns there.
std::mutex g_lameSetUp;

// Clears the upper halves of the vector registers before the encoder runs. Wide vector code
// elsewhere in the process (library string and copy routines) can leave them marked in use,
// and the encoder's older-style SSE code and the maths library then pay a transition penalty
// on every instruction: measured at 6-10 % of the whole encode.
inline void ClearUpperVectorState() {
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace

CMp3Writer::~CMp3Writer() {
    Close();
}

bool CMp3Writer::Open(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return false;
    lame_global_flags* encoder = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lameSetUp);
        encoder = lame_init();
    }
    if (!encoder) {
        struct stat st {};
        const bool regular = ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode);
        std::fclose(file);
        if (regular) ::unlink(path.c_str());
        return false;
    }
    m_path = path;
    m_file = file;
    m_encoder = encoder;
    m_started = false;
    m_failed = false;
    m_audioStart = 0;
    m_wroteInfoFrame = false;
    m_channels = 1;
    return true;
}

void CMp3Writer::SetBitrate(int kbps) {
    if (m_encoder) lame_set_brate(m_encoder, std::clamp(kbps, 8, 320));
}

void CMp3Writer::SetInSampleRate(int hz) {
    if (m_encoder) lame_set_in_samplerate(m_encoder, hz);
}

void CMp3Writer::SetOutSampleRate(int hz) {
    if (m_encoder) lame_set_out_samplerate(m_encoder, hz);
}

void CMp3Writer::SetChannels(int channels) {
    m_channels = std::clamp(channels, 1, 2);
    if (m_encoder) lame_set_num_channels(m_encoder, m_channels);
}

void CMp3Writer::SetChannelMode(int mode) {
    // Dual channel and "same as the input" have no encoder setting of their own here.
    const MPEG_mode lameMode = mode == 1 ? JOINT_STEREO : mode == 3 ? MONO : STEREO;
    if (m_encoder) lame_set_mode(m_encoder, lameMode);
}

bool CMp3Writer::SetId3v1Block(const uint8_t* bytes) {
    m_id3v1Block.clear();
    if (!bytes || std::memcmp(bytes, "TAG", 3) != 0) return false;
    m_id3v1Block.assign(bytes, bytes + 128);
    return true;
}

bool CMp3Writer::SetId3v2Block(const uint8_t* bytes, size_t size) {
    m_id3v2Block.clear();
    if (!bytes || size < 10 || std::memcmp(bytes, "ID3", 3) != 0) return false;
    m_id3v2Block.assign(bytes, bytes + size);
    return true;
}

bool CMp3Writer::WriteBytes(const uint8_t* data, size_t size) {
    if (m_failed || !m_file) return false;
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size) m_failed = true;
    return !m_failed;
}

bool CMp3Writer::Start() {
    if (!m_encoder || m_started) return false;
    // The encoder puts a placeholder for the info frame first; Close fills it in.
    lame_set_bWriteVbrTag(m_encoder, m_infoFrame ? 1 : 0);
    lame_set_VBR(m_encoder, vbr_off);
    {
        std::lock_guard<std::mutex> lock(g_lameSetUp);
        if (lame_init_params(m_encoder) < 0) return false;
    }
    m_started = true;
    m_audioStart = static_cast<long>(m_id3v2Block.size());
    return m_id3v2Block.empty() || WriteBytes(m_id3v2Block.data(), m_id3v2Block.size());
}

void CMp3Writer::RewriteInfoFrame() {
    // The frame holds the frame and byte counts, the padding and the CRCs, known only now.
    const size_t size = lame_get_lametag_frame(m_encoder, m_outBuffer.data(), kOutBufferBytes);
    if (size == 0 || size > kOutBufferBytes || m_failed) return;
    if (std::fseek(m_file, m_audioStart, SEEK_SET) != 0) {
        m_failed = true;
        return;
    }
    m_wroteInfoFrame = WriteBytes(m_outBuffer.data(), size);
}

bool CMp3Writer::Write(const int16_t* left, const int16_t* right, int count) {
    if (!m_started || m_failed || count < 0 || (count > 0 && !left)) return false;
    if (m_channels == 1 || !right) right = left;
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, kFramesPerCall);
        ClearUpperVectorState();
        const int bytes = lame_encode_buffer(m_encoder, left + done, right + done, n,
                                             m_outBuffer.data(), kOutBufferBytes);
        if (bytes < 0) {
            m_failed = true;
            return false;
        }
        if (!WriteBytes(m_outBuffer.data(), static_cast<size_t>(bytes))) return false;
        done += n;
    }
    return true;
}

bool CMp3Writer::Close() {
    if (!m_file) return true;
    if (m_started && !m_failed) {
        const int bytes = lame_encode_flush(m_encoder, m_outBuffer.data(), kOutBufferBytes);
        if (bytes < 0)
            m_failed = true;
        else
            WriteBytes(m_outBuffer.data(), static_cast<size_t>(bytes));
    }
    if (!m_id3v1Block.empty()) WriteBytes(m_id3v1Block.data(), m_id3v1Block.size());
    if (m_started && m_infoFrame) RewriteInfoFrame();
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    m_id3v1Block.clear();
    m_id3v2Block.clear();
    if (m_encoder) lame_close(m_encoder);
    m_encoder = nullptr;
    m_started = false;
    return !m_failed;
}

int SnapMp3Bitrate(int kbps) {
    if (kbps >= kMp3Bitrates.back()) return kMp3Bitrates.back();
    if (kbps < kMp3Bitrates.front()) return kMp3Bitrates.front();
    // lower <= kbps < upper; the upper entry only when strictly nearer.
    const auto upper = std::upper_bound(kMp3Bitrates.begin(), kMp3Bitrates.end(), kbps);
    const int lower = *(upper - 1);
    return *upper - kbps < kbps - lower ? *upper : lower;
}

int LimitMp3Bitrate(int kbps, int outRate) {
    if (outRate <= 12000) return std::min(kbps, 64);
    if (outRate <= 24000) return std::min(kbps, 160);
    return std::max(kbps, 32);
}

Mp3EncoderParams SelectMp3Encoding(const Mp3Options& s, const Mp3SourceFacts& src) {
    Mp3EncoderParams p;
    p.inRate = src.sampleRate;
    if (s.AutoDestMP3EncodingParam) {
        p.channels = src.channels;
        if (src.sampleRate < 11025) {
            p.outRate = 11025;
            p.bitrate = 24 * p.channels;
        }
        return p;
    }

    int mode = s.MP3ChannelMode;
    if (mode == 4) {
        if (src.typeCode == kInputMp3)
            mode = src.channelMode;
        else
            mode = src.channels == 2 ? 1 : 3;
    }
    p.mode = mode;
    p.channels = src.channels == 2 && mode == 3 && src.monoType > 0 ? 1 : src.channels;
    const int outRate = s.MP3SampleRate != 0 ? s.MP3SampleRate : src.sampleRate;
    p.outRate = outRate;

    int requested = s.MP3BitRate;
    if (requested == 0) {
        if (src.typeCode == kInputMp3 || src.typeCode == kInputOgg)
            requested = src.bitrate;
        else if (src.sampleRate == 8000)
            requested = 16 * p.channels;
        else
            return p;
    }
    if (requested <= 0) return p;
    p.bitrate = LimitMp3Bitrate(SnapMp3Bitrate(requested), outRate);
    return p;
}

}  // namespace brevimo
