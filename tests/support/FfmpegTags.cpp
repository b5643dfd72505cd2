// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FfmpegTags.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace brevimo::test {

// The context is closed on every path after a successful open, including when finding the streams
// fails and nullopt is returned.
std::optional<TagMap> ReadFfmpegTags(const std::string& path, TagPlace place) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return std::nullopt;
    std::optional<TagMap> tags;
    // With kContainer the stream probe is skipped entirely, so a probe failure can only empty the
    // result for kContainerAndStream.
    if (place == TagPlace::kContainer || avformat_find_stream_info(fmt, nullptr) >= 0) {
        tags.emplace();
        AVDictionary* stream = nullptr;
        if (place == TagPlace::kContainerAndStream && fmt->nb_streams)
            stream = fmt->streams[0]->metadata;
        // Container tags are read first, so a stream tag with the same key overwrites the
        // container's value. A null dictionary contributes nothing.
        for (AVDictionary* dict : {fmt->metadata, stream}) {
            const AVDictionaryEntry* e = nullptr;
            // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the
            // previous entry steps through them in turn.
            while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)))
                (*tags)[e->key] = e->value;
        }
    }
    avformat_close_input(&fmt);
    return tags;
}

TagMap FfmpegTags(const std::string& path, TagPlace place) {
    return ReadFfmpegTags(path, place).value_or(TagMap{});
}

}  // namespace brevimo::test
