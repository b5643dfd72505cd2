// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/WmaWriter.h"

#include <cstring>

#include "platform/wmrt/WmaRuntime.h"

namespace brevimo {

CWmaWriter::CWmaWriter() = default;

CWmaWriter::~CWmaWriter() {
    if (m_writer) m_writer->Abort();
}

bool CWmaWriter::SetOutputPath(const std::string& path) {
    m_path = path;
    return true;
}

bool CWmaWriter::SetInputFormat(int sampleRate, int bitsPerSample, int channels) {
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    m_channels = channels;
    return true;
}

bool CWmaWriter::SetFormat(const WmaFormat& format) {
    m_format = format;
    return true;
}

void CWmaWriter::SetTags(const TagRecord& tags) {
    m_hasTags = true;
    m_tags = tags;
}

bool CWmaWriter::Start() {
    Close();
    if (m_path.empty() || m_format.bitrate <= 0 || m_sampleRate <= 0 ||
        (m_channels != 1 && m_channels != 2) || (m_bitsPerSample != 8 && m_bitsPerSample != 16))
        return false;
    std::vector<wmrt::Attribute> attributes;
    if (m_hasTags) {
        auto text = [&](const char* name, const std::string& value) {
            attributes.push_back({name, value, false, 0});
        };
        text("Title", m_tags.title);
        text("Author", m_tags.artist);
        text("WM/AlbumArtist", m_tags.artist);
        text("Description", m_tags.comment);
        text("WM/AlbumTitle", m_tags.album);
        text("WM/Genre", m_tags.genre);
        attributes.push_back({"WM/TrackNumber", {}, true, static_cast<uint32_t>(m_tags.track)});
        text("WM/Year", m_tags.year);
        text("WM/Composer", m_tags.composer);
        text("Copyright", m_tags.copyright);
    }
    wmrt::CodecFormat format{m_format.description, m_format.sampleRate, m_format.channels,
                             m_format.bitrate};
    wmrt::PcmFormat pcm{m_sampleRate, m_bitsPerSample, m_channels};
    auto writer = std::make_unique<wmrt::CWmaFileWriter>();
    if (!writer->BeginWriting(m_path, format, pcm, attributes)) return false;
    m_writer = std::move(writer);
    m_time = 0;
    return true;
}

template <typename Sample>
bool CWmaWriter::WriteFrames(const Sample* left, const Sample* right, int count) {
    if (!m_writer || count < 0 || !left) return false;
    const size_t frames = static_cast<size_t>(count);
    m_sample.resize(frames * static_cast<size_t>(m_channels) * sizeof(Sample));
    if (m_channels == 2) {
        if (!right) return false;
        auto* out = reinterpret_cast<Sample*>(m_sample.data());
        for (size_t i = 0; i < frames; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
    } else if (frames) {
        std::memcpy(m_sample.data(), left, frames * sizeof(Sample));
    }
    const bool ok = m_writer->WriteSample(m_time, m_sample.data(), count);
    // Each chunk's duration is truncated to whole ticks, so the stamps run a little behind.
    m_time += static_cast<int64_t>(static_cast<double>(count) * 10'000'000.0 / m_sampleRate);
    return ok;
}

bool CWmaWriter::Write(const PcmBlock& block) {
    if (BitsPerSample(block.Samples()) != m_bitsPerSample) return false;
    return WithSamples<int16_t, uint8_t>(block, [&](const auto& planes, int, int frames) {
        return WriteFrames(planes[0], planes[1], frames);
    });
}

bool CWmaWriter::Close() {
    if (!m_writer) return true;
    const bool ok = m_writer->EndWriting();
    m_writer.reset();
    return ok;
}

}  // namespace brevimo
