#include "sources/AudioSource.h"

namespace brevimo {

void CAudioSource::ResetFacts() {
    m_length = 0;
    m_position = 0;
    m_durationSeconds = 0;
    m_sampleRate = 0;
    m_channels = 0;
    m_outputChannels = 0;
    m_bitsPerSample = 0;
    m_bytesPerSample = 0;
    m_bitrateKbps = 0;
    m_channelMode = 4;
    m_videoWidth = 0;
    m_videoHeight = 0;
    m_frameRate = 0.0;
}

}  // namespace brevimo
