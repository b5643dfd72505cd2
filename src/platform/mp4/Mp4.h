// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MP4 files with one MPEG-4 audio track and iTunes-style items, and the reading of those items.
// Writing goes through libavformat's MP4 muxer in its iTunes flavour: the samples keep exactly
// the durations handed over and are presented in decoding order; an edit list skips the
// encoder's priming and ends with the last sample's duration; the metadata setters become ©nam,
// ©ART, ©alb, trkn, ©day, ©gen, ©cmt and ©wrt. The muxer has no way to freeform (----) items
// and takes a cover only as a stream of its own, so every further item and the covers are added
// with TagLib to the finished file (MP4AddItemsExx). Reading goes through TagLib's MP4 reader.
// Texts are UTF-8 both ways.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevimo::mp4 {

struct Mp4File;
using MP4FileHandle = Mp4File*;
using MP4TrackId = uint32_t;
using MP4Duration = uint64_t;

inline constexpr MP4TrackId MP4_INVALID_TRACK_ID = 0;
inline constexpr MP4Duration MP4_INVALID_DURATION = ~MP4Duration{0};
inline constexpr uint8_t MP4_MPEG4_AUDIO_TYPE = 0x40;

// Creates (or truncates) the file at path for writing; null when it cannot be created.
MP4FileHandle MP4CreateExx(const char* path);
// The movie's time scale.
bool MP4SetTimeScaleExx(MP4FileHandle file, uint32_t timeScale);
// The one audio track; its time scale is the sample rate. sampleDuration
// MP4_INVALID_DURATION: every sample brings its own. Returns MP4_INVALID_TRACK_ID on failure.
MP4TrackId MP4AddAudioTrackExx(MP4FileHandle file, uint32_t timeScale, MP4Duration sampleDuration,
                               uint8_t audioType);
bool MP4SetAudioProfileLevelExx(MP4FileHandle file, uint8_t level);
// The AudioSpecificConfig of the track's stream.
bool MP4SetTrackESConfigurationExx(MP4FileHandle file, MP4TrackId track, const uint8_t* config,
                                   uint32_t size);
// The first `samples` of the track's media (its time scale) are the encoder's priming: the
// track's edit starts after them, so players that follow the edit list present exactly what was
// given to the encoder. Before the first sample.
bool MP4SetTrackEditStartExx(MP4FileHandle file, MP4TrackId track, MP4Duration samples);
// One sample; false when it could not be written (the file is then not worth finishing), and
// for a rendering offset other than 0: audio is presented in decoding order.
// A sample of duration 0 is one the stream has no time left for: nothing of it is presented,
// so it is not stored.
bool MP4WriteSampleExx(MP4FileHandle file, MP4TrackId track, const uint8_t* bytes, uint32_t size,
                       MP4Duration duration, MP4Duration renderingOffset, bool isSyncSample);

bool MP4SetMetadataNameExx(MP4FileHandle file, const char* value);
bool MP4SetMetadataArtistExx(MP4FileHandle file, const char* value);
bool MP4SetMetadataAlbumExx(MP4FileHandle file, const char* value);
bool MP4SetMetadataTrackExx(MP4FileHandle file, uint16_t track, uint16_t totalTracks);
bool MP4SetMetadataYearExx(MP4FileHandle file, const char* value);
bool MP4SetMetadataGenreExx(MP4FileHandle file, const char* value);
bool MP4SetMetadataCommentExx(MP4FileHandle file, const char* value);
bool MP4SetMetadataWriterExx(MP4FileHandle file, const char* value);

// Opens an existing file for reading its items; null when it is no readable MP4 file.
MP4FileHandle MP4ReadExx(const char* path);
// Each hands out a text to be released with FreeMemExx; false when the item is absent.
bool MP4GetMetadataNameExx(MP4FileHandle file, char** value);
bool MP4GetMetadataArtistExx(MP4FileHandle file, char** value);
bool MP4GetMetadataAlbumExx(MP4FileHandle file, char** value);
bool MP4GetMetadataYearExx(MP4FileHandle file, char** value);
bool MP4GetMetadataGenreExx(MP4FileHandle file, char** value);
bool MP4GetMetadataCommentExx(MP4FileHandle file, char** value);
bool MP4GetMetadataWriterExx(MP4FileHandle file, char** value);
bool MP4GetMetadataTrackExx(MP4FileHandle file, uint16_t* track, uint16_t* totalTracks);
void FreeMemExx(void* memory);

// An item for MP4AddItemsExx under its atom name ("aART", "disk", "----:com.apple.iTunes:ISRC").
struct Mp4Item {
    enum class Kind { kText, kPair, kNumber, kFlag };
    std::string key;
    Kind kind = Kind::kText;
    std::vector<std::string> texts;  // kText: the values, UTF-8
    int first = 0, second = 0;       // kPair: number and total; kNumber: first; kFlag: first != 0
};

// One picture of covr: the image file's bytes and its kind (covr knows no picture type nor
// description).
struct Mp4Cover {
    enum class Format { kJpeg, kPng, kGif, kBmp };
    Format format = Format::kJpeg;
    std::string data;
};

// Adds `items` (each replacing any item of its key) and `covers` (together as covr, in their
// order) to the closed file at path, rewriting its item list in place. False when the file is no
// MP4 file or could not be saved.
bool MP4AddItemsExx(const char* path, const std::vector<Mp4Item>& items,
                    const std::vector<Mp4Cover>& covers);

// Finishes a file being written (sample tables and items) and closes it; false when anything
// of it could not be written. Also closes a file opened for reading. Null is ignored.
bool MP4CloseExx(MP4FileHandle file);

}  // namespace brevimo::mp4
