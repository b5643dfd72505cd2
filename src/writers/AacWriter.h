// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AAC output in ADTS framing (.aac): the source's PCM at its own rate and channel count, one
// 7-byte header before every frame, no tags.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/PcmBlock.h"
#include "writers/AacEncoderInput.h"

namespace brevimo {

class CAacWriter {
public:
    CAacWriter() = default;
    CAacWriter(const CAacWriter&) = delete;
    CAacWriter& operator=(const CAacWriter&) = delete;
    virtual ~CAacWriter() { Close(); }

    // Closes what is open, creates the file and opens the encoder (MPEG-4 low complexity,
    // mid/side allowed, ADTS). False when the file cannot be created or the encoder takes
    // neither the rate nor the channels; a file this call created is then removed.
    bool Open(const std::string& path, int sampleRate, int channels, int bitsPerSample);
    // The encoder's record, to be changed between Open and Start; null when not open.
    faac::faacEncConfiguration* Configuration() const { return m_input.Configuration(); }
    // False when the encoder refuses the record.
    bool Start();
    // One block of 16-bit or 8-bit unsigned samples; a second plane is read only for two
    // channels. False once the file could not be written.
    bool Write(const PcmBlock& block);
    // Drains the encoder and closes the file; false when anything of it could not be written,
    // and when no sample was given (an empty stream is no file a player opens). Input shorter
    // than two frames is completed with silence to two, since players recognise an ADTS stream
    // by three frames in a row (the encoder's priming is the third). Safe twice.
    bool Close();

    unsigned long InputSamples() const { return m_input.InputSamples(); }
    unsigned long BufferedSamples() const { return m_input.BufferedSamples(); }

private:
    bool EncodeBuffered();

    std::FILE* m_file = nullptr;
    CAacEncoderInput m_input;
    bool m_failed = false;
    uint64_t m_framesIn = 0;  // sample frames given to Write
};

}  // namespace brevimo
