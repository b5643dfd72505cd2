// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One track of a longer file: an open source read from a start frame to an end frame, its tags
// those the sheet gives, over the file's own.
#pragma once

#include <cstdint>
#include <memory>

#include "sources/AudioSource.h"

namespace brevimo {

class CTrackSource : public CAudioSource {
public:
    // `inner` is open; start and end are frames at its rate (end -1: to the file's end).
    CTrackSource(std::unique_ptr<CAudioSource> inner, int64_t start, int64_t end, TagRecord tags);

    void Close() override { m_inner->Close(); }
    int Open(const std::string& path, int renderRate) override;
    uint64_t GetChannelMask() override { return m_inner->GetChannelMask(); }
    bool HoldsSampleBytes() override { return m_inner->HoldsSampleBytes(); }
    uint64_t GetLength() override;
    uint64_t GetPosition() override;
    int GetDuration() override;
    int GetChannels() override { return m_inner->GetChannels(); }
    int GetOutputChannels() override { return m_inner->GetOutputChannels(); }
    int GetSampleRate() override { return m_inner->GetSampleRate(); }
    int GetBitsPerSample() override { return m_inner->GetBitsPerSample(); }
    int GetChannelMode() override { return m_inner->GetChannelMode(); }
    int GetBitrate() override { return m_inner->GetBitrate(); }
    // The sheet's fields, each falling back to the file's own.
    bool GetTags(TagRecord& tags) override;

    // Frames the file held before the start: all of them when the start lies past its end.
    int64_t Skipped() const { return m_skipped; }

protected:
    int ReadChunk(PcmBlock& block) override;

private:
    std::unique_ptr<CAudioSource> m_inner;
    int64_t m_start, m_end;
    int64_t m_at = 0;  // frames of the file read so far
    bool m_sought = false;
    int64_t m_skipped = 0;
    uint64_t m_delivered = 0;
    TagRecord m_tags;
};

}  // namespace brevimo
