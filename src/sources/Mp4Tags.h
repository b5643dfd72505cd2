// The iTunes-style items of an MP4-family input (.mp4, .m4a, .m4b, .m4v), read apart from the
// audio source, which knows only generic tags.
#pragma once

#include <string>

namespace brevimo {

// True when at least one text item was found. Items that are absent leave their strings as
// they were; track is the track number in decimal ("%d", the total is dropped) and alone does
// not count as found; copyright is always emptied (the items carry none we read).
bool ReadMp4Tags(const std::string& path, std::string& title, std::string& artist,
                 std::string& album, std::string& year, std::string& genre, std::string& comment,
                 std::string& track, std::string& composer, std::string& copyright);

}  // namespace brevimo
