// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/WavWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace brevimo {

namespace {

// 12 bytes of RIFF header, 8 + 16 for the PCM fmt chunk and 8 for the data chunk header; the
// extensible fmt body is 40 bytes, which is 24 more.
constexpr size_t kHeaderBytes = 44;
constexpr size_t kExtensibleHeaderBytes = 68;
// The same buffer first holds the header built by Open, so it must stay at least
// kExtensibleHeaderBytes long.
constexpr size_t kBufferBytes = 64 * 1024;

// Little-endian, low byte first; Put32 writes the low half first, so 0x12345678 becomes 78 56 34
// 12.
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
    // The cast keeps the two's-complement bits, so -1 is stored as FF FF.
    Put16(p, static_cast<uint16_t>(v));
}
void PutSample(uint8_t* p, uint8_t v) {
    *p = v;
}

// Bytes of one sample in the file: 24-bit samples take three.
int FileBytes(SampleFormat f) {
    // 24-bit samples live in 32-bit planes in memory but take three bytes in the file, so a stereo
    // 24-bit frame is 6 bytes.
    return f == SampleFormat::kS24 ? 3 : BytesPerSample(f);
}

// The tail of the KSDATAFORMAT_SUBTYPE GUIDs after their first two bytes (the format tag).
constexpr uint8_t kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// One sample of a wide or many-channel block, little-endian.
void PutAny(uint8_t* p, const void* plane, SampleFormat f, size_t i) {
    // The sample is picked by index i from a plane of the block's own type; 24-bit samples keep
    // their low three bytes, so -1 becomes FF FF FF, and 32-bit integer and float samples have
    // their bits copied unchanged, only put in little-endian order.
    switch (f) {
        case SampleFormat::kU8:
            *p = static_cast<const uint8_t*>(plane)[i];
            return;
        case SampleFormat::kS16:
            Put16(p, static_cast<uint16_t>(static_cast<const int16_t*>(plane)[i]));
            return;
        case SampleFormat::kS24: {
            const auto v = static_cast<uint32_t>(static_cast<const int32_t*>(plane)[i]);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            return;
        }
        case SampleFormat::kS32:
        case SampleFormat::kF32: {
            uint32_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(plane) + 4 * i, 4);
            Put32(p, v);
            return;
        }
    }
}

}  // namespace

// Closing here still fills in the sizes when the owner never calls Close, but the result is lost.
CWavWriter::~CWavWriter() {
    Close();
}

// Only 8 and 16 bits are accepted here; mask 0 makes the general Open fall back to the default
// layout.
bool CWavWriter::Open(const std::string& path, bool stereo, int bitsPerSample, int sampleRate) {
    if (bitsPerSample != 8 && bitsPerSample != 16) return false;
    PcmFormat format;
    format.sampleRate = sampleRate;
    format.channels = stereo ? 2 : 1;
    format.sampleFormat = bitsPerSample == 8 ? SampleFormat::kU8 : SampleFormat::kS16;
    return Open(path, format, 0);
}

bool CWavWriter::Open(const std::string& path, const PcmFormat& format, uint64_t channelMask) {
    // A writer with an open file refuses a second Open rather than dropping the first.
    if (m_fd >= 0 || format.sampleRate <= 0 || format.channels < 1 ||
        format.channels > PcmBlock::kMaxChannels)
        return false;
    const auto channels = static_cast<uint16_t>(format.channels);
    const int bits = BitsPerSample(format.sampleFormat);
    const int sampleBytes = FileBytes(format.sampleFormat);
    // 8/16-bit mono and stereo keep the plain PCM header every reader knows.
    const bool extensible = channels > 2 || bits > 16;
    // Computed in 64 bits because the header field is 32 bits: 8 channels of 4 bytes at 192000 Hz
    // give 6144000 and pass, while rates near 2^31 with many channels would not.
    const uint64_t byteRate = uint64_t{channels} * sampleBytes * uint64_t(format.sampleRate);
    if (byteRate > 0xFFFFFFFFull) return false;

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    m_fd = fd;
    m_failed = false;
    m_dataBytes = 0;
    m_buffered = 0;
    m_channels = channels;
    m_sampleRate = static_cast<uint32_t>(format.sampleRate);
    m_byteRate = static_cast<uint32_t>(byteRate);
    m_blockAlign = static_cast<uint16_t>(channels * sampleBytes);
    m_bitsPerSample = static_cast<uint16_t>(bits);
    m_samples = format.sampleFormat;
    m_headerBytes = extensible ? kExtensibleHeaderBytes : kHeaderBytes;
    // The RIFF size becomes data + 60 with the 68-byte header, so the data limit shrinks by 24
    // more bytes; a smaller limit given to the constructor is kept.
    if (extensible) m_maxDataBytes = std::min<uint64_t>(m_maxDataBytes, 0xFFFFFFFFull - 60);
    // The buffer only ever grows, so it is reused across files.
    if (m_buffer.size() < kBufferBytes) m_buffer.resize(kBufferBytes);

    uint8_t* h = m_buffer.data();
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 0);  // sizes are filled in by Close
    std::memcpy(h + 8, "WAVEfmt ", 8);
    // The fmt chunk body is 40 bytes in the extensible form and 16 in the plain one.
    Put32(h + 16, extensible ? 40 : 16);
    Put16(h + 20, extensible ? 0xFFFE : 1);
    Put16(h + 22, m_channels);
    Put32(h + 24, m_sampleRate);
    Put32(h + 28, m_byteRate);
    Put16(h + 32, m_blockAlign);
    // The container width comes from the file's bytes per sample, for example 24 for S24, while
    // the valid bits written at 38 come from BitsPerSample.
    Put16(h + 34, static_cast<uint16_t>(sampleBytes * 8));
    uint8_t* data = h + 36;
    if (extensible) {
        uint64_t mask = channelMask;
        // A mask whose bit count differs from the channel count, including 0, is replaced by the
        // default one for that count.
        if (std::popcount(mask) != channels) mask = DefaultChannelMask(channels);
        Put16(h + 36, 22);
        Put16(h + 38, m_bitsPerSample);  // valid bits
        Put32(h + 40, static_cast<uint32_t>(mask));
        // The first two bytes of the subformat GUID are the format tag: 3 for IEEE float, 1 for
        // integer PCM; the common tail follows.
        Put16(h + 44, format.sampleFormat == SampleFormat::kF32 ? 3 : 1);
        std::memcpy(h + 46, kSubtypeTail, sizeof kSubtypeTail);
        // In the extensible form the data chunk follows the 24 extra fmt bytes, at 60 instead of
        // 36.
        data = h + 60;
    }
    std::memcpy(data, "data", 4);
    Put32(data + 4, 0);
    // Counting the header as buffered lets FlushBuffer write it like sample data.
    m_buffered = m_headerBytes;
    // Writing the header now makes a full disk or a bad target fail here, before any work.
    if (FlushBuffer()) return true;

    // Only a regular file is unlinked, so an Open aimed at a device or pipe does not remove that
    // path.
    struct stat st {};
    const bool regular = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(m_fd);
    m_fd = -1;
    if (regular) ::unlink(path.c_str());
    return false;
}

// Loops over short writes and retries EINTR; a write of 0 bytes counts as failure so the loop
// cannot spin.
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

// pwrite leaves the file offset alone, so the size fields can be patched without seeking back and
// forth.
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

// m_failed sticks, so after one failed write every later flush and Write fails; the buffer is
// emptied either way.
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
    // The limit is checked before any byte is buffered, so a block that does not fit writes
    // nothing; the subtraction cannot wrap because m_dataBytes never passes m_maxDataBytes.
    const uint64_t bytes = uint64_t(count) * m_blockAlign;
    if (bytes > m_maxDataBytes - m_dataBytes) return false;
    const size_t frames = static_cast<size_t>(count);
    size_t done = 0;
    while (done < frames) {
        // A flush happens only when less than one whole frame fits, so a frame is never split
        // between two flushes.
        if (m_buffer.size() - m_buffered < m_blockAlign && !FlushBuffer()) return false;
        // With 6-byte frames, 65536 bytes take 10922 frames and leave 4 bytes unused until the
        // next flush.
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
    // Stereo is interleaved one frame at a time; for mono the plane already has the file's layout
    // when samples are one byte or the host is little-endian, so it is copied in one piece.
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

// Every plane up to the file's channel count must exist; frames are written one after another with
// channels in plane order, for example 9 bytes per frame for 3 channels of S24.
bool CWavWriter::AppendPlanes(const PcmBlock& block) {
    for (int c = 0; c < m_channels; ++c)
        if (!block.planes[static_cast<size_t>(c)]) return false;
    const size_t step = static_cast<size_t>(FileBytes(m_samples));
    return Append(block.frames, [&](uint8_t* dst, size_t first, size_t n) {
        for (size_t i = first; i < first + n; ++i)
            for (int c = 0; c < m_channels; ++c, dst += step)
                PutAny(dst, block.planes[static_cast<size_t>(c)], m_samples, i);
    });
}

// The block's sample format must equal the file's, as nothing is converted here; a block of 0
// frames succeeds without touching the file.
bool CWavWriter::Write(const PcmBlock& block) {
    const int count = block.frames;
    if (m_fd < 0 || m_failed || block.Samples() != m_samples || count < 0) return false;
    if (count == 0) return true;
    // Many channels or wide samples take the general path, which also needs the block's channel
    // count to match exactly.
    if (m_channels > 2 || m_bitsPerSample > 16) {
        if (block.Channels() != m_channels) return false;
        return AppendPlanes(block);
    }
    return WithSamples<int16_t, uint8_t>(block, [&](const auto& planes, int, int) {
        const auto* left = planes[0];
        const auto* right = planes[1];
        // A mono file needs only the left plane; a stereo file fails without the right one.
        if (!left || (m_channels == 2 && !right)) return false;
        return AppendFrames(left, right, count);
    });
}

bool CWavWriter::Close() {
    // An already closed writer reports success, which makes a second Close harmless.
    if (m_fd < 0) return true;
    // The sizes are patched only after the last samples are flushed: with the 44-byte header and
    // 1000 data bytes the RIFF size is 1036 and the data size at offset 40 is 1000.
    bool ok = FlushBuffer();
    // RIFF size = file size - 8, data size = file size - 44.
    if (ok)
        ok = WriteAt(4, static_cast<uint32_t>(m_dataBytes + m_headerBytes - 8)) &&
             WriteAt(m_headerBytes - 4, static_cast<uint32_t>(m_dataBytes));
    // The descriptor is closed even when patching failed, and a failed close also fails the
    // result.
    if (::close(m_fd) != 0) ok = false;
    m_fd = -1;
    m_buffered = 0;
    return ok;
}

// In Auto the source's values pass unchanged with asSource set; otherwise each stored value of 0
// or less falls back to the source's.
WavEncoding SelectWavEncoding(const WavOptions& s, const WavSourceFacts& src) {
    if (s.AutoDestWAVEncodingParam)
        return {src.sampleRate, src.channels, src.bitsPerSample, true, src.floatSamples};
    // Float survives only when the width follows the source: a stored 16 with a float source gives
    // 16-bit integer samples.
    const bool sourceWidth = s.WAVBitsPerSample <= 0;
    return {s.WAVSampleRate > 0 ? s.WAVSampleRate : src.sampleRate,
            s.WAVChannelNum > 0 ? s.WAVChannelNum : src.channels,
            sourceWidth ? src.bitsPerSample : s.WAVBitsPerSample, false,
            sourceWidth && src.floatSamples};
}

}  // namespace brevimo
