// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The source that decodes through the decode layer: MPEG audio, Ogg Vorbis, WAV/AIFF, MOD-family
// music, MIDI and whatever the loaded plug-ins add. It reads the channel mode of an MP3 from its
// first frame header and hands out the raw ID3 blocks of MP3 files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sources/AudioSource.h"

namespace brevimo {

class CBassSource : public CAudioSource {
public:
    enum Kind { kStream = 0, kMp3Stream = 1, kMusic = 2, kMidiStream = 3 };

    CBassSource() = default;
    ~CBassSource() override;

    void Close() override;
    int Open(const std::string& path, int renderRate) override;
    // The decoder does not say where the header ends: our own reader of the container does.
    bool HoldsSampleBytes() override;
    uint64_t GetPosition() override;
    const uint8_t* GetId3v1Tag() override;
    const uint8_t* GetId3v2Tag(int* size) override;
    bool GetTags(TagRecord& tags) override;
    bool SeekFrame(uint64_t frame) override;

    int GetKind() const { return m_kind; }

protected:
    int ReadChunk(PcmBlock& block) override;

private:
    void ReadChannelMode(const std::string& path);

    std::string m_path;
    uint32_t m_channel = 0;
    int m_kind = kStream;
    std::vector<uint8_t> m_pcmBuffer;
    uint32_t m_pcmBufferSize = 0;
    bool m_id3v1Fetched = false;
    bool m_id3v2Fetched = false;
    std::vector<uint8_t> m_id3v1Copy;
    std::vector<uint8_t> m_id3v2Copy;
    int m_id3v2Size = 0;
};

}  // namespace brevimo
