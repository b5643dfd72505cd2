// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/AacWriter.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace brevimo {

// The width is checked before the file is created, so a refused width leaves no file behind.
bool CAacWriter::Open(const std::string& path, int sampleRate, int channels, int bitsPerSample) {
    Close();
    if (bitsPerSample != 8 && bitsPerSample != 16) return false;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return false;
    // When the encoder refuses the rate or channel count, the file this call created is closed and
    // unlinked.
    if (!m_input.Open(sampleRate, channels, faac::ADTS_STREAM)) {
        std::fclose(m_file);
        m_file = nullptr;
        ::unlink(path.c_str());
        return false;
    }
    m_failed = false;
    m_framesIn = 0;
    return true;
}

bool CAacWriter::Start() {
    return m_file && m_input.Start();
}

// A negative result or a short write sets m_failed, which stays set until Close. A zero-byte
// result is the encoder's delay and counts as success.
bool CAacWriter::EncodeBuffered() {
    const int n = m_input.Encode();
    if (n < 0 || (n > 0 && std::fwrite(m_input.Output(), 1, static_cast<size_t>(n), m_file) !=
                               static_cast<size_t>(n)))
        m_failed = true;
    return !m_failed;
}

bool CAacWriter::Write(const PcmBlock& block) {
    if (!m_file || !m_input.IsStarted() || m_failed) return false;
    // Frames are counted before filling, and a negative count adds zero. Close uses this count to
    // detect empty and short input.
    m_framesIn += static_cast<uint64_t>(std::max(block.frames, 0));
    return m_input.Fill(block, [this] { return EncodeBuffered(); });
}

bool CAacWriter::Close() {
    if (!m_file) {
        m_input.Close();
        return true;
    }
    // A started stream that never received a frame is reported as a failure.
    if (m_input.IsStarted() && !m_failed && m_framesIn == 0) m_failed = true;
    if (m_input.IsStarted() && !m_failed) {
        // For example, 500 frames in get 2048 - 500 = 1548 silent frames appended, making two full
        // encoder calls of 1024 frames each. For mono, the second plane is never read.
        constexpr uint64_t kShortest = 2 * 1024;
        if (m_framesIn < kShortest) {
            const std::vector<int16_t> silence(kShortest - m_framesIn, 0);
            m_input.Fill(silence.data(), silence.data(), static_cast<int>(silence.size()),
                         [this] { return EncodeBuffered(); });
        }
        // The rest of the samples first: with the encoder's one-frame delay this may give
        // nothing yet, so only the drain steps after it end on an empty result.
        if (m_input.BufferedSamples() > 0) EncodeBuffered();
        // Each empty Encode returns a frame still held in the encoder. The loop stops at the first
        // empty result or at an error.
        for (;;) {
            const int n = m_input.Encode();
            if (n <= 0) {
                if (n < 0) m_failed = true;
                break;
            }
            if (std::fwrite(m_input.Output(), 1, static_cast<size_t>(n), m_file) !=
                static_cast<size_t>(n)) {
                m_failed = true;
                break;
            }
        }
    }
    // A failed fclose also counts as a failure. m_failed is then cleared so the writer can be
    // opened again.
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    m_input.Close();
    const bool ok = !m_failed;
    m_failed = false;
    return ok;
}

}  // namespace brevimo
