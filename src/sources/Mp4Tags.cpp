#include "sources/Mp4Tags.h"

#include "platform/mp4/Mp4.h"

namespace brevimo {

using namespace mp4;

bool ReadMp4Tags(const std::string& path, std::string& title, std::string& artist,
                 std::string& album, std::string& year, std::string& genre, std::string& comment,
                 std::string& track, std::string& composer, std::string& copyright) {
    MP4FileHandle file = MP4ReadExx(path.c_str());
    if (!file) return false;
    bool found = false;
    auto get = [&](bool (*getter)(MP4FileHandle, char**), std::string& out) {
        char* value = nullptr;
        if (!getter(file, &value)) return;
        out = value;
        found = true;
        FreeMemExx(value);
    };
    get(MP4GetMetadataNameExx, title);
    get(MP4GetMetadataArtistExx, artist);
    get(MP4GetMetadataAlbumExx, album);
    get(MP4GetMetadataYearExx, year);
    get(MP4GetMetadataGenreExx, genre);
    get(MP4GetMetadataCommentExx, comment);
    uint16_t number = 0, total = 0;
    if (MP4GetMetadataTrackExx(file, &number, &total)) track = std::to_string(number);
    get(MP4GetMetadataWriterExx, composer);
    copyright.clear();
    MP4CloseExx(file);
    return found;
}

}  // namespace brevimo
