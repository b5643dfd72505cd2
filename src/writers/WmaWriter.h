// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WMA output through the WMA runtime: PCM at the source's rate (the runtime converts rate and
// channels to the chosen format), each chunk stamped with its presentation time, and the tags as
// header attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/PcmBlock.h"
#include "base/TagRecord.h"
#include "writers/WmaFormats.h"

namespace brevimo {

namespace wmrt {
class CWmaFileWriter;
}

class CWmaWriter {
public:
    CWmaWriter();
    CWmaWriter(const CWmaWriter&) = delete;
    CWmaWriter& operator=(const CWmaWriter&) = delete;
    virtual ~CWmaWriter();

    bool SetOutputPath(const std::string& path);
    // The PCM that Write will get (8 or 16 bits).
    bool SetInputFormat(int sampleRate, int bitsPerSample, int channels);
    // The codec format of the file, as the format list holds it.
    bool SetFormat(const WmaFormat& format);
    // UTF-8 texts; the track as its number. Without this call the file carries no attribute at
    // all.
    void SetTags(const TagRecord& tags);

    // Creates the file and the encoder; on failure nothing stays open (the caller removes the
    // file).
    bool Start();
    // One block in the input format's width; a second plane is read only for two channels.
    // False on an encoder or file error, or on a block of another width.
    bool Write(const PcmBlock& block);
    // Completes the file; false when any of it could not be written. Safe twice.
    bool Close();

    // Presentation time of the next chunk, in 100-ns units.
    int64_t Time() const { return m_time; }

private:
    template <typename Sample>
    bool WriteFrames(const Sample* left, const Sample* right, int count);

    std::string m_path;
    int m_sampleRate = 0;
    int m_bitsPerSample = 16;
    int m_channels = 0;
    WmaFormat m_format;
    bool m_hasTags = false;
    TagRecord m_tags;
    std::unique_ptr<wmrt::CWmaFileWriter> m_writer;
    std::vector<uint8_t> m_sample;
    int64_t m_time = 0;
};

}  // namespace brevimo
