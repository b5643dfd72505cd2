// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AAC in an MP4 file (.m4a, .mp4, .m4b, all the same bytes): raw frames as the samples of one
// audio track whose time scale is the sample rate, and iTunes-style items.
//
// Sample timing: the encoder runs delaySamples (one frame) behind its input. Every sample lasts
// one frame until the input's end plus that delay is reached; the sample that reaches it gets
// the remainder, and any after it nothing. The delay is the track's edit start, so a player
// presents exactly the input. The movie's time scale is the sample rate, so that the edit's
// duration is the input's length to the sample at any rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/PcmBlock.h"
#include "base/TagRecord.h"
#include "platform/mp4/Mp4.h"
#include "writers/AacEncoderInput.h"

namespace brevimo {

class CMp4Writer {
public:
    CMp4Writer() = default;
    CMp4Writer(const CMp4Writer&) = delete;
    CMp4Writer& operator=(const CMp4Writer&) = delete;
    virtual ~CMp4Writer() { Close(); }

    // Closes what is open, creates the container and opens the encoder (MPEG-4 low complexity,
    // mid/side allowed, raw frames). False when the file cannot be created or the encoder takes
    // neither the rate nor the channels; a file this call created is then removed.
    bool Open(const std::string& path, int sampleRate, int channels, int bitsPerSample);
    faac::faacEncConfiguration* Configuration() const { return m_input.Configuration(); }
    // Hands the record to the encoder and sets up the track; false when either fails.
    bool Start();
    // After Start. Texts are UTF-8; empty ones and ones that are not valid UTF-8 are left out,
    // the track (its number) only when above 0. The copyright is never stored. The record's
    // extra fields go into their standard atoms (a full DATE replaces the year in ©day) and its
    // pictures, front cover first, into covr; Close adds those to the finished file.
    void SetTags(const TagRecord& tags);
    // False once a sample could not be written.
    bool Write(const PcmBlock& block);
    // Drains the encoder, finishes and closes the file; false when anything of it could not be
    // written, and when no sample was (a file without audio is none a player opens). Safe twice.
    bool Close();

private:
    // The record's fields beyond the nine and its pictures, for Close.
    void AddExtraItems(const TagRecord& tags);
    // Bytes of the frame written as a sample, 0 for none, -1 once anything failed.
    int EncodeBuffered();

    mp4::MP4FileHandle m_file = nullptr;
    std::string m_path;
    // What the muxer cannot write, for Close to add.
    std::vector<mp4::Mp4Item> m_items;
    std::vector<mp4::Mp4Cover> m_covers;
    mp4::MP4TrackId m_track = mp4::MP4_INVALID_TRACK_ID;
    uint64_t m_totalSamples = 0;    // sample frames handed to the encoder
    uint64_t m_encodedSamples = 0;  // sample frames already given to MP4 samples
    uint32_t m_delaySamples = 0;
    uint32_t m_frameSize = 0;
    int m_sampleRate = 0;
    CAacEncoderInput m_input;
    bool m_started = false;
    bool m_failed = false;
};

}  // namespace brevimo
