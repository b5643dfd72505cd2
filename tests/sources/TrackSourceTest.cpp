// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One track of a longer file: the sources that seek (FLAC, WAV) land on the very sample asked
// for, and a track over a source that cannot seek drops what lies before its start instead.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "convert/driver/DecoderStartup.h"
#include "platform/DecodeFixtures.h"
#include "sources/SourceFactory.h"
#include "sources/TrackSource.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::TempDir;

// Frames as a counter: frame i of channel c holds (i * 2 + c) & 0x7fff.
int16_t Counter(int64_t i, int c) {
    return static_cast<int16_t>((i * 2 + c) & 0x7fff);
}

// Delivers `frames` stereo frames of Counter, and cannot seek.
class CountingSource : public CAudioSource {
public:
    explicit CountingSource(int frames) : m_frames(frames) {
        m_sampleRate = 44100;
        m_channels = m_outputChannels = 2;
        m_bitsPerSample = 16;
        m_length = static_cast<uint64_t>(frames);
        m_durationSeconds = frames / 44100;
    }
    void Close() override {}
    int Open(const std::string&, int) override { return 1; }

protected:
    int ReadChunk(PcmBlock& block) override {
        const int n = std::min(kChunkFrames, m_frames - m_at);
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 2; ++c) block.Plane<int16_t>(c)[k] = Counter(m_at + k, c);
        m_at += std::max(n, 0);
        return n;
    }

private:
    int m_frames, m_at = 0;
};

// Every frame the source delivers, interleaved.
std::vector<int16_t> ReadAll(CAudioSource& source) {
    CPcmBuffer buffer;
    buffer.Allocate(source.BlockFormat(), CAudioSource::kChunkFrames);
    PcmBlock& block = buffer.Block();
    std::vector<int16_t> out;
    while (source.Read(block) > 0)
        for (int k = 0; k < block.frames; ++k)
            for (int c = 0; c < 2; ++c) out.push_back(block.Plane<int16_t>(c)[k]);
    return out;
}

std::vector<int16_t> Expected(int64_t from, int64_t to) {
    std::vector<int16_t> out;
    for (int64_t i = from; i < to; ++i)
        for (int c = 0; c < 2; ++c) out.push_back(Counter(i, c));
    return out;
}

TEST(TrackSource, WithoutSeekingTheFramesBeforeTheStartAreDropped) {
    const int total = 10 * CAudioSource::kChunkFrames + 17;
    const struct {
        int64_t start, end;
    } cases[] = {
        {0, 1000},                                                     // from the first frame
        {1, -1},                                                       // one frame in, to the end
        {CAudioSource::kChunkFrames, CAudioSource::kChunkFrames + 1},  // one frame on a border
        {1151, 5000},              // starts on a chunk's last frame
        {total - 3, total + 100},  // an end past the file's ends with the file
        {total + 5, -1},           // nothing left: no frame at all
    };
    for (const auto& c : cases) {
        CTrackSource track(std::make_unique<CountingSource>(total), c.start, c.end, {});
        const int64_t end = c.end < 0 ? total : std::min<int64_t>(c.end, total);
        EXPECT_EQ(ReadAll(track), Expected(std::min<int64_t>(c.start, total), end))
            << c.start << ".." << c.end;
    }
}

TEST(TrackSource, FlacAndWavSeekToTheSample) {
    ASSERT_EQ(StartDecoders(test::ProgramBinFolder()), DecoderStart::kReady);
    TempDir dir;
    const int total = 3 * 44100 + 11;
    const std::vector<int16_t> all = Expected(0, total);
    for (const auto& [name, format] : {std::pair{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                       std::pair{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}}) {
        ASSERT_TRUE(test::WriteWav(dir / name, 44100, 2, all, format));
        for (const int64_t start : {int64_t{1}, int64_t{4095}, int64_t{4096}, int64_t{100000}}) {
            auto source = OpenAudioSource(dir / name, GetInputTypeCode(dir / name), 0, true);
            ASSERT_TRUE(source) << name;
            ASSERT_TRUE(source->SeekFrame(static_cast<uint64_t>(start))) << name << " " << start;
            EXPECT_EQ(ReadAll(*source), Expected(start, total)) << name << " " << start;
        }
    }
    StopDecoders();
}

}  // namespace
}  // namespace brevimo
