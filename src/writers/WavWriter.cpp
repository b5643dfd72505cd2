// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/WavWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace brevimo {

namespace {

constexpr size_t kHeaderBytes = 44;
constexpr size_t kBufferBytes = 64 * 1024;  // a multiple of every block align

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// One sample as the file stores it: 16 bits little-endian, 8 bits as they are.
void PutSample(uint8_t* p, int16_t v) {
    Put16(p, static_cast<uint16_t>(v));
}
void PutSample(uint8_t* p, uint8_t v) {
    *p = v;
}

}  // namespace

CWavWriter::~CWavWriter() {
    Close();
}

bool CWavWriter::Open(const std::string& path, bool stereo, int bitsPerSample, int sampleRate) {
    if (m_fd >= 0 || (bitsPerSample != 8 && bitsPerSample != 16) || sampleRate <= 0) return false;
    const uint16_t channels = stereo ? 2 : 1;
    const uint64_t byteRate = uint64_t{channels} * bitsPerSample * uint64_t(sampleRate) / 8;
    if (byteRate > 0xFFFFFFFFull) return false;

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    m_fd = fd;
    m_failed = false;
    m_dataBytes = 0;
    m_buffered = 0;
    m_channels = channels;
    m_sampleRate = static_cast<uint32_t>(sampleRate);
    m_byteRate = static_cast<uint32_t>(byteRate);
    m_blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    m_bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    if (m_buffer.size() < kBufferBytes) m_buffer.resize(kBufferBytes);

    uint8_t* h = m_buffer.data();
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 0);  // sizes are filled in by Close
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, m_channels);
    Put32(h + 24, m_sampleRate);
    Put32(h + 28, m_byteRate);
    Put16(h + 32, m_blockAlign);
    Put16(h + 34, m_bitsPerSample);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, 0);
    m_buffered = kHeaderBytes;
    // Writing the header now makes a full disk or a bad target fail here, before any work.
    if (FlushBuffer()) return true;

    struct stat st {};
    const bool regular = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(m_fd);
    m_fd = -1;
    if (regular) ::unlink(path.c_str());
    return false;
}

bool CWavWriter::WriteAll(const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(m_fd, data, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

bool CWavWriter::WriteAt(uint64_t offset, uint32_t value) {
    uint8_t bytes[4];
    Put32(bytes, value);
    size_t done = 0;
    while (done < sizeof bytes) {
        const ssize_t n =
            ::pwrite(m_fd, bytes + done, sizeof bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CWavWriter::FlushBuffer() {
    if (m_failed) return false;
    if (!WriteAll(m_buffer.data(), m_buffered)) m_failed = true;
    m_buffered = 0;
    return !m_failed;
}

// Interleaves `count` frames into the buffer piece by piece; fill(dst, firstFrame, frames)
// writes the bytes of those frames.
template <class Fill>
bool CWavWriter::Append(int count, Fill fill) {
    const uint64_t bytes = uint64_t(count) * m_blockAlign;
    if (bytes > m_maxDataBytes - m_dataBytes) return false;
    const size_t frames = static_cast<size_t>(count);
    size_t done = 0;
    while (done < frames) {
        if (m_buffer.size() - m_buffered < m_blockAlign && !FlushBuffer()) return false;
        const size_t n = std::min(frames - done, (m_buffer.size() - m_buffered) / m_blockAlign);
        fill(m_buffer.data() + m_buffered, done, n);
        m_buffered += n * m_blockAlign;
        done += n;
    }
    m_dataBytes += bytes;
    return true;
}

template <class Sample>
bool CWavWriter::AppendFrames(const Sample* left, const Sample* right, int count) {
    constexpr size_t kBytes = sizeof(Sample);
    if (m_channels == 2)
        return Append(count, [&](uint8_t* dst, size_t first, size_t n) {
            for (size_t i = 0; i < n; ++i, dst += 2 * kBytes) {
                PutSample(dst, left[first + i]);
                PutSample(dst + kBytes, right[first + i]);
            }
        });
    return Append(count, [&](uint8_t* dst, size_t first, size_t n) {
        if constexpr (kBytes == 1 || std::endian::native == std::endian::little) {
            std::memcpy(dst, left + first, n * kBytes);
        } else {
            for (size_t i = 0; i < n; ++i) PutSample(dst + kBytes * i, left[first + i]);
        }
    });
}

bool CWavWriter::Write(const PcmBlock& block) {
    const int count = block.frames;
    if (m_fd < 0 || m_failed || BitsPerSample(block.Samples()) != m_bitsPerSample || count < 0)
        return false;
    if (count == 0) return true;
    return WithSamples<int16_t, uint8_t>(block, [&](const auto& planes, int, int) {
        const auto* left = planes[0];
        const auto* right = planes[1];
        if (!left || (m_channels == 2 && !right)) return false;
        return AppendFrames(left, right, count);
    });
}

bool CWavWriter::Close() {
    if (m_fd < 0) return true;
    bool ok = FlushBuffer();
    // RIFF size = file size - 8, data size = file size - 44.
    if (ok)
        ok = WriteAt(4, static_cast<uint32_t>(m_dataBytes + kHeaderBytes - 8)) &&
             WriteAt(40, static_cast<uint32_t>(m_dataBytes));
    if (::close(m_fd) != 0) ok = false;
    m_fd = -1;
    m_buffered = 0;
    return ok;
}

WavEncoding SelectWavEncoding(const WavOptions& s, const WavSourceFacts& src) {
    if (s.AutoDestWAVEncodingParam) return {src.sampleRate, src.channels, src.bitsPerSample, true};
    return {s.WAVSampleRate > 0 ? s.WAVSampleRate : src.sampleRate,
            s.WAVChannelNum > 0 ? s.WAVChannelNum : src.channels,
            s.WAVBitsPerSample > 0 ? s.WAVBitsPerSample : src.bitsPerSample, false};
}

}  // namespace brevimo
