// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mp4/Mp4.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace brevimo::mp4 {

// The object behind MP4FileHandle in both directions: a writer uses the libav muxer fields and a
// reader uses only reader; MP4CloseExx releases a handle of either kind.
struct Mp4File {
    // Writing
    AVFormatContext* fmt = nullptr;
    // The file's one audio track, set by MP4AddAudioTrackExx; its index plus one is the track id
    // that every call checks.
    AVStream* stream = nullptr;
    // Allocated once and reused for every sample, and unreferenced after each write.
    AVPacket* packet = nullptr;
    // The header is written lazily, on the first sample or at close, so timescale, profile,
    // decoder config and edit start must all be set before that.
    bool headerWritten = false;
    // Sticky: once set, WriteHeader, MP4WriteSampleExx and MP4CloseExx all report failure.
    bool failed = false;
    // Decoding time of the next sample in units of 1/timeScale, which with the time base set below
    // means samples.
    int64_t nextDts = 0;
    // Samples to hide at the start through an edit list; it can be set only before the first
    // sample.
    int64_t editStart = 0;
    bool firstSample = true;
    // Reading
    std::unique_ptr<TagLib::MP4::File> reader;

    // Frees whatever MP4CreateExx had built before failing, or whatever MP4CloseExx leaves;
    // avio_closep also nulls pb, so it is never closed twice.
    ~Mp4File() {
        av_packet_free(&packet);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }

    // Idempotent; it refuses when there is no track, and a failed header marks the file failed so
    // that it is not tried again.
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

    // Null or empty values are skipped and report false; setting a key again replaces its earlier
    // value.
    bool SetItem(const char* key, const char* value) {
        if (!fmt || !value || !*value) return false;
        return av_dict_set(&fmt->metadata, key, value, 0) >= 0;
    }
};

// On any failed step null is returned, and the unique_ptr's destructor frees what was already
// made.
MP4FileHandle MP4CreateExx(const char* path) {
    if (!path) return nullptr;
    auto file = std::make_unique<Mp4File>();
    // One flavour for .m4a, .mp4 and .m4b alike, so the three carry the same bytes.
    if (avformat_alloc_output_context2(&file->fmt, nullptr, "ipod", path) < 0 || !file->fmt)
        return nullptr;
    file->packet = av_packet_alloc();
    if (!file->packet) return nullptr;
    // The output file is opened here, before any track exists.
    if (avio_open(&file->fmt->pb, path, AVIO_FLAG_WRITE) < 0) return nullptr;
    return file.release();
}

bool MP4SetTimeScaleExx(MP4FileHandle file, uint32_t timeScale) {
    // Sets the muxer's movie_timescale option, only before the header is written and never to 0.
    if (!file || !file->fmt || file->headerWritten || timeScale == 0) return false;
    return av_opt_set_int(file->fmt->priv_data, "movie_timescale", timeScale, 0) >= 0;
}

MP4TrackId MP4AddAudioTrackExx(MP4FileHandle file, uint32_t timeScale, MP4Duration sampleDuration,
                               uint8_t audioType) {
    // Only one track per file is allowed, and only before the header is written.
    if (!file || !file->fmt || file->stream || file->headerWritten) return MP4_INVALID_TRACK_ID;
    // timeScale must fit an int, the type of both sample_rate and the time base denominator.
    if (audioType != MP4_MPEG4_AUDIO_TYPE || timeScale == 0 || timeScale > INT32_MAX)
        return MP4_INVALID_TRACK_ID;
    (void)sampleDuration;  // every sample brings its duration to MP4WriteSampleExx
    AVStream* st = avformat_new_stream(file->fmt, nullptr);
    if (!st) return MP4_INVALID_TRACK_ID;
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_AAC;
    st->codecpar->sample_rate = static_cast<int>(timeScale);
    // A time base of 1/timeScale lets the caller's durations and timestamps pass through
    // unchanged.
    st->time_base = AVRational{1, static_cast<int>(timeScale)};
    file->stream = st;
    // Track ids are the stream index plus one, so the first track is 1.
    return static_cast<MP4TrackId>(st->index + 1);
}

bool MP4SetAudioProfileLevelExx(MP4FileHandle file, uint8_t level) {
    if (!file || !file->fmt || file->headerWritten) return false;
    // Stored as the muxer's iods_audio_profile option, which is written with the header.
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
    // The zero-filled padding after the config is what libav expects at the end of extradata.
    par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return false;
    std::memcpy(par->extradata, config, size);
    par->extradata_size = static_cast<int>(size);
    // The channel configuration follows the 5-bit object type and the 4-bit rate index.
    const int rateIndex = ((config[0] & 0x07) << 1) | (config[1] >> 7);
    int channels = (config[1] >> 3) & 0x0F;
    // Rate index 15 is followed by an explicit 24-bit rate, which moves the channel field to the
    // upper bits of byte 4.
    if (rateIndex == 15 && size >= 5) channels = (config[4] >> 3) & 0x0F;
    // A channel field of 0 is taken as 2 channels.
    if (channels < 1) channels = 2;
    av_channel_layout_uninit(&par->ch_layout);
    av_channel_layout_default(&par->ch_layout, channels);
    // Each packet is taken to hold 1024 samples.
    par->frame_size = 1024;
    return true;
}

bool MP4SetTrackEditStartExx(MP4FileHandle file, MP4TrackId track, MP4Duration samples) {
    // Allowed only before the first sample, because that sample's decoding time is what carries
    // the edit.
    if (!file || !file->stream || track != MP4TrackId(file->stream->index + 1) ||
        !file->firstSample || samples > INT32_MAX)
        return false;
    file->editStart = static_cast<int64_t>(samples);
    return true;
}

bool MP4WriteSampleExx(MP4FileHandle file, MP4TrackId track, const uint8_t* bytes, uint32_t size,
                       MP4Duration duration, MP4Duration renderingOffset, bool isSyncSample) {
    if (!file || !file->stream || track != MP4TrackId(file->stream->index + 1) || !bytes ||
        size == 0 || duration > INT32_MAX || renderingOffset != 0)
        return false;
    // A sample of zero duration is accepted and dropped without touching the file.
    if (duration == 0) return true;
    // The first sample writes the header, after which the track setters refuse any change.
    if (!file->WriteHeader()) return false;
    AVPacket* pkt = file->packet;
    if (av_new_packet(pkt, static_cast<int>(size)) < 0) return false;
    std::memcpy(pkt->data, bytes, size);
    pkt->stream_index = file->stream->index;
    // Decoding times that begin the edit's start before zero make the muxer write an edit list
    // that skips exactly those samples and ends where the last sample does.
    if (file->firstSample) file->nextDts = -file->editStart;
    file->firstSample = false;
    // With editStart 2112 and 1024-sample packets, the decoding times run -2112, -1088, -64, 960,
    // and so on.
    pkt->dts = pkt->pts = file->nextDts;
    pkt->duration = static_cast<int64_t>(duration);
    if (isSyncSample) pkt->flags |= AV_PKT_FLAG_KEY;
    const int rc = av_write_frame(file->fmt, pkt);
    av_packet_unref(pkt);
    file->nextDts += static_cast<int64_t>(duration);
    // A write error can surface on the byte stream rather than in the return code, so pb->error is
    // checked as well; either one makes failed stick.
    if (rc < 0 || file->fmt->pb->error < 0) file->failed = true;
    // Once any write has failed, this and every later call return false.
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
    // Written as text, so track 3 of 12 becomes 3/12; a total of 0 is still written.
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

// Opens the file with TagLib for tags only, without audio properties; a file TagLib cannot parse,
// or one with no MP4 tag, gives null.
MP4FileHandle MP4ReadExx(const char* path) {
    if (!path) return nullptr;
    auto file = std::make_unique<Mp4File>();
    file->reader = std::make_unique<TagLib::MP4::File>(path, false);
    if (!file->reader->isValid() || !file->reader->tag()) return nullptr;
    return file.release();
}

namespace {

// Copies the first string of the item into malloc'd memory that the caller frees with FreeMemExx;
// returns false when the key is absent or holds no strings.
bool GetText(MP4FileHandle file, const char* key, char** value) {
    if (!file || !file->reader || !value) return false;
    const TagLib::MP4::Tag* tag = file->reader->tag();
    if (!tag || !tag->contains(key)) return false;
    const TagLib::StringList texts = tag->item(key).toStringList();
    if (texts.isEmpty()) return false;
    // to8Bit(true) converts the string to UTF-8.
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
// Reads the trkn pair; each part is narrowed to 16 bits.
bool MP4GetMetadataTrackExx(MP4FileHandle file, uint16_t* track, uint16_t* totalTracks) {
    if (!file || !file->reader || !track || !totalTracks) return false;
    const TagLib::MP4::Tag* tag = file->reader->tag();
    if (!tag || !tag->contains("trkn")) return false;
    const TagLib::MP4::Item::IntPair pair = tag->item("trkn").toIntPair();
    *track = static_cast<uint16_t>(pair.first);
    *totalTracks = static_cast<uint16_t>(pair.second);
    return true;
}

// Rewrites tags in place through TagLib: each item replaces any existing one under its key, and
// covers, when given, replace the whole cover list.
bool MP4AddItemsExx(const char* path, const std::vector<Mp4Item>& items,
                    const std::vector<Mp4Cover>& covers) {
    if (!path) return false;
    TagLib::MP4::File file(path, false);
    TagLib::MP4::Tag* tag = file.isValid() ? file.tag() : nullptr;
    if (!tag) return false;
    // Text values arrive as UTF-8 and are converted to TagLib strings explicitly.
    auto utf8 = [](const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); };
    for (const Mp4Item& item : items) {
        // Atom names are four Latin-1 bytes ("\251day"); freeform names are ASCII.
        const TagLib::String key(item.key, TagLib::String::Latin1);
        switch (item.kind) {
            case Mp4Item::Kind::kText: {
                TagLib::StringList texts;
                for (const std::string& t : item.texts) texts.append(utf8(t));
                tag->setItem(key, TagLib::MP4::Item(texts));
                break;
            }
            case Mp4Item::Kind::kPair:
                tag->setItem(key, TagLib::MP4::Item(item.first, item.second));
                break;
            case Mp4Item::Kind::kNumber:
                tag->setItem(key, TagLib::MP4::Item(item.first));
                break;
            case Mp4Item::Kind::kFlag:
                tag->setItem(key, TagLib::MP4::Item(item.first != 0));
                break;
        }
    }
    if (!covers.empty()) {
        TagLib::MP4::CoverArtList list;
        for (const Mp4Cover& c : covers) {
            // Any format other than PNG, GIF or BMP is stored as JPEG.
            const auto format = c.format == Mp4Cover::Format::kPng   ? TagLib::MP4::CoverArt::PNG
                                : c.format == Mp4Cover::Format::kGif ? TagLib::MP4::CoverArt::GIF
                                : c.format == Mp4Cover::Format::kBmp ? TagLib::MP4::CoverArt::BMP
                                                                     : TagLib::MP4::CoverArt::JPEG;
            list.append(TagLib::MP4::CoverArt(
                format, TagLib::ByteVector(c.data.data(), static_cast<unsigned>(c.data.size()))));
        }
        tag->setItem("covr", TagLib::MP4::Item(list));
    }
    // Returns true only if TagLib wrote the file back.
    return file.save();
}

// Frees the strings returned by the MP4GetMetadata functions, which were allocated with malloc.
void FreeMemExx(void* memory) {
    std::free(memory);
}

// A null handle succeeds with nothing to close. For a writer, the header is written if no sample
// did it, the trailer only if everything has gone well, and then the file is closed; any failure
// along the way gives false. The handle is deleted in every case.
bool MP4CloseExx(MP4FileHandle file) {
    if (!file) return true;
    bool ok = true;
    if (file->fmt) {
        // A writer with no track fails here, because WriteHeader needs a stream.
        ok = file->WriteHeader() && !file->failed;
        if (ok && av_write_trailer(file->fmt) < 0) ok = false;
        if (file->fmt->pb) {
            if (file->fmt->pb->error < 0) ok = false;
            if (avio_closep(&file->fmt->pb) < 0) ok = false;
        }
    }
    delete file;
    return ok;
}

}  // namespace brevimo::mp4
