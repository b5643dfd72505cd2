// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/AmrReader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/amr/AmrDecoder.h"
#include "sources/ReaderFile.h"

namespace brevimo {

namespace {

constexpr std::string_view kNbMagic = "#!AMR\n";
constexpr std::string_view kWbMagic = "#!AMR-WB\n";
constexpr int kFramesPerSecond = 50;  // 20 ms frames in both bands

int FrameType(uint8_t header) {
    return (header >> 3) & 0x0F;
}

// Bytes of the frame whose header byte is `header`, header included; 0 for a reserved type.
size_t FrameBytes(bool wide, uint8_t header) {
    const int payload = amr::FramePayloadBytes(wide, FrameType(header));
    return payload < 0 ? 0 : static_cast<size_t>(payload) + 1;
}

struct FrameCount {
    uint64_t frames = 0;
    uint64_t bytes = 0;  // of those frames, headers included
};

// Walks the frames from the current offset to the end of the file, or to the first frame that is
// cut short or of a reserved type, in a buffer of fixed size whatever the file's.
FrameCount CountFrames(FILE* f, bool wide) {
    FrameCount count;
    std::vector<uint8_t> buffer(size_t{1} << 16);
    size_t have = 0, at = 0;
    bool ended = false;
    for (;;) {
        if (have - at < static_cast<size_t>(amr::kMaxStoredFrameBytes) && !ended) {
            std::memmove(buffer.data(), buffer.data() + at, have - at);
            have -= at;
            at = 0;
            const size_t got = std::fread(buffer.data() + have, 1, buffer.size() - have, f);
            have += got;
            if (got == 0) ended = true;
            continue;
        }
        if (at >= have) break;
        const size_t bytes = FrameBytes(wide, buffer[at]);
        if (bytes == 0 || at + bytes > have) break;
        at += bytes;
        ++count.frames;
        count.bytes += bytes;
    }
    return count;
}

int ClampInt(uint64_t v) {
    return static_cast<int>(std::min<uint64_t>(v, INT_MAX));
}

}  // namespace

struct CAmrReader::Impl {
    ReaderFilePtr file;
    bool wide = false;
    std::unique_ptr<amr::CAmrFrameDecoder> decoder;
    uint64_t frames = 0;   // whole frames of known types, counted when opened
    uint64_t decoded = 0;  // frames decoded so far
    int16_t samples[amr::kWbFrameSamples] = {};
    int sampleCount = 0;  // of the last decoded frame
    int nextSample = 0;   // the first of them not yet delivered

    // The next frame into `samples`; false when the file no longer holds it.
    bool DecodeNext() {
        uint8_t frame[amr::kMaxStoredFrameBytes];
        if (std::fread(frame, 1, 1, file.get()) != 1) return false;
        const size_t bytes = FrameBytes(wide, frame[0]);
        if (bytes == 0 || std::fread(frame + 1, 1, bytes - 1, file.get()) != bytes - 1)
            return false;
        if (!decoder->Decode(frame, bytes, samples)) return false;
        sampleCount = decoder->FrameSamples();
        nextSample = 0;
        ++decoded;
        return true;
    }
};

CAmrReader::CAmrReader() = default;
CAmrReader::~CAmrReader() = default;

void CAmrReader::Close() {
    m_impl.reset();
    ResetFacts();
}

int CAmrReader::Open(const std::string& path, int /*renderRate*/) {
    Close();
    auto s = std::make_unique<Impl>();
    uint64_t fileSize = 0;
    s->file = OpenRegularFile(path, fileSize);
    if (!s->file) return 0;
    FILE* f = s->file.get();

    char head[kWbMagic.size()] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    const std::string_view start(head, got);
    size_t magicBytes = 0;
    if (start.substr(0, kWbMagic.size()) == kWbMagic) {
        s->wide = true;
        magicBytes = kWbMagic.size();
    } else if (start.substr(0, kNbMagic.size()) == kNbMagic) {
        magicBytes = kNbMagic.size();
    } else {
        return 0;  // another format, or the multi-channel variants
    }
    if (fseeko(f, static_cast<off_t>(magicBytes), SEEK_SET) != 0) return 0;
    const FrameCount count = CountFrames(f, s->wide);
    if (fseeko(f, static_cast<off_t>(magicBytes), SEEK_SET) != 0) return 0;
    s->decoder = std::make_unique<amr::CAmrFrameDecoder>(s->wide);
    if (!s->decoder->Ready()) return 0;
    s->frames = count.frames;

    m_impl = std::move(s);
    m_length = count.frames;
    m_position = 0;
    m_durationSeconds = ClampInt(count.frames / kFramesPerSecond);
    m_sampleRate = m_impl->wide ? 16000 : 8000;
    m_channels = 1;
    m_outputChannels = 1;
    m_bitsPerSample = 16;
    m_bytesPerSample = 2;
    // The frames' bytes over their time, rounded: 12.8 kbit/s for 12.2 kbit/s speech with its
    // header bytes.
    m_bitrateKbps = count.frames == 0
                        ? 0
                        : ClampInt((count.bytes * 8 * kFramesPerSecond + count.frames * 500) /
                                   (count.frames * 1000));
    m_holdsSampleBytes = fileSize > magicBytes;
    return 1;
}

int CAmrReader::ReadChunk(PcmBlock& block) {
    if (!m_impl) return 0;
    Impl& s = *m_impl;
    auto* out = block.Plane<int16_t>(0);
    int delivered = 0;
    while (delivered < kChunkFrames) {
        if (s.nextSample < s.sampleCount) {
            const int n = std::min(s.sampleCount - s.nextSample, kChunkFrames - delivered);
            std::copy_n(s.samples + s.nextSample, n, out + delivered);
            s.nextSample += n;
            delivered += n;
            continue;
        }
        if (s.decoded >= s.frames) break;
        // A file that shrank since it was opened ends where it now ends.
        if (!s.DecodeNext()) {
            s.frames = s.decoded;
            break;
        }
    }
    m_position = s.decoded;
    return delivered;
}

}  // namespace brevimo
