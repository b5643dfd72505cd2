// AAC output in ADTS framing (.aac): the source's PCM at its own rate and channel count, one
// 7-byte header before every frame, no tags.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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
    // count sample frames; right is ignored for one channel. False once the file could not be
    // written.
    bool Write(const int16_t* left, const int16_t* right, int count);
    // 8-bit unsigned samples, 128 as silence.
    bool Write8(const uint8_t* left, const uint8_t* right, int count);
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
    uint64_t m_framesIn = 0;  // sample frames given to Write and Write8
};

}  // namespace brevimo
