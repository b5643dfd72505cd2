// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/Mp4Writer.h"

#include <unistd.h>

#include "base/Text.h"

namespace brevimo {

using namespace mp4;

bool CMp4Writer::Open(const std::string& path, int sampleRate, int channels, int bitsPerSample) {
    Close();
    if (bitsPerSample != 8 && bitsPerSample != 16) return false;
    m_file = MP4CreateExx(path.c_str());
    if (!m_file) return false;
    if (!m_input.Open(sampleRate, channels, faac::RAW_STREAM)) {
        MP4CloseExx(m_file);
        m_file = nullptr;
        ::unlink(path.c_str());
        return false;
    }
    m_sampleRate = sampleRate;
    m_frameSize = m_delaySamples =
        static_cast<uint32_t>(m_input.InputSamples() / static_cast<unsigned long>(channels));
    m_failed = false;
    return true;
}

bool CMp4Writer::Start() {
    if (!m_file || !m_input.Start()) return false;
    const uint8_t* asc = nullptr;
    uint32_t ascSize = 0;
    if (!MP4SetTimeScaleExx(m_file, static_cast<uint32_t>(m_sampleRate))) return false;
    m_track = MP4AddAudioTrackExx(m_file, static_cast<uint32_t>(m_sampleRate), MP4_INVALID_DURATION,
                                  MP4_MPEG4_AUDIO_TYPE);
    if (m_track == MP4_INVALID_TRACK_ID || !MP4SetAudioProfileLevelExx(m_file, 15) ||
        !m_input.DecoderSpecificInfo(&asc, &ascSize) ||
        !MP4SetTrackESConfigurationExx(m_file, m_track, asc, ascSize) ||
        !MP4SetTrackEditStartExx(m_file, m_track, m_delaySamples))
        return false;
    m_totalSamples = m_encodedSamples = 0;
    m_started = true;
    return true;
}

void CMp4Writer::SetTags(const TagRecord& tags) {
    if (!m_file || !m_started) return;
    std::string utf8;
    auto put = [&](const std::string& text, bool (*setter)(MP4FileHandle, const char*)) {
        if (ToUtf8(text, utf8) == 0) setter(m_file, utf8.c_str());
    };
    put(tags.title, MP4SetMetadataNameExx);
    put(tags.artist, MP4SetMetadataArtistExx);
    put(tags.album, MP4SetMetadataAlbumExx);
    // The item holds a 16-bit number.
    if (tags.track > 0) MP4SetMetadataTrackExx(m_file, static_cast<uint16_t>(tags.track), 0);
    put(tags.year, MP4SetMetadataYearExx);
    put(tags.genre, MP4SetMetadataGenreExx);
    put(tags.comment, MP4SetMetadataCommentExx);
    put(tags.composer, MP4SetMetadataWriterExx);
}

int CMp4Writer::EncodeBuffered() {
    m_totalSamples += m_input.BufferedSamples() / static_cast<unsigned long>(m_input.Channels());
    const int n = m_input.Encode();
    if (n < 0) {
        m_failed = true;
    } else if (n > 0) {
        const uint64_t samplesLeft = m_totalSamples + m_delaySamples - m_encodedSamples;
        const uint64_t duration = samplesLeft > m_frameSize ? m_frameSize : samplesLeft;
        if (!MP4WriteSampleExx(m_file, m_track, m_input.Output(), static_cast<uint32_t>(n),
                               duration, 0, true))
            m_failed = true;
        m_encodedSamples += duration;
    }
    return m_failed ? -1 : n;
}

bool CMp4Writer::Write(const PcmBlock& block) {
    if (!m_file || !m_started || m_failed) return false;
    return m_input.Fill(block, [this] { return EncodeBuffered() >= 0; });
}

bool CMp4Writer::Close() {
    if (!m_file) {
        m_input.Close();
        return true;
    }
    if (m_started && !m_failed) {
        // The rest of the samples, then drain steps until the encoder has nothing more; the
        // first call may give nothing yet because of the encoder's delay.
        if (m_input.BufferedSamples() > 0) EncodeBuffered();
        while (EncodeBuffered() > 0) {
        }
        // No input at all leaves only the priming, which the edit skips: nothing to play.
        if (m_totalSamples == 0) m_failed = true;
    }
    if (!MP4CloseExx(m_file)) m_failed = true;
    m_file = nullptr;
    m_track = MP4_INVALID_TRACK_ID;
    m_input.Close();
    m_started = false;
    const bool ok = !m_failed;
    m_failed = false;
    return ok;
}

}  // namespace brevimo
