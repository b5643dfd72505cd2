// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sources over the FFmpeg libraries: full decoding of the first audio stream of any container
// they open, and a probe that reads the stream facts without a decoder for the file list.
#pragma once

#include <memory>
#include <string>

#include "sources/AudioSource.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace brevimo {

namespace ffmpeg_detail {
struct FormatClose {
    void operator()(AVFormatContext* f) const;
};
struct CodecFree {
    void operator()(AVCodecContext* c) const;
};
struct PacketFree {
    void operator()(AVPacket* p) const;
};
struct FrameFree {
    void operator()(AVFrame* f) const;
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatClose>;
}  // namespace ffmpeg_detail

// Length and position are bytes of the file as the container layer reads it.
class CFFmpegSource : public CAudioSource {
public:
    CFFmpegSource();
    ~CFFmpegSource() override;

    void Close() override;
    int Open(const std::string& path, int renderRate) override;
    // The decoder does not say where the header ends: our own reader of the container does.
    bool HoldsSampleBytes() override;
    bool GetTags(TagRecord& tags) override;

protected:
    int ReadChunk(PcmBlock& block) override;

private:
    enum class Feed { kSent, kKept, kEnd };
    bool NextFrame();
    Feed SendHeldOrNextPacket();
    int HandOut(void* left, void* right, int done);
    // Every plane of a wider delivery.
    int HandOutAll(const PcmBlock& block, int done);

    std::string m_path;
    ffmpeg_detail::FormatPtr m_format;
    std::unique_ptr<AVCodecContext, ffmpeg_detail::CodecFree> m_codec;
    std::unique_ptr<AVPacket, ffmpeg_detail::PacketFree> m_packet;
    std::unique_ptr<AVFrame, ffmpeg_detail::FrameFree> m_frame;
    int m_audioStream = -1;
    bool m_packetHeld = false;  // read but not yet accepted by the decoder
    bool m_draining = false;    // the input has ended; the decoder is emptying its delay
    bool m_ended = false;
    int m_frameOffset = 0;  // frames of m_frame already handed out
};

// Stream facts only; Read delivers nothing, so this class serves the file list and never a
// conversion.
class CFFmpegProbe : public CAudioSource {
public:
    CFFmpegProbe();
    ~CFFmpegProbe() override;

    void Close() override;
    int Open(const std::string& path, int renderRate) override;

protected:
    int ReadChunk(PcmBlock& block) override;

private:
    ffmpeg_detail::FormatPtr m_format;
    int m_audioStream = -1;
};

}  // namespace brevimo
