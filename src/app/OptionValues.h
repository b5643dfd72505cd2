// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the Options sheet edits, as plain values: one record per page, filled from the Settings
// before the sheet opens and written back only when it closes with OK. Radio groups are held as
// the index of the chosen button; the conversions to and from the stored codes live here.
#pragma once

#include <string>

#include "base/TagRecord.h"
#include "settings/Settings.h"

namespace brevimo {

struct SoundValues {
    int amplify = 0;
    int coeff = 100;
};

struct TagSectionValues {
    int tagType = 1;  // 0 own tag, 1 transfer, 2 none
    TagOptions tag;
    std::string firstFile;  // the list's first file, whose own picture the tag dialog shows
};

struct GeneralPageValues {
    std::string customFolder;
    int createDirs = 0;
    int browseOutput = 1;
    int monoType = 0;
    int docsFallback = 1;
    std::string filterExts;
    int filterOn = 0;
    int folderRule = kFolderSameAsSource;
    int existsRule = kExistsRename;
    int simultaneous = 1;  // files converted at once
    std::string namePattern;
    int safeNames = 2;  // 0 off, 1 on, 2 on FAT/exFAT/NTFS volumes
    int keepTime = 0;
    int folderCover = 1;      // the folder's cover for a file without a picture
    int pictureLimit = 1024;  // KiB; 0 no limit
    int pictureMaxPixels = 1000;
    // Not stored: the file the pattern's example line names (the list's selected file), its own
    // tags, and the output's extension. Without a file the example shows a made-up one.
    std::string exampleSource;
    TagRecord exampleTags;
    std::string exampleExt = ".mp3";
};

// MP3, WAV and OGG: presets, a sample rate, a second list (bit rate or bits) and channel radios.
struct PresetPageValues {
    int autoOn = 1;
    int sampleRate = 44100;
    int second = 128;    // kbit/s, or bits per sample on the WAV page
    int channel = 0;     // radio index
    int id3Version = 1;  // MP3 only
    TagSectionValues tags;
    SoundValues sound;
};

struct WmaPageValues {
    int autoOn = 1;
    int bitRate = 128000;  // bit/s
    int sampleRate = 44100;
    int channels = 2;
    TagSectionValues tags;
    SoundValues sound;
};

struct AmrPageValues {
    int type = 0;
    int nbMode = 4;
    int wbMode = 2;
    int dtx = 0;
    int awbMode = 2;
    int awbDtx = 0;
    SoundValues sound;
};

// AAC and MP4: the MP4 page has no MPEG version but a tag section.
struct AacPageValues {
    int autoOn = 1;
    int vbr = 1;
    int quality = 100;
    int abrBitRate = 128;
    int mpegVersion = 0;
    int tns = 0;
    int midSide = 1;
    int blockType = 0;
    TagSectionValues tags;
    SoundValues sound;
};

// FLAC: a compression level; the source's format in Auto, else a rate, bits and channels each
// 0 for the source's.
struct FlacPageValues {
    int autoOn = 1;
    int level = 5;
    int sampleRate = 0;
    int bits = 0;
    int channel = 2;  // radio index: Stereo, Mono, Same as original
    TagSectionValues tags;
    SoundValues sound;
};

struct OpusPageValues {
    int autoOn = 1;
    int bitRate = 128;  // kbit/s
    int mode = 0;       // radio index: VBR, constrained VBR, CBR
    int application = 0;
    int complexity = 10;
    int channel = 2;  // radio index: Stereo, Mono, Same as original
    TagSectionValues tags;
    SoundValues sound;
};

struct OptionValues {
    GeneralPageValues general;
    PresetPageValues mp3, wav, ogg;
    WmaPageValues wma;
    AmrPageValues amr;
    AacPageValues aac, m4a;
    FlacPageValues flac;
    OpusPageValues opus;
};

OptionValues CopyIn(const Settings& settings);
// Stores the pages' values; encoder values of a format whose Auto is on are left as they were.
void CopyOut(const OptionValues& values, Settings& settings);
// Names the list's first file to every page's tag section (not stored).
void SetFirstListFile(OptionValues& values, const std::string& path);

}  // namespace brevimo
