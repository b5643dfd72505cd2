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

namespace brevimo {

namespace {

struct Magic {
    std::string_view text;
    bool wide;
    bool multiChannel;  // a 32-bit channel description follows
};
// Longest first: the narrow-band magic begins the others.
constexpr Magic kMagics[] = {
    {"#!AMR-WB_MC1.0\n", true, true},
    {"#!AMR_MC1.0\n", false, true},
    {"#!AMR-WB\n", true, false},
    {"#!AMR\n", false, false},
};
constexpr size_t kLongestMagic = 15;
constexpr int kFramesPerSecond = 50;  // 20 ms frames in both bands
constexpr int kMaxChannels = 15;      // the 4 bits of the channel description

// Bytes of the frame whose header byte is `header`, header included; 0 for a reserved type.
size_t FrameBytes(bool wide, uint8_t header) {
    const int payload = amr::FramePayloadBytes(wide, (header >> 3) & 0x0F);
    return payload < 0 ? 0 : static_cast<size_t>(payload) + 1;
}

struct BlockCount {
    uint64_t blocks = 0;  // one frame per channel each
    uint64_t bits = 0;    // coded in those blocks
};

// Walks the frames from the current offset to the end of the file, or to the first frame that is
// cut short or of a reserved type, in a buffer of fixed size whatever the file's. Counts the
// whole blocks of `channels` frames before that point.
BlockCount CountBlocks(FILE* f, bool wide, int channels) {
    BlockCount count;
    std::vector<uint8_t> buffer(size_t{1} << 16);
    size_t have = 0, at = 0;
    bool ended = false;
    int inBlock = 0;
    uint64_t blockBits = 0;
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
        blockBits += static_cast<uint64_t>(amr::FrameCodedBits(wide, (buffer[at] >> 3) & 0x0F));
        at += bytes;
        if (++inBlock == channels) {
            ++count.blocks;
            count.bits += blockBits;
            inBlock = 0;
            blockBits = 0;
        }
    }
    return count;
}

struct AmrState final : CReaderState {
    bool wide = false;
    int channels = 1;
    int outputs = 1;  // channels handed out: the first two
    std::vector<std::unique_ptr<amr::CAmrFrameDecoder>> decoders;  // one per channel
    uint64_t blocks = 0;  // whole blocks of known frame types, counted when opened
    // position: the blocks decoded so far
    int16_t samples[2][amr::kWbFrameSamples] = {};
    int16_t unused[amr::kWbFrameSamples] = {};
    int sampleCount = 0;  // per channel, of the last decoded block
    int nextSample = 0;   // the first of them not yet delivered

    // The next block into `samples`; false when the file no longer holds it.
    bool DecodeNext() {
        for (int c = 0; c < channels; ++c) {
            uint8_t frame[amr::kMaxStoredFrameBytes];
            if (std::fread(frame, 1, 1, file.get()) != 1) return false;
            const size_t bytes = FrameBytes(wide, frame[0]);
            if (bytes == 0 || std::fread(frame + 1, 1, bytes - 1, file.get()) != bytes - 1)
                return false;
            int16_t* out = c < outputs ? samples[c] : unused;
            if (!decoders[static_cast<size_t>(c)]->Decode(frame, bytes, out)) return false;
        }
        sampleCount = decoders.front()->FrameSamples();
        nextSample = 0;
        ++position;
        return true;
    }

    int Read(PcmBlock& block) override;
};

int AmrState::Read(PcmBlock& block) {
    int delivered = 0;
    while (delivered < CAudioSource::kChunkFrames) {
        if (nextSample < sampleCount) {
            const int n =
                std::min(sampleCount - nextSample, CAudioSource::kChunkFrames - delivered);
            for (int c = 0; c < outputs; ++c)
                std::copy_n(samples[c] + nextSample, n, block.Plane<int16_t>(c) + delivered);
            nextSample += n;
            delivered += n;
            continue;
        }
        if (position >= blocks) break;
        // A file that shrank since it was opened ends where it now ends.
        if (!DecodeNext()) {
            blocks = position;
            break;
        }
    }
    return delivered;
}

}  // namespace

int CAmrReader::Open(const std::string& path, int /*renderRate*/) {
    Close();
    auto s = std::make_unique<AmrState>();
    uint64_t fileSize = 0;
    // The magic's length varies, and a file may be the magic alone: read below.
    s->file = OpenRegularFile(path, nullptr, 0, fileSize);
    if (!s->file) return 0;
    FILE* f = s->file.get();

    char head[kLongestMagic + 4] = {};
    const std::string_view start(head, std::fread(head, 1, sizeof head, f));
    const Magic* magic = nullptr;
    for (const Magic& m : kMagics)
        if (start.substr(0, m.text.size()) == m.text) {
            magic = &m;
            break;
        }
    if (!magic) return 0;
    s->wide = magic->wide;
    size_t headerBytes = magic->text.size();
    if (magic->multiChannel) {
        // 28 reserved bits, then the channel count.
        if (start.size() < headerBytes + 4) return 0;
        s->channels = static_cast<uint8_t>(start[headerBytes + 3]) & 0x0F;
        headerBytes += 4;
        if (s->channels < 1 || s->channels > kMaxChannels) return 0;
    }
    s->outputs = std::min(s->channels, 2);
    if (fseeko(f, static_cast<off_t>(headerBytes), SEEK_SET) != 0) return 0;
    const BlockCount count = CountBlocks(f, s->wide, s->channels);
    if (fseeko(f, static_cast<off_t>(headerBytes), SEEK_SET) != 0) return 0;
    for (int c = 0; c < s->channels; ++c) {
        s->decoders.push_back(std::make_unique<amr::CAmrFrameDecoder>(s->wide));
        if (!s->decoders.back()->Ready()) return 0;
    }
    s->blocks = count.blocks;

    HeaderFacts facts;
    facts.length = count.blocks;
    facts.frames = count.blocks * static_cast<uint64_t>(s->decoders.front()->FrameSamples());
    // The coded bits over their time, in whole kbit/s: 12 for 12.2 kbit/s speech; pauses lower
    // the average.
    facts.bitrateKbps =
        count.blocks == 0 ? 0 : count.bits * kFramesPerSecond / (count.blocks * 1000);
    facts.sampleRate = s->wide ? 16000 : 8000;
    facts.channels = s->channels;
    facts.outputChannels = s->outputs;
    facts.bitsPerSample = 16;
    facts.holdsSampleBytes = fileSize > headerBytes;
    return Opened(std::move(s), facts);
}

}  // namespace brevimo
