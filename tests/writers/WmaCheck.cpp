// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/WmaCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <taglib/asffile.h>
#include <taglib/asftag.h>

#include <cmath>

#include "sources/FFmpegFixtures.h"
#include "support/FfmpegTags.h"
#include "writers/Mp3Decode.h"

namespace brevimo::test {

WmaFile ReadWma(const std::string& path) {
    WmaFile file;
    AVFormatContext* fmt = nullptr;
    // If the file cannot be opened, the result comes back with ok false and everything else at its
    // defaults.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return file;
    // One audio stream; FFmpeg shows each WM/Picture as an attached picture stream beside it.
    int audio = -1, others = 0;
    if (avformat_find_stream_info(fmt, nullptr) >= 0)
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                audio = audio < 0 ? int(i) : -2;
            else if (!(fmt->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
                ++others;
        }
    // The file is accepted only with exactly one audio stream and no other stream apart from
    // attached pictures.
    if (audio >= 0 && others == 0) {
        const AVCodecParameters* par = fmt->streams[audio]->codecpar;
        file.codec = avcodec_get_name(par->codec_id);
        file.rate = par->sample_rate;
        file.channels = par->ch_layout.nb_channels;
        file.bitrate = par->bit_rate;
        // FFmpeg gives the duration in AV_TIME_BASE units; it is converted to seconds, with 0 when
        // the duration is unknown.
        file.seconds = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
        int64_t bytes = 0;
        AVPacket* packet = av_packet_alloc();
        while (packet && av_read_frame(fmt, packet) >= 0) {
            // Only the audio stream's packets count toward the payload size.
            if (packet->stream_index == audio) bytes += packet->size;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // For example, 48000 bytes of audio packets over 3 s give 48000 × 8 / 3 / 1000 = 128
        // kbit/s.
        if (file.seconds > 0) file.payloadKbps = double(bytes) * 8 / file.seconds / 1000;
        file.ok = true;
        file.packets = bytes > 0;
    }
    avformat_close_input(&fmt);
    // The tags and the decoded samples are read by separate helpers that reopen the path after the
    // demuxer has closed it.
    if (file.ok) file.tags = FfmpegTags(path);
    if (file.ok && file.packets) file.samples = DecodeFloat(path);
    // Without decoded samples the file is not ok. This includes a file with no audio packets,
    // which is never decoded.
    file.ok = file.ok && !file.samples.empty();
    return file;
}

std::map<std::string, AsfAttribute> AsfAttributes(const std::string& path) {
    std::map<std::string, AsfAttribute> out;
    TagLib::ASF::File file(path.c_str());
    if (!file.isValid() || !file.tag()) return out;
    const TagLib::ASF::Tag* tag = file.tag();
    auto field = [&](const char* name, const TagLib::String& value) {
        // Empty content-description fields are left out of the map.
        if (!value.isEmpty()) out[name] = {false, value.to8Bit(true), 0};
    };
    field("Title", tag->title());
    field("Author", tag->artist());
    field("Copyright", tag->copyright());
    field("Description", tag->comment());
    for (const auto& [name, list] : tag->attributeListMap()) {
        for (const TagLib::ASF::Attribute& a : list) {
            AsfAttribute v;
            if (a.type() == TagLib::ASF::Attribute::DWordType) {
                v.number = true;
                v.value = a.toUInt();
            } else {
                v.text = a.toString().to8Bit(true);
            }
            // A later attribute with the same name overwrites an earlier one, including one of the
            // four content-description names set above.
            out[name.to8Bit(true)] = v;
        }
    }
    return out;
}

double AlignedCorrelation(const std::vector<float>& reference, const std::vector<float>& decoded,
                          int channels, int maxLag, int* lagFound) {
    const int64_t refFrames = int64_t(reference.size()) / channels;
    // Frames are whole frames; a trailing partial frame is dropped.
    const int64_t decFrames = int64_t(decoded.size()) / channels;
    // Compare from a little after the start, away from the encoder's ramp-in.
    const int64_t start = maxLag;
    auto correlate = [&](int64_t lag, int64_t frames) {
        double xy = 0, xx = 0, yy = 0;
        for (int64_t i = start; i < start + frames; ++i) {
            const int64_t j = i + lag;
            // The sum stops at the end of either signal, so a short signal gives a shorter sum.
            if (i >= refFrames || j < 0 || j >= decFrames) break;
            for (int c = 0; c < channels; ++c) {
                const double x = reference[size_t(i * channels + c)];
                const double y = decoded[size_t(j * channels + c)];
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
        }
        // If either side is all zero over the window, the result is 0 rather than a division by
        // zero.
        return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    };
    // The lag from a short window, the verdict over as much as both have.
    int64_t bestLag = 0;
    // Starting below -1 means the first lag always wins. Because the comparison is strict, a tie
    // keeps the earlier, more negative lag.
    double best = -2;
    for (int64_t lag = -maxLag; lag <= maxLag; ++lag) {
        const double r = correlate(lag, 2048);
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    if (lagFound) *lagFound = static_cast<int>(bestLag);
    // For example, with 132300 reference frames, 132500 decoded frames and maxLag 6000, the
    // verdict covers 120300 frames. If the count is zero or less, the loop does not run and the
    // result is 0.
    return correlate(bestLag, std::min(refFrames, decFrames) - start - maxLag);
}

std::vector<float> ToneReference(int channels, int frames, int rate, int pick) {
    std::vector<float> out(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        // Dividing by 32768 maps 16-bit tone samples into the range -1 to just under 1.
        const float l = ToneSample(0, i, rate) / 32768.0f;
        const float r = ToneSample(1, i, rate) / 32768.0f;
        for (int c = 0; c < channels; ++c) {
            float v;
            // With two channels and no pick of 0 or 1, each channel keeps its own tone.
            if (channels == 2)
                v = pick == 0 ? l : pick == 1 ? r : c == 0 ? l : r;
            else
                v = pick == 0 ? l : pick == 1 ? r : (l + r) / 2;
            out[size_t(i) * size_t(channels) + size_t(c)] = v;
        }
    }
    return out;
}

}  // namespace brevimo::test
