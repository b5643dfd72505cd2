// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/OwnReaders.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>

namespace brevimo {

ReaderFilePtr OpenRegularFile(const std::string& path, uint8_t* header, size_t headerBytes,
                              uint64_t& size) {
    ReaderFilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return nullptr;
    struct stat st {};
    // The type is checked on the opened descriptor, so it judges the very file that was opened; on
    // any refusal the handle is closed as the ReaderFilePtr goes out of scope.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    size = static_cast<uint64_t>(st.st_size);
    // A file shorter than the header is refused; on success the stream is left just past the
    // header bytes.
    if (headerBytes > 0 && std::fread(header, 1, headerBytes, file.get()) != headerBytes)
        return nullptr;
    return file;
}

void COwnReader::Close() {
    m_state.reset();
    ResetFacts();
}

namespace {

// Caps rather than wraps: a count above INT_MAX reports as INT_MAX.
int ClampInt(uint64_t v) {
    return static_cast<int>(std::min<uint64_t>(v, INT_MAX));
}

}  // namespace

int COwnReader::Opened(std::unique_ptr<CReaderState> state, const HeaderFacts& facts) {
    const uint64_t rate = static_cast<uint64_t>(facts.sampleRate);
    // Truncating division: a stream under one second gives 0, which selects the bitsPerFrame
    // branch below; sampleRate must be nonzero here.
    const uint64_t seconds = facts.frames / rate;
    // bytes / (seconds × 125) is bytes × 8 / 1000 per second: 1,764,000 bytes over 10 s give 1411
    // kbps; under one second, 32 bits per frame at 44100 Hz give 1411 as well.
    const uint64_t kbps = facts.bitrateKbps ? *facts.bitrateKbps
                          : seconds != 0    ? facts.bitrateBytes / (seconds * 125)
                                            : facts.bitsPerFrame * rate / 1000;
    m_state = std::move(state);
    m_length = facts.length;
    m_position = m_state->position;
    m_durationSeconds = ClampInt(seconds);
    m_sampleRate = facts.sampleRate;
    m_channels = facts.channels;
    m_outputChannels = facts.outputChannels;
    m_bitsPerSample = facts.bitsPerSample;
    m_bytesPerSample = facts.bitsPerSample / 8;
    m_bitrateKbps = ClampInt(kbps);
    m_holdsSampleBytes = facts.holdsSampleBytes;
    // Only a U8 or S16 native falls back to the integer format of the delivered bit width, or S16
    // when that width has none.
    const bool wide = facts.native != SampleFormat::kU8 && facts.native != SampleFormat::kS16;
    SetDeliveredFormat(
        facts.everyChannel ? facts.channels : facts.outputChannels,
        wide ? facts.native : IntegerFormatOfBits(facts.bitsPerSample).value_or(SampleFormat::kS16),
        facts.channelMask);
    return 1;
}

int COwnReader::ReadChunk(PcmBlock& block) {
    // Before Open or after Close there is no state, and a read gives 0 frames; otherwise position
    // follows the state's after each chunk.
    if (!m_state) return 0;
    const int frames = m_state->Read(block);
    m_position = m_state->position;
    return frames;
}

}  // namespace brevimo
