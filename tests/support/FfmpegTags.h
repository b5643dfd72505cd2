// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Tags as FFmpeg's demuxer reads them: a reader apart from the libraries that wrote them.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace brevimo::test {

using TagMap = std::map<std::string, std::string>;

enum class TagPlace {
    kContainer,          // the file's own tags
    kContainerAndStream  // and then those of its first stream (where Ogg keeps its comments)
};

// Every tag of `path` under the name FFmpeg gives it; nothing when FFmpeg cannot open the file
// (or, with the stream's tags, cannot find its streams).
std::optional<TagMap> ReadFfmpegTags(const std::string& path,
                                     TagPlace place = TagPlace::kContainer);
// The same, empty for a file FFmpeg cannot read.
TagMap FfmpegTags(const std::string& path, TagPlace place = TagPlace::kContainer);

}  // namespace brevimo::test
