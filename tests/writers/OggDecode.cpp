// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/OggDecode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/FfmpegTags.h"
#include "support/TestSupport.h"

namespace brevimo::test {

namespace {

// Reads four bytes at `at` as a little-endian unsigned value. The caller must ensure that at + 4
// does not exceed the size.
uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, initial value 0.
uint32_t PageCrc(const std::string& page) {
    // Bytes 22 to 25 hold the stored checksum and count as zeros here, so the whole page can be
    // hashed and compared with its own field. Each byte enters the top of the register and is
    // shifted out bit by bit, most significant bit first.
    uint32_t crc = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        const uint8_t byte = i >= 22 && i < 26 ? 0 : uint8_t(page[i]);
        crc ^= uint32_t(byte) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace

// Walks the file page by page, rebuilding packets from the lacing values. A malformed page stops
// the walk and returns what was gathered, with ok still false. Malformed means a short header, a
// wrong capture pattern or version, a truncated body, a bad checksum, or a continuation flag that
// disagrees with the previous page.
OggLayout ReadOggLayout(const std::string& path) {
    OggLayout layout;
    const std::string bytes = ReadFile(path);
    size_t at = 0;
    std::string packet;
    bool open = false;  // a packet continues onto the next page
    while (at < bytes.size()) {
        if (bytes.size() - at < 27 || bytes.compare(at, 4, "OggS") != 0 || bytes[at + 4] != 0)
            return layout;
        OggPage page;
        page.flags = uint8_t(bytes[at + 5]);
        // The 64-bit granule position is stored as two little-endian halves, at bytes 6 and 10.
        page.granule =
            int64_t(uint64_t(Le32(bytes, at + 6)) | uint64_t(Le32(bytes, at + 10)) << 32);
        page.serial = Le32(bytes, at + 14);
        page.sequence = Le32(bytes, at + 18);
        const size_t segments = uint8_t(bytes[at + 26]);
        if (bytes.size() - at < 27 + segments) return layout;
        size_t bodySize = 0;
        for (size_t s = 0; s < segments; ++s) bodySize += uint8_t(bytes[at + 27 + s]);
        const size_t total = 27 + segments + bodySize;
        if (bytes.size() - at < total) return layout;
        if (PageCrc(bytes.substr(at, total)) != Le32(bytes, at + 22)) return layout;
        // Flag bit 1 says the page continues a packet. It must be set exactly when the previous
        // page's last lacing value was 255.
        if (bool(page.flags & 1) != open) return layout;
        size_t body = at + 27 + segments;
        for (size_t s = 0; s < segments; ++s) {
            const size_t lace = uint8_t(bytes[at + 27 + s]);
            packet.append(bytes, body, lace);
            body += lace;
            // A lacing value below 255 ends a packet. So a 600-byte packet is laced 255, 255, 90,
            // and a 510-byte one is laced 255, 255, 0.
            if (lace < 255) {
                layout.packets.push_back(packet);
                packet.clear();
                ++page.packetsEnded;
            }
        }
        open = segments > 0 && uint8_t(bytes[at + 27 + segments - 1]) == 255;
        layout.pages.push_back(page);
        at += total;
    }
    // The file counts as whole only if at least one page was read and no packet is left waiting
    // for another page.
    layout.ok = !open && !layout.pages.empty();
    return layout;
}

// The header must be exactly 30 bytes with version 0. Byte 28 holds two block size exponents, and
// its upper four bits give the long block, so 0xB8 yields 1 << 11 = 2048 samples. ok reflects only
// the framing bit in byte 29.
VorbisIdentification ParseIdentification(const std::string& p) {
    VorbisIdentification id;
    if (p.size() != 30 || p.compare(0, 7, "\x01vorbis") != 0 || Le32(p, 7) != 0) return id;
    id.channels = uint8_t(p[11]);
    id.rate = int(Le32(p, 12));
    id.maximum = int32_t(Le32(p, 16));
    id.nominal = int32_t(Le32(p, 20));
    id.minimum = int32_t(Le32(p, 24));
    id.longBlock = 1 << (uint8_t(p[28]) >> 4);
    id.ok = (p[29] & 1) == 1;  // framing bit
    return id;
}

std::vector<std::string> ParseComments(const std::string& p) {
    std::vector<std::string> out;
    // After the 7-byte packet type and name come a length-prefixed vendor string, a 32-bit count,
    // and that many length-prefixed entries. 11 bytes is the least that can hold the name and a
    // vendor length.
    if (p.size() < 11 || p.compare(0, 7, "\x03vorbis") != 0) return out;
    size_t at = 7;
    auto text = [&](std::string& s) {
        // These checks subtract from the size rather than add to at, and at never exceeds the
        // size, so a huge stated length cannot wrap around. A truncated entry drops every entry,
        // not just the last one.
        if (p.size() - at < 4) return false;
        const uint32_t n = Le32(p, at);
        at += 4;
        if (p.size() - at < n) return false;
        s = p.substr(at, n);
        at += n;
        return true;
    };
    std::string vendor;
    if (!text(vendor) || p.size() - at < 4) return out;
    const uint32_t count = Le32(p, at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        std::string entry;
        if (!text(entry)) return {};
        out.push_back(entry);
    }
    return out;
}

// The do/while(false) lets each failure break out to the shared cleanup. failed stays true unless
// the read loop finishes, so any early break leaves ok false.
FfmpegAudio DecodeOggWithFfmpeg(const std::string& path) {
    FfmpegAudio a;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return a;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool failed = true;
    // Converts one decoded frame from planar float to interleaved 16-bit, scaling by 32768 and
    // clamping. For example, 1.0 becomes 32767, and -1.0 stays -32768. It relies on the planar
    // float check below.
    auto take = [&] {
        const int n = frame->nb_samples;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < a.channels; ++c) {
                const float v = reinterpret_cast<const float*>(frame->extended_data[c])[i];
                a.samples.push_back(
                    int16_t(std::clamp(std::lround(double(v) * 32768.0), -32768L, 32767L)));
            }
    };
    do {
        if (avformat_find_stream_info(fmt, nullptr) < 0) break;
        const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0) break;
        AVStream* st = fmt->streams[index];
        a.tags = FfmpegTags(path, TagPlace::kContainerAndStream);
        // FFmpeg's own decoder, not the library that wrote the file.
        const AVCodec* codec = avcodec_find_decoder_by_name("vorbis");
        if (!codec || st->codecpar->codec_id != AV_CODEC_ID_VORBIS) break;
        dec = avcodec_alloc_context3(codec);
        if (!dec || avcodec_parameters_to_context(dec, st->codecpar) < 0 ||
            avcodec_open2(dec, codec, nullptr) < 0)
            break;
        if (dec->sample_fmt != AV_SAMPLE_FMT_FLTP) break;
        a.rate = dec->sample_rate;
        a.channels = dec->ch_layout.nb_channels;
        bool error = false;
        while (!error && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == index && avcodec_send_packet(dec, pkt) < 0) error = true;
            av_packet_unref(pkt);
            while (!error && avcodec_receive_frame(dec, frame) == 0) take();
        }
        // Sending nullptr puts the decoder into draining mode, so the frames it still holds can be
        // received.
        avcodec_send_packet(dec, nullptr);
        while (!error && avcodec_receive_frame(dec, frame) == 0) take();
        failed = error;
    } while (false);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    a.ok = !failed;
    return a;
}

// First searches lags of 0 to 3999 frames for the best raw dot product on the first channel over a
// probe window. It then computes the Pearson coefficient over all channels at that lag. With
// 132300 frames, probe is 8192 and start is 4096; with 8000 frames they fall to 4000 and 2000.
double AlignedCorrelation(const std::vector<int16_t>& reference,
                          const std::vector<int16_t>& decoded, int channels) {
    const size_t refFrames = reference.size() / size_t(channels);
    const size_t decFrames = decoded.size() / size_t(channels);
    const size_t probe = std::min<size_t>(8192, refFrames / 2);
    const size_t start = std::min<size_t>(4096, refFrames / 4);
    size_t best = 0;
    double bestScore = -1e300;
    for (size_t lag = 0; lag < 4000 && start + lag + probe <= decFrames; ++lag) {
        double score = 0;
        for (size_t i = start; i < start + probe; ++i)
            score +=
                double(reference[i * size_t(channels)]) * decoded[(i + lag) * size_t(channels)];
        if (score > bestScore) bestScore = score, best = lag;
    }
    // The single-pass sums give the covariance and the two variances. With zero variance or fewer
    // than two samples the function returns 0 rather than dividing.
    double sr = 0, sd = 0, srr = 0, sdd = 0, srd = 0, n = 0;
    for (size_t i = 0; i < refFrames && i + best < decFrames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double r = reference[i * size_t(channels) + size_t(c)];
            const double d = decoded[(i + best) * size_t(channels) + size_t(c)];
            sr += r, sd += d, srr += r * r, sdd += d * d, srd += r * d, n += 1;
        }
    if (n < 2) return 0;
    const double cov = srd - sr * sd / n;
    const double vr = srr - sr * sr / n, vd = sdd - sd * sd / n;
    return vr > 0 && vd > 0 ? cov / std::sqrt(vr * vd) : 0;
}

}  // namespace brevimo::test
