// Canonical PCM WAV output: a 44-byte header, then interleaved 16-bit signed or 8-bit unsigned
// samples; the two sizes are filled in by Close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace brevimo {

class CWavWriter {
public:
    CWavWriter() = default;
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;
    virtual ~CWavWriter();

    bool Open(const std::string& path, bool stereo, int bitsPerSample, int sampleRate);
    // False on a write error, or when the data would no longer fit the header's 32-bit sizes.
    bool Write(const int16_t* left, const int16_t* right, int count);
    bool Write8(const uint8_t* left, const uint8_t* right, int count);
    // Fills in the sizes and closes; false when the file could not be finished. Safe twice.
    bool Close();

private:
    bool WriteBytes(const void* data, size_t bytes);

    std::FILE* m_file = nullptr;
    bool m_failed = false;
    uint64_t m_dataBytes = 0;
    uint16_t m_channels = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_byteRate = 0;
    uint16_t m_blockAlign = 0;
    uint16_t m_bitsPerSample = 0;
};

}  // namespace brevimo
