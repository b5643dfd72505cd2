// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/OggWriter.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Text.h"
#include "sources/InputTypes.h"
#include "tags/TagFill.h"
#include "writers/PictureBlock.h"

namespace brevimo {

// The libogg and libvorbis objects of one file, with what has been set up of them.
struct COggWriter::State {
    ogg_stream_state stream{};
    ogg_page page{};
    ogg_packet packet{};
    vorbis_info info{};
    vorbis_comment comments{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool streamInit = false;
    bool analysisInit = false;

    State() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comments);
    }
    ~State() {
        if (streamInit) ogg_stream_clear(&stream);
        if (analysisInit) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comments);
        vorbis_info_clear(&info);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

COggWriter::COggWriter() = default;

COggWriter::~COggWriter() {
    Close();
}

bool COggWriter::Open(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return false;
    m_file = file;
    m_state = std::make_unique<State>();
    return true;
}

bool COggWriter::SetEncoding(int sampleRate, int channels, int bitsPerSecond) {
    if (!m_state || m_configured) return false;
    m_sampleRate = sampleRate;
    m_channels = channels;
    vorbis_info& info = m_state->info;
    // Management off leaves the nominal rate as the target of a variable bit rate.
    m_configured =
        channels >= 1 && channels <= 2 &&
        vorbis_encode_setup_managed(&info, channels, sampleRate, -1, bitsPerSecond, -1) == 0 &&
        vorbis_encode_ctl(&info, OV_ECTL_RATEMANAGE2_SET, nullptr) == 0 &&
        vorbis_encode_setup_init(&info) == 0;
    return m_configured;
}

void COggWriter::SetTags(const TagRecord& r) {
    if (!m_state || m_started) return;
    for (const auto& [name, text] : VorbisComments(r))
        vorbis_comment_add_tag(&m_state->comments, name.c_str(), text.c_str());
}

std::string R128GainFromReplayGain(const std::string& replayGain) {
    char* end = nullptr;
    const double db = std::strtod(replayGain.c_str(), &end);
    if (end == replayGain.c_str() || !std::isfinite(db)) return {};
    const double q78 = std::nearbyint((db + (-23.0 - -18.0)) * 256.0);
    return std::to_string(static_cast<int>(std::clamp(q78, -32768.0, 32767.0)));
}

std::vector<std::pair<std::string, std::string>> VorbisComments(const TagRecord& r,
                                                                CommentStream stream) {
    // The full date stands for the year when it is the same year told more precisely.
    const std::string& fullDate = r.Extra("DATE");
    const bool dateForYear = !fullDate.empty() && (r.year.empty() || fullDate.starts_with(r.year));
    const std::pair<const char*, const std::string*> fields[] = {
        {"TITLE", &r.title},       {"ARTIST", &r.artist},
        {"ALBUM", &r.album},       {"DATE", dateForYear ? &fullDate : &r.year},
        {"GENRE", &r.genre},       {"COMMENT", &r.comment},
        {"COMPOSER", &r.composer}, {"COPYRIGHT", &r.copyright},
    };
    std::vector<std::pair<std::string, std::string>> comments;
    std::string utf8;
    for (const auto& [name, text] : fields)
        if (ToUtf8(*text, utf8) == 0) comments.emplace_back(name, utf8);
    // The track goes over as its own text ("07" stays "07"), but only when it names a track.
    if (LeadingNumber(r.trackText) > 0 && ToUtf8(r.trackText, utf8) == 0)
        comments.emplace_back("TRACKNUMBER", utf8);

    for (const auto& [key, values] : r.extra) {
        std::string name = key;
        if (stream == CommentStream::kOpus && key.starts_with("REPLAYGAIN_")) {
            // Players apply R128 gains to Opus and ignore the other names (RFC 7845).
            if (key != "REPLAYGAIN_TRACK_GAIN" && key != "REPLAYGAIN_ALBUM_GAIN") continue;
            name = key == "REPLAYGAIN_TRACK_GAIN" ? "R128_TRACK_GAIN" : "R128_ALBUM_GAIN";
            if (std::string gain = R128GainFromReplayGain(r.Extra(key)); !gain.empty())
                comments.emplace_back(name, gain);
            continue;
        }
        // The full date is already there, in the year's place.
        const size_t first = key == "DATE" && dateForYear ? 1 : 0;
        for (size_t i = first; i < values.size(); ++i)
            if (ToUtf8(values[i], utf8) == 0) comments.emplace_back(name, utf8);
    }
    if (stream != CommentStream::kFlac)
        for (const TagRecord::Picture& picture : r.pictures)
            if (std::string block = FlacPictureBlock(picture); !block.empty())
                comments.emplace_back("METADATA_BLOCK_PICTURE", Base64(block));
    return comments;
}

bool COggWriter::WritePage(const void* header, long headerBytes, const void* body, long bodyBytes) {
    if (m_failed || !m_file) return false;
    const auto h = static_cast<size_t>(headerBytes), b = static_cast<size_t>(bodyBytes);
    if (std::fwrite(header, 1, h, m_file) != h || std::fwrite(body, 1, b, m_file) != b)
        m_failed = true;
    return !m_failed;
}

bool COggWriter::WriteHeaders(int serial) {
    if (!m_configured || m_started) return false;
    State& s = *m_state;
    // Cleared also after a failed set-up: the zeroed state makes that harmless.
    s.analysisInit = true;
    if (vorbis_analysis_init(&s.dsp, &s.info) != 0) return false;
    vorbis_block_init(&s.dsp, &s.block);
    ogg_stream_init(&s.stream, serial);
    s.streamInit = true;
    m_started = true;

    ogg_packet identification, comments, codebooks;
    if (vorbis_analysis_headerout(&s.dsp, &s.comments, &identification, &comments, &codebooks)) {
        m_failed = true;
        return false;
    }
    ogg_stream_packetin(&s.stream, &identification);
    ogg_stream_packetin(&s.stream, &comments);
    ogg_stream_packetin(&s.stream, &codebooks);
    while (ogg_stream_flush(&s.stream, &s.page) != 0)
        if (!WritePage(s.page.header, s.page.header_len, s.page.body, s.page.body_len))
            return false;
    return true;
}

bool COggWriter::Write(const int16_t* left, const int16_t* right, int count) {
    if (!m_started || m_failed) return false;
    if (m_ended) return count < 1;
    State& s = *m_state;
    if (count >= 1) {
        if (!left) return false;
        if (!right) right = left;
        float** buffer = vorbis_analysis_buffer(&s.dsp, count);
        constexpr float kScale = 1.0f / 32768.0f;
        for (int i = 0; i < count; ++i) buffer[0][i] = static_cast<float>(left[i]) * kScale;
        if (m_channels == 2)
            for (int i = 0; i < count; ++i) buffer[1][i] = static_cast<float>(right[i]) * kScale;
        vorbis_analysis_wrote(&s.dsp, count);
    } else {
        vorbis_analysis_wrote(&s.dsp, 0);
    }

    bool eosWritten = false;
    while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
        vorbis_analysis(&s.block, nullptr);
        vorbis_bitrate_addblock(&s.block);
        while (vorbis_bitrate_flushpacket(&s.dsp, &s.packet) != 0) {
            ogg_stream_packetin(&s.stream, &s.packet);
            while (!eosWritten && ogg_stream_pageout(&s.stream, &s.page) != 0) {
                if (!WritePage(s.page.header, s.page.header_len, s.page.body, s.page.body_len))
                    return false;
                if (ogg_page_eos(&s.page)) eosWritten = true;
            }
        }
    }
    // The last block's packet carries the end-of-stream mark, so its page was the last one.
    if (count < 1) m_ended = true;
    return true;
}

bool COggWriter::Close() {
    bool ok = !m_failed;
    // A stream that was started but never ended is not a complete file.
    if (m_started && !m_ended) ok = false;
    if (m_file) {
        if (std::fclose(m_file) != 0) ok = false;
        m_file = nullptr;
    }
    m_state.reset();
    m_sampleRate = 0;
    m_channels = 0;
    m_configured = m_started = m_ended = m_failed = false;
    return ok;
}

int SnapOggBitrate(int kbps) {
    if (kbps >= kOggBitrates.back()) return kOggBitrates.back();
    if (kbps < kOggBitrates.front()) return kOggBitrates.front();
    // lower <= kbps < upper; the upper entry only when strictly nearer.
    const auto upper = std::upper_bound(kOggBitrates.begin(), kOggBitrates.end(), kbps);
    const int lower = *(upper - 1);
    return *upper - kbps < kbps - lower ? *upper : lower;
}

bool OggBitrateRange(int sampleRate, int channels, int& minKbps, int& maxKbps) {
    struct Row {
        int rate, stereoMin, stereoMax, monoMin, monoMax;
    };
    static constexpr Row kRows[] = {
        {8000, 16, 80, 8, 40},     {11025, 16, 96, 16, 48},   {12000, 16, 96, 16, 48},
        {16000, 24, 160, 16, 80},  {22050, 32, 160, 16, 80},  {24000, 32, 160, 16, 80},
        {32000, 40, 320, 32, 160}, {44100, 48, 480, 32, 224}, {48000, 48, 480, 32, 224},
    };
    for (const Row& row : kRows) {
        if (row.rate != sampleRate) continue;
        minKbps = channels == 2 ? row.stereoMin : row.monoMin;
        maxKbps = channels == 2 ? row.stereoMax : row.monoMax;
        return true;
    }
    return false;
}

bool OggEncoderAccepts(int sampleRate, int channels, int kbps) {
    if (channels < 1 || channels > 2 || kbps <= 0 || kbps > 1'000'000) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    const bool ok =
        vorbis_encode_setup_managed(&info, channels, sampleRate, -1, kbps * 1000, -1) == 0 &&
        vorbis_encode_ctl(&info, OV_ECTL_RATEMANAGE2_SET, nullptr) == 0 &&
        vorbis_encode_setup_init(&info) == 0;
    vorbis_info_clear(&info);
    return ok;
}

namespace {

// The bit rate Auto picks, and the one a zero OGGBitRate falls back to: 16, 32 or 64 kbit/s per
// channel by the sample rate.
int KbpsByRate(int sampleRate, int channels) {
    return channels * (sampleRate < 22050 ? 16 : sampleRate < 44100 ? 32 : 64);
}

// The list entry nearest kbps that the encoder accepts at this rate and channel count, the
// lower one on a tie; 0 when it accepts none.
int NearestAccepted(int sampleRate, int channels, int kbps) {
    int best = 0;
    for (int entry : kOggBitrates) {
        if (!OggEncoderAccepts(sampleRate, channels, entry)) continue;
        if (best == 0 || std::abs(entry - kbps) < std::abs(best - kbps)) best = entry;
    }
    return best;
}

}  // namespace

OggEncoding SelectOggEncoding(const OggOptions& s, const OggSourceFacts& src) {
    OggEncoding e;
    if (s.AutoDestOGGEncodingParam) {
        e.sampleRate = src.sampleRate;
        e.channels = src.channels;
        e.kbps = KbpsByRate(e.sampleRate, e.channels);
    } else {
        e.sampleRate = s.OGGSampleRate != 0 ? s.OGGSampleRate : src.sampleRate;
        e.channels = s.OGGChannels != 0 ? s.OGGChannels : src.channels;
        int requested = s.OGGBitRate;
        if (requested == 0)
            requested = src.typeCode == kInputMp3 || src.typeCode == kInputOgg
                            ? src.bitrate
                            : KbpsByRate(e.sampleRate, e.channels);
        e.kbps = SnapOggBitrate(requested);
        int lo = 0, hi = 0;
        if (OggBitrateRange(e.sampleRate, e.channels, lo, hi)) e.kbps = std::clamp(e.kbps, lo, hi);
    }
    // The writer takes one or two channels; any other stored count means mono.
    if (e.channels != 2) e.channels = 1;
    if (OggEncoderAccepts(e.sampleRate, e.channels, e.kbps)) return e;

    // The encoder sets up a nominal bit rate only from 8000 to 50000 Hz: a rate beyond that
    // (96000 Hz taken over from the source) is encoded at the nearest usual rate instead.
    if (NearestAccepted(e.sampleRate, e.channels, e.kbps) == 0)
        e.sampleRate = e.sampleRate > 48000 ? 48000 : 8000;
    // Rates the table does not list (37800, 50000 Hz) get what the encoder takes there.
    if (!OggEncoderAccepts(e.sampleRate, e.channels, e.kbps))
        e.kbps = NearestAccepted(e.sampleRate, e.channels, e.kbps);
    return e;
}

int OggSerialForPosition(int batchPosition) {
    // The C library's generator in a state of its own, seeded as rand() is by default.
    random_data data;
    std::memset(&data, 0, sizeof data);
    char state[128] = {};
    if (initstate_r(1, state, sizeof state, &data) != 0) return 0;
    int32_t value = 0;
    for (int i = 0; i < std::max(batchPosition, 1); ++i) random_r(&data, &value);
    return value;
}

}  // namespace brevimo
