#include "platform/mp4/Mp4.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brevimo::mp4 {

struct Mp4File {
    // Writing
    AVFormatContext* fmt = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    bool failed = false;
    int64_t nextDts = 0;
    bool firstSample = true;
    std::string path;
    // Rendering offsets in runs of (sample count, offset), for the composition offset table
    // the muxer leaves out of audio tracks.
    std::vector<std::pair<uint32_t, uint32_t>> offsets;
    bool anyOffset = false;
    // Reading
    std::unique_ptr<TagLib::MP4::File> reader;

    ~Mp4File() {
        av_packet_free(&packet);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }

    bool WriteHeader() {
        if (headerWritten) return true;
        if (!stream || failed) return false;
        if (avformat_write_header(fmt, nullptr) < 0) {
            failed = true;
            return false;
        }
        headerWritten = true;
        return true;
    }

    bool SetItem(const char* key, const char* value) {
        if (!fmt || !value || !*value) return false;
        return av_dict_set(&fmt->metadata, key, value, 0) >= 0;
    }
};

MP4FileHandle MP4CreateExx(const char* path) {
    if (!path) return nullptr;
    auto file = std::make_unique<Mp4File>();
    // One flavour for .m4a, .mp4 and .m4b alike, so the three carry the same bytes.
    if (avformat_alloc_output_context2(&file->fmt, nullptr, "ipod", path) < 0 || !file->fmt)
        return nullptr;
    file->packet = av_packet_alloc();
    if (!file->packet) return nullptr;
    if (avio_open(&file->fmt->pb, path, AVIO_FLAG_WRITE) < 0) return nullptr;
    file->path = path;
    return file.release();
}

bool MP4SetTimeScaleExx(MP4FileHandle file, uint32_t timeScale) {
    if (!file || !file->fmt || file->headerWritten || timeScale == 0) return false;
    return av_opt_set_int(file->fmt->priv_data, "movie_timescale", timeScale, 0) >= 0;
}

MP4TrackId MP4AddAudioTrackExx(MP4FileHandle file, uint32_t timeScale, MP4Duration sampleDuration,
                               uint8_t audioType) {
    if (!file || !file->fmt || file->stream || file->headerWritten) return MP4_INVALID_TRACK_ID;
    if (audioType != MP4_MPEG4_AUDIO_TYPE || timeScale == 0 || timeScale > INT32_MAX)
        return MP4_INVALID_TRACK_ID;
    (void)sampleDuration;  // every sample brings its duration to MP4WriteSampleExx
    AVStream* st = avformat_new_stream(file->fmt, nullptr);
    if (!st) return MP4_INVALID_TRACK_ID;
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_AAC;
    st->codecpar->sample_rate = static_cast<int>(timeScale);
    st->time_base = AVRational{1, static_cast<int>(timeScale)};
    file->stream = st;
    return static_cast<MP4TrackId>(st->index + 1);
}

bool MP4SetAudioProfileLevelExx(MP4FileHandle file, uint8_t level) {
    if (!file || !file->fmt || file->headerWritten) return false;
    return av_opt_set_int(file->fmt->priv_data, "iods_audio_profile", level, 0) >= 0;
}

bool MP4SetTrackESConfigurationExx(MP4FileHandle file, MP4TrackId track, const uint8_t* config,
                                   uint32_t size) {
    if (!file || !file->stream || track != MP4TrackId(file->stream->index + 1) ||
        file->headerWritten || !config || size < 2)
        return false;
    AVCodecParameters* par = file->stream->codecpar;
    av_freep(&par->extradata);
    par->extradata_size = 0;
    par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return false;
    std::memcpy(par->extradata, config, size);
    par->extradata_size = static_cast<int>(size);
    // The channel configuration follows the 5-bit object type and the 4-bit rate index.
    const int rateIndex = ((config[0] & 0x07) << 1) | (config[1] >> 7);
    int channels = (config[1] >> 3) & 0x0F;
    if (rateIndex == 15 && size >= 5) channels = (config[4] >> 3) & 0x0F;
    if (channels < 1) channels = 2;
    av_channel_layout_uninit(&par->ch_layout);
    av_channel_layout_default(&par->ch_layout, channels);
    par->frame_size = 1024;
    return true;
}

bool MP4WriteSampleExx(MP4FileHandle file, MP4TrackId track, const uint8_t* bytes, uint32_t size,
                       MP4Duration duration, MP4Duration renderingOffset, bool isSyncSample) {
    if (!file || !file->stream || track != MP4TrackId(file->stream->index + 1) || !bytes ||
        size == 0 || duration > INT32_MAX || renderingOffset > INT32_MAX)
        return false;
    if (duration == 0) return true;
    if (!file->WriteHeader()) return false;
    AVPacket* pkt = file->packet;
    if (av_new_packet(pkt, static_cast<int>(size)) < 0) return false;
    std::memcpy(pkt->data, bytes, size);
    pkt->stream_index = file->stream->index;
    // The first sample's offset is the encoder delay. Starting the decoding times that much
    // before zero makes the muxer's edit list skip exactly those samples, so players that
    // honour it play the stream gap-free; the offsets themselves go into the table at close.
    if (file->firstSample) file->nextDts = -static_cast<int64_t>(renderingOffset);
    file->firstSample = false;
    pkt->dts = file->nextDts;
    pkt->pts = file->nextDts + static_cast<int64_t>(renderingOffset);
    const auto offset = static_cast<uint32_t>(renderingOffset);
    if (!file->offsets.empty() && file->offsets.back().second == offset)
        ++file->offsets.back().first;
    else
        file->offsets.emplace_back(1u, offset);
    file->anyOffset = file->anyOffset || offset != 0;
    pkt->duration = static_cast<int64_t>(duration);
    if (isSyncSample) pkt->flags |= AV_PKT_FLAG_KEY;
    const int rc = av_write_frame(file->fmt, pkt);
    av_packet_unref(pkt);
    file->nextDts += static_cast<int64_t>(duration);
    if (rc < 0 || file->fmt->pb->error < 0) file->failed = true;
    return !file->failed;
}

bool MP4SetMetadataNameExx(MP4FileHandle file, const char* value) {
    return file && file->SetItem("title", value);
}
bool MP4SetMetadataArtistExx(MP4FileHandle file, const char* value) {
    return file && file->SetItem("artist", value);
}
bool MP4SetMetadataAlbumExx(MP4FileHandle file, const char* value) {
    return file && file->SetItem("album", value);
}
bool MP4SetMetadataTrackExx(MP4FileHandle file, uint16_t track, uint16_t totalTracks) {
    if (!file) return false;
    const std::string text = std::to_string(track) + "/" + std::to_string(totalTracks);
    return file->SetItem("track", text.c_str());
}
bool MP4SetMetadataYearExx(MP4FileHandle file, const char* value) {
    return file && file->SetItem("date", value);
}
bool MP4SetMetadataGenreExx(MP4FileHandle file, const char* value) {
    return file && file->SetItem("genre", value);
}
bool MP4SetMetadataCommentExx(MP4FileHandle file, const char* value) {
    return file && file->SetItem("comment", value);
}
bool MP4SetMetadataWriterExx(MP4FileHandle file, const char* value) {
    return file && file->SetItem("composer", value);
}

MP4FileHandle MP4ReadExx(const char* path) {
    if (!path) return nullptr;
    auto file = std::make_unique<Mp4File>();
    file->reader = std::make_unique<TagLib::MP4::File>(path, false);
    if (!file->reader->isValid() || !file->reader->tag()) return nullptr;
    return file.release();
}

namespace {

bool GetText(MP4FileHandle file, const char* key, char** value) {
    if (!file || !file->reader || !value) return false;
    const TagLib::MP4::Tag* tag = file->reader->tag();
    if (!tag || !tag->contains(key)) return false;
    const TagLib::StringList texts = tag->item(key).toStringList();
    if (texts.isEmpty()) return false;
    const std::string utf8 = texts.front().to8Bit(true);
    *value = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (!*value) return false;
    std::memcpy(*value, utf8.c_str(), utf8.size() + 1);
    return true;
}

}  // namespace

bool MP4GetMetadataNameExx(MP4FileHandle file, char** value) {
    return GetText(file, "\251nam", value);
}
bool MP4GetMetadataArtistExx(MP4FileHandle file, char** value) {
    return GetText(file, "\251ART", value);
}
bool MP4GetMetadataAlbumExx(MP4FileHandle file, char** value) {
    return GetText(file, "\251alb", value);
}
bool MP4GetMetadataYearExx(MP4FileHandle file, char** value) {
    return GetText(file, "\251day", value);
}
bool MP4GetMetadataGenreExx(MP4FileHandle file, char** value) {
    // TagLib turns a numeric genre (gnre) into its name under ©gen.
    return GetText(file, "\251gen", value);
}
bool MP4GetMetadataCommentExx(MP4FileHandle file, char** value) {
    return GetText(file, "\251cmt", value);
}
bool MP4GetMetadataWriterExx(MP4FileHandle file, char** value) {
    return GetText(file, "\251wrt", value);
}
bool MP4GetMetadataTrackExx(MP4FileHandle file, uint16_t* track, uint16_t* totalTracks) {
    if (!file || !file->reader || !track || !totalTracks) return false;
    const TagLib::MP4::Tag* tag = file->reader->tag();
    if (!tag || !tag->contains("trkn")) return false;
    const TagLib::MP4::Item::IntPair pair = tag->item("trkn").toIntPair();
    *track = static_cast<uint16_t>(pair.first);
    *totalTracks = static_cast<uint16_t>(pair.second);
    return true;
}

void FreeMemExx(void* memory) {
    std::free(memory);
}

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The box of `type` among the children in [begin, end): its offset, or -1.
long FindBox(const std::vector<uint8_t>& d, size_t begin, size_t end, const char* type) {
    while (begin + 8 <= end) {
        const uint32_t size = Be32(&d[begin]);
        if (size < 8 || size > end - begin) return -1;
        if (std::memcmp(&d[begin + 4], type, 4) == 0) return static_cast<long>(begin);
        begin += size;
    }
    return -1;
}

// Adds the composition offset table (ctts) after the track's stts. The muxer writes the movie
// box last, after the media data, so growing it moves no sample and no chunk offset changes.
bool AddCompositionOffsets(const std::string& path,
                           const std::vector<std::pair<uint32_t, uint32_t>>& runs) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    bool ok = false;
    // Top-level boxes up to the movie box, which must be the last one.
    uint64_t pos = 0, moovPos = 0, moovSize = 0;
    uint8_t head[16];
    for (;;) {
        if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0 || std::fread(head, 1, 8, f) != 8)
            break;
        uint64_t size = Be32(head);
        if (size == 1) {
            if (std::fread(head + 8, 1, 8, f) != 8) break;
            size = uint64_t(Be32(head + 8)) << 32 | Be32(head + 12);
        }
        if (size < 8) break;
        if (std::memcmp(head + 4, "moov", 4) == 0) {
            moovPos = pos;
            moovSize = size;
        }
        pos += size;
    }
    std::vector<uint8_t> moov(moovSize);
    if (moovSize >= 8 && moovPos + moovSize == pos && moovSize < (1u << 30) &&
        std::fseek(f, static_cast<long>(moovPos), SEEK_SET) == 0 &&
        std::fread(moov.data(), 1, moov.size(), f) == moov.size()) {
        // moov > trak > mdia > minf > stbl > stts
        std::vector<size_t> chain;  // the boxes that grow with the table
        size_t begin = 0, end = moov.size();
        bool found = true;
        for (const char* type : {"moov", "trak", "mdia", "minf", "stbl"}) {
            const long at = FindBox(moov, begin, end, type);
            if (at < 0) {
                found = false;
                break;
            }
            chain.push_back(static_cast<size_t>(at));
            begin = static_cast<size_t>(at) + 8;
            end = static_cast<size_t>(at) + Be32(&moov[static_cast<size_t>(at)]);
        }
        const long stts = found ? FindBox(moov, begin, end, "stts") : -1;
        if (stts >= 0) {
            std::vector<uint8_t> ctts(16 + 8 * runs.size(), 0);
            PutBe32(&ctts[0], static_cast<uint32_t>(ctts.size()));
            std::memcpy(&ctts[4], "ctts", 4);
            PutBe32(&ctts[12], static_cast<uint32_t>(runs.size()));
            for (size_t i = 0; i < runs.size(); ++i) {
                PutBe32(&ctts[16 + 8 * i], runs[i].first);
                PutBe32(&ctts[20 + 8 * i], runs[i].second);
            }
            const size_t at = static_cast<size_t>(stts) + Be32(&moov[static_cast<size_t>(stts)]);
            moov.insert(moov.begin() + static_cast<long>(at), ctts.begin(), ctts.end());
            for (size_t box : chain)
                PutBe32(&moov[box], Be32(&moov[box]) + static_cast<uint32_t>(ctts.size()));
            ok = std::fseek(f, static_cast<long>(moovPos), SEEK_SET) == 0 &&
                 std::fwrite(moov.data(), 1, moov.size(), f) == moov.size();
        }
    }
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace

bool MP4CloseExx(MP4FileHandle file) {
    if (!file) return true;
    bool ok = true;
    if (file->fmt) {
        ok = file->WriteHeader() && !file->failed;
        if (ok && av_write_trailer(file->fmt) < 0) ok = false;
        if (file->fmt->pb) {
            if (file->fmt->pb->error < 0) ok = false;
            if (avio_closep(&file->fmt->pb) < 0) ok = false;
        }
        if (ok && file->anyOffset) ok = AddCompositionOffsets(file->path, file->offsets);
    }
    delete file;
    return ok;
}

}  // namespace brevimo::mp4
