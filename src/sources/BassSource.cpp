// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/BassSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/PathUtils.h"
#include "base/Text.h"
#include "platform/bass/Bass.h"
#include "sources/InputTypes.h"
#include "sources/SourceFactory.h"

namespace brevimo {

namespace b = brevimo::bass;

namespace {

constexpr b::DWORD kDecodeOnly = b::BASS_STREAM_DECODE;
constexpr b::DWORD kMusicFlags = b::BASS_MUSIC_DECODE | b::BASS_MUSIC_PRESCAN | b::BASS_MUSIC_RAMP;
constexpr b::QWORD kNotKnown = ~b::QWORD{0};

// The first `planeCount` of `channels` interleaved channels into planes. Stereo, by far the
// common case, gets its own loop the compiler can keep tight.
template <class T>
void Deinterleave(const T* in, int channels, int frames, const PcmBlock& block, int planeCount) {
    const size_t n = static_cast<size_t>(frames);
    T* l = block.Plane<T>(0);
    if (channels == 2 && planeCount == 2) {
        T* r = block.Plane<T>(1);
        for (size_t i = 0; i < n; ++i) {
            l[i] = in[2 * i];
            r[i] = in[2 * i + 1];
        }
        return;
    }
    const size_t step = static_cast<size_t>(channels);
    for (int c = 0; c < planeCount; ++c) {
        T* p = block.Plane<T>(c);
        for (size_t i = 0; i < n; ++i) p[i] = in[i * step + static_cast<size_t>(c)];
    }
}

// The sample format a channel of the decode layer delivers.
SampleFormat DeliveredSamples(const b::BASS_CHANNELINFO& info) {
    if (info.flags & b::BASS_SAMPLE_FLOAT) return SampleFormat::kF32;
    if (info.flags & b::BASS_SAMPLE_8BITS) return SampleFormat::kU8;
    return info.bits == 24   ? SampleFormat::kS24
           : info.bits == 32 ? SampleFormat::kS32
                             : SampleFormat::kS16;
}

}  // namespace

CBassSource::~CBassSource() {
    Close();
}

void CBassSource::Close() {
    if (m_channel) {
        if (m_kind == kMusic)
            b::BASS_MusicFree(m_channel);
        else
            b::BASS_StreamFree(m_channel);
    }
    m_channel = 0;
    m_kind = kStream;
    std::vector<uint8_t>().swap(m_pcmBuffer);
    m_pcmBufferSize = 0;
    std::vector<uint8_t>().swap(m_id3v1Copy);
    std::vector<uint8_t>().swap(m_id3v2Copy);
    m_id3v2Size = 0;
    m_id3v1Fetched = m_id3v2Fetched = false;
    // The stream facts stay until the next Open.
}

int CBassSource::Open(const std::string& path, int renderRate) {
    if (m_channel) Close();
    ResetFacts();
    m_kind = kStream;
    m_path = path;

    std::string ext;
    if (auto dot = path.rfind('.'); dot != std::string::npos) ext = ToLowerAscii(path.substr(dot));
    // The kind follows what the file holds, not only its name: a MIDI file called .wav is MIDI,
    // a FLAC stream called .mid or .mp3 is neither.
    const int code = GetInputTypeCode(path);
    if (code == kInputMp3 && ext != ".mp2" && ext != ".mp1") m_kind = kMp3Stream;
    if (code == kInputMidi) m_kind = kMidiStream;

    const b::DWORD rate = renderRate > 0 ? static_cast<b::DWORD>(renderRate) : 0;
    // The file's own width only when asked: the layer's default is the 8/16-bit delivery.
    const b::DWORD streamFlags =
        kDecodeOnly | (m_delivery.nativeWidth ? b::BASS_STREAM_NATIVE : b::DWORD{0});
    if (m_kind == kMidiStream) {
        m_channel = b::BASS_MIDI_StreamCreateFile(0, path.c_str(), 0, 0, kDecodeOnly, rate);
    } else if (code == kInputModule) {
        // A module's sample data may look like any stream; its name says module, so the module
        // loader has the first word and the stream formats only what it refuses.
        m_channel = b::BASS_MusicLoad(0, path.c_str(), 0, 0, kMusicFlags, rate);
        if (m_channel)
            m_kind = kMusic;
        else
            m_channel = b::BASS_StreamCreateFile(0, path.c_str(), 0, 0, streamFlags);
    } else {
        m_channel = b::BASS_StreamCreateFile(0, path.c_str(), 0, 0, streamFlags);
        if (!m_channel) {
            m_channel = b::BASS_MusicLoad(0, path.c_str(), 0, 0, kMusicFlags, rate);
            if (m_channel) m_kind = kMusic;
        }
    }
    if (!m_channel) {
        m_kind = kStream;
        return 0;
    }

    // A length the decoder cannot tell counts as none, not as 2^64 bytes.
    const b::QWORD length = b::BASS_ChannelGetLength(m_channel, b::BASS_POS_BYTE);
    m_length = length == kNotKnown ? 0 : length;
    const double seconds = m_length ? b::BASS_ChannelBytes2Seconds(m_channel, m_length) : 0.0;
    if (m_length) m_durationSeconds = static_cast<int>(seconds);

    b::BASS_CHANNELINFO info{};
    if (!b::BASS_ChannelGetInfo(m_channel, &info) || info.freq == 0 || info.chans == 0) {
        Close();
        return 0;
    }
    m_sampleRate = static_cast<int>(info.freq);
    m_channels = static_cast<int>(info.chans);
    m_outputChannels = m_channels < 2 ? 1 : 2;
    m_bitsPerSample = (info.flags & b::BASS_SAMPLE_8BITS) ? 8 : 16;
    m_bytesPerSample = m_bitsPerSample / 8;
    const SampleFormat delivered = DeliveredSamples(info);
    SetDeliveredFormat(m_channels, delivered, info.chanmask);
    // A wide delivery nobody asked for (or too many channels for a block) is no delivery.
    if (delivered != BlockFormat().sampleFormat) {
        Close();
        return 0;
    }

    if (m_kind == kMp3Stream) ReadChannelMode(path);

    const b::QWORD fileSize = b::BASS_StreamGetFilePosition(m_channel, b::BASS_FILEPOS_END);
    if (seconds > 0 && fileSize != kNotKnown) {
        m_bitrateKbps = static_cast<int>(static_cast<double>(fileSize) / (seconds * 125) + 0.5);
    } else {
        m_bitrateKbps = static_cast<int>(static_cast<uint32_t>(m_bitsPerSample) *
                                         static_cast<uint32_t>(m_sampleRate) *
                                         static_cast<uint32_t>(m_channels) / 1000u);
    }

    // Room for a chunk of the planes delivered; the layer's frames carry every channel, so a
    // file of more channels than that gives fewer frames a call.
    const PcmFormat block = BlockFormat();
    m_pcmBufferSize = static_cast<uint32_t>(BytesPerSample(block.sampleFormat) * block.channels *
                                            CAudioSource::kChunkFrames);
    m_pcmBuffer.assign(m_pcmBufferSize, 0);
    return 1;
}

void CBassSource::ReadChannelMode(const std::string& path) {
    const b::QWORD start = b::BASS_StreamGetFilePosition(m_channel, b::BASS_FILEPOS_START);
    if (start == kNotKnown) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    uint8_t h[4];
    const ssize_t got = ::pread(fd, h, sizeof h, static_cast<off_t>(start));
    ::close(fd);
    if (got != 4) return;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return;  // frame sync
    if (((h[1] >> 3) & 3) == 1) return;                 // reserved version
    if (((h[1] >> 1) & 3) == 0) return;                 // reserved layer
    const int bitrateIndex = h[2] >> 4;
    if (bitrateIndex < 1 || bitrateIndex > 14) return;  // free format or invalid
    m_channelMode = h[3] >> 6;
}

int CBassSource::ReadChunk(PcmBlock& block) {
    void* left = block.planes[0];
    if (!m_channel || !left || !block.HasPlanes()) return 0;
    const int sampleBytes = BytesPerSample(block.Samples());
    const bool mono = m_channels < 2;
    void* target = mono ? left : m_pcmBuffer.data();
    const b::DWORD got = b::BASS_ChannelGetData(m_channel, target, m_pcmBufferSize);
    if (got == ~b::DWORD{0}) return 0;
    const uint32_t bytes = std::min<uint32_t>(got, m_pcmBufferSize);
    if (mono) return static_cast<int>(bytes / static_cast<uint32_t>(sampleBytes));

    const int samples = static_cast<int>(bytes / static_cast<uint32_t>(sampleBytes));
    const int frames = samples / m_channels;
    const int planes = std::min(block.Channels(), m_channels);
    if (sampleBytes == 4)
        Deinterleave(reinterpret_cast<const uint32_t*>(m_pcmBuffer.data()), m_channels, frames,
                     block, planes);
    else if (sampleBytes == 2)
        Deinterleave(reinterpret_cast<const int16_t*>(m_pcmBuffer.data()), m_channels, frames,
                     block, planes);
    else
        Deinterleave(m_pcmBuffer.data(), m_channels, frames, block, planes);
    return frames;
}

bool CBassSource::SeekFrame(uint64_t frame) {
    if (!m_channel || m_channels < 1) return false;
    const auto frameBytes = static_cast<uint64_t>(m_channels) *
                            static_cast<uint64_t>(BytesPerSample(BlockFormat().sampleFormat));
    if (!b::BASS_ChannelSetPosition(m_channel, frame * frameBytes, b::BASS_POS_BYTE)) return false;
    m_position = frame * frameBytes;
    return true;
}

bool CBassSource::HoldsSampleBytes() {
    return FileHoldsSampleBytes(m_path);
}

uint64_t CBassSource::GetPosition() {
    if (m_channel) {
        const b::QWORD pos = b::BASS_ChannelGetPosition(m_channel, b::BASS_POS_BYTE);
        if (pos != kNotKnown) m_position = pos;
    }
    return m_position;
}

const uint8_t* CBassSource::GetId3v1Tag() {
    if (m_kind != kMp3Stream || !m_channel) return nullptr;
    if (!m_id3v1Fetched) {
        m_id3v1Fetched = true;
        if (const char* tag = b::BASS_ChannelGetTags(m_channel, b::BASS_TAG_ID3))
            m_id3v1Copy.assign(tag, tag + 128);
    }
    return m_id3v1Copy.empty() ? nullptr : m_id3v1Copy.data();
}

const uint8_t* CBassSource::GetId3v2Tag(int* size) {
    if (m_kind == kMp3Stream && m_channel && !m_id3v2Fetched) {
        m_id3v2Fetched = true;
        if (const char* tag = b::BASS_ChannelGetTags(m_channel, b::BASS_TAG_ID3V2)) {
            const auto* h = reinterpret_cast<const uint8_t*>(tag);
            // The header's synchsafe size plus the header; a footer is not counted.
            const int total =
                ((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F)) +
                10;
            m_id3v2Copy.assign(h, h + total);
            m_id3v2Size = total;
        }
    }
    if (size) *size = m_id3v2Copy.empty() ? 0 : m_id3v2Size;
    return m_id3v2Copy.empty() ? nullptr : m_id3v2Copy.data();
}

bool CBassSource::GetTags(TagRecord& tags) {
    if (!m_channel) return false;
    TagRecord read;
    if (!b::TAGS_Read(m_channel, read)) return false;
    // An MP3's texts are taken as they are; every other format's must all be UTF-8.
    if (m_kind != kMp3Stream)
        for (std::string TagRecord::*text : kTagRecordTexts)
            if (!IsValidUtf8(read.*text)) return false;
    tags = std::move(read);
    return true;
}

}  // namespace brevimo
