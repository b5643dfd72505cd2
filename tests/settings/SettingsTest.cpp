// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/store/QtSettingsStore.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::MemorySettingsStore;
using test::TempDir;
namespace fs = std::filesystem;

// Group bits for SaveSettings, ORed to save every group. The cases in SaveWritesEachGroupInOrder
// show that the window values are written first, then the folder value, then the options group,
// whichever bits are set.
constexpr int kAllGroups = kSaveWindow | kSaveFolder | kSaveOptions;
// Documents folder passed to Settings, and the default of DestSpecifiedFolder.
// DefaultsOfEveryValue shows that without it DestOutputFolderOpt is 199 instead of 399 and the
// folder is empty.
const std::string kDocs = "/home/user/Documents";

// Every stored value in the order Load reads them, with its default when the
// documents folder is kDocs.
struct StoredValue {
    // Name under the Options group, without the "Options/" prefix that every key built from it
    // adds.
    std::string name;
    // Default as Dump renders it: the text itself, or an integer in decimal.
    std::string value;
};
// Its order must match the reads of LoadSettings exactly, because
// LoadReadsInOrderAndKeepsDefaultsForMissingValues compares the read list element by element. Its
// 95 entries are the 92 plain values of the options group plus Folder, OutputFormat and
// OptStartPageIndex.
const std::vector<StoredValue> kStoredValues = {
    {"Folder", ""},
    {"DestOutputFolderOpt", "399"},
    {"DestSpecifiedFolder", kDocs},
    {"CreateDirs", "0"},
    {"BrowseOutputFolder", "1"},
    {"OutputFiles2MyDocuments", "1"},
    {"TargetExistsOpt", "11"},
    {"MonoType", "0"},
    {"EnableExtFilter", "0"},
    {"FilterExts", ""},
    {"SimultaneousConversions", std::to_string(DefaultSimultaneousConversions())},
    {"OutputFormat", "1000"},
    {"AutoDestMP3EncodingParam", "1"},
    {"MP3BitRate", "128"},
    {"MP3SampleRate", "44100"},
    {"MP3ChannelMode", "1"},
    {"AutoDestWAVEncodingParam", "1"},
    {"WAVSampleRate", "44100"},
    {"WAVBitsPerSample", "16"},
    {"WAVChannelNum", "2"},
    {"AutoDestWMAEncodingParam", "1"},
    {"WMABitRate", "128000"},
    {"WMASampleRate", "44100"},
    {"WMAChannels", "2"},
    {"WMAID3TagType", "1"},
    {"AmplifyWMA", "0"},
    {"AmplifyWMACoeff", "100"},
    {"AutoDestOGGEncodingParam", "1"},
    {"OGGBitRate", "128"},
    {"OGGSampleRate", "44100"},
    {"OGGChannels", "2"},
    {"OGGID3TagType", "1"},
    {"AmplifyOGG", "0"},
    {"AmplifyOGGCoeff", "100"},
    {"AutoDestAACEncodingParam", "1"},
    {"AACVBR", "1"},
    {"AACVBRQuality", "100"},
    {"AACABRBitRate", "128"},
    {"AACMpegVersion", "0"},
    {"AACEnableTNS", "0"},
    {"AACEnableMidside", "1"},
    {"AACBlockType", "0"},
    {"AmplifyAAC", "0"},
    {"AmplifyAACCoef", "100"},
    {"AutoDestM4AEncodingParam", "1"},
    {"M4AVBR", "1"},
    {"M4AVBRQuality", "100"},
    {"M4AABRBitRate", "128"},
    {"M4AEnableTNS", "0"},
    {"M4AEnableMidside", "1"},
    {"M4ABlockType", "0"},
    {"M4AID3TagType", "1"},
    {"AmplifyM4A", "0"},
    {"AmplifyM4ACoef", "100"},
    {"AMRType", "0"},
    {"AMRMode", "4"},
    {"AMRWBMode", "2"},
    {"AMRDTX", "0"},
    {"AWBMode", "2"},
    {"AWBDTX", "0"},
    {"AmplifyAMR", "0"},
    {"AmplifyAMRCoef", "100"},
    {"MP3ID3TagType", "1"},
    {"MP3WriteID3Version", "1"},
    {"AmplifyMp3", "0"},
    {"AmplifyMp3Coeff", "100"},
    {"AmplifyWav", "0"},
    {"AmplifyWavCoeff", "100"},
    {"AutoDestFLACEncodingParam", "1"},
    {"FLACCompression", "5"},
    {"FLACSampleRate", "0"},
    {"FLACChannels", "0"},
    {"FLACBitsPerSample", "0"},
    {"FLACID3TagType", "1"},
    {"AmplifyFLAC", "0"},
    {"AmplifyFLACCoeff", "100"},
    {"AutoDestOpusEncodingParam", "1"},
    {"OpusBitRate", "128"},
    {"OpusMode", "0"},
    {"OpusApplication", "0"},
    {"OpusComplexity", "10"},
    {"OpusChannels", "0"},
    {"OpusID3TagType", "1"},
    {"AmplifyOpus", "0"},
    {"AmplifyOpusCoeff", "100"},
    {"MP3InfoFrame", "1"},
    {"FolderCoverPicture", "1"},
    {"PictureSizeLimit", "1024"},
    {"PictureMaxPixels", "1000"},
    {"OutputNamePattern", ""},
    {"SafeFileNames", "2"},
    {"KeepSourceTime", "0"},
    {"CueSheetsOnAddFolder", "1"},
    {"ReplayGainMode", "0"},
    {"OptStartPageIndex", "0"},
};
// A Tag option group in save order: the eight texts first.
const std::vector<StoredValue> kStoredTagValues = {
    {"Title", ""},         {"Artist", ""},          {"Album", ""},
    {"Year", ""},          {"Genre", ""},           {"Comment", ""},
    {"Composer", ""},      {"Copyright", ""},       {"TitleAsFileName", "1"},
    {"TrackNumType", "0"}, {"CustomTrackNum", "0"}, {"PictureSource", "0"},
    {"PictureFile", ""},
};
// The six Tag option groups, in the order that both loading and saving walk them. Each holds every
// entry of kStoredTagValues, giving 6 × 13 = 78 keys.
const char* const kTagGroups[] = {"MP3Tag", "OGGTag", "WMATag", "M4ATag", "FLACTag", "OpusTag"};

// Builds the Tag keys group by group, all thirteen MP3Tag values before OGGTag. The first key is
// Options/MP3Tag/Title and the last is Options/OpusTag/PictureFile, matching the read and write
// order expected below.
std::vector<std::string> TagKeys() {
    std::vector<std::string> keys;
    for (const char* group : kTagGroups)
        for (const StoredValue& v : kStoredTagValues)
            keys.push_back(std::string("Options/") + group + "/" + v.name);
    return keys;
}

// Saving: the Options values of the options group are those of the load order without
// the window and folder values, in the same order, then the Tag option groups.
std::vector<std::string> OptionsGroupKeys() {
    std::vector<std::string> keys;
    // These three names are left out because SaveWritesEachGroupInOrder expects them under the
    // window and folder groups instead.
    for (const StoredValue& v : kStoredValues)
        if (v.name != "Folder" && v.name != "OutputFormat" && v.name != "OptStartPageIndex")
            keys.push_back("Options/" + v.name);
    // The Tag keys follow all plain values, so a save of the options group alone ends with
    // Options/OpusTag/PictureFile.
    for (const std::string& key : TagKeys()) keys.push_back(key);
    return keys;
}

// Every stored value of the record, "group/name" to its text or decimal integer.
std::map<std::string, std::string> Dump(const Settings& settings) {
    // Saving into a memory store turns a whole record into comparable strings, so the tests
    // compare every value at once instead of field by field.
    MemorySettingsStore store;
    SaveSettings(settings, store, kAllGroups);
    std::map<std::string, std::string> values(store.texts.begin(), store.texts.end());
    // Integers are rendered with std::to_string after the texts are copied, so a key present in
    // both maps would end up holding the integer.
    for (const auto& [key, n] : store.ints) values[key] = std::to_string(n);
    return values;
}

// Maps every key of kStoredValues and of each Tag group to its default, in the same "Options/..."
// form Dump produces, so one EXPECT_EQ compares them.
std::map<std::string, std::string> ExpectedDefaults() {
    std::map<std::string, std::string> values;
    for (const StoredValue& v : kStoredValues) values["Options/" + v.name] = v.value;
    for (const char* group : kTagGroups)
        for (const StoredValue& v : kStoredTagValues)
            values[std::string("Options/") + group + "/" + v.name] = v.value;
    return values;
}

// Dump covers every saved key. A changed default, or a value saved without a row in kStoredValues
// or kStoredTagValues, makes this map comparison fail.
TEST(Settings, DefaultsOfEveryValue) {
    EXPECT_EQ(Dump(Settings(kDocs)), ExpectedDefaults());

    // Without a documents folder the folder-dependent defaults differ: the option is 199, the
    // folder is empty, and no extension filter exists.
    Settings noDocs;
    EXPECT_EQ(noDocs.DestOutputFolderOpt, 199);
    EXPECT_EQ(noDocs.DestSpecifiedFolder, "");
    EXPECT_TRUE(noDocs.extFilter.empty());
}

TEST(Settings, SaveWritesEachGroupInOrder) {
    // The window group holds OutputFormat and OptStartPageIndex; the folder group holds only
    // Folder.
    const std::vector<std::string> window = {"Options/OutputFormat", "Options/OptStartPageIndex"};
    const std::vector<std::string> folder = {"Options/Folder"};
    const std::vector<std::string> options = OptionsGroupKeys();
    // Concatenates the lists in argument order, giving the expected write order when groups are
    // saved together.
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        int groups;
        std::vector<std::string> writes;
    };
    // Each combination expects window values before the folder value, and both before the options
    // group.
    const Case cases[] = {
        {kSaveWindow, window},
        {kSaveFolder, folder},
        {kSaveOptions, options},
        {kSaveOptions | kSaveWindow, join({window, options})},
        {kAllGroups, join({window, folder, options})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        MemorySettingsStore store;
        // SaveSettings returns 1 for each of these non-empty group sets. The writes list records
        // keys in the order they were written, so the vector comparison checks order as well as
        // content.
        EXPECT_EQ(SaveSettings(Settings(kDocs), store, c.groups), 1);
        EXPECT_EQ(store.writes, c.writes);
    }
    // 92 plain Options values plus 13 for each of the six Tag groups, 170 in all.
    EXPECT_EQ(options.size(), 92u + 6 * 13);
}

TEST(Settings, SaveOfNothingOrToAnUnwritableStore) {
    MemorySettingsStore store;
    // A mask of 0 returns 0. An unwritable store still returns 1 but records no write, so the
    // return value alone does not tell whether anything reached the store.
    EXPECT_EQ(SaveSettings(Settings(kDocs), store, 0), 0);
    store.writable = false;
    EXPECT_EQ(SaveSettings(Settings(kDocs), store, kAllGroups), 1);
    EXPECT_TRUE(store.writes.empty());
}

TEST(Settings, LoadReadsInOrderAndKeepsDefaultsForMissingValues) {
    // An empty memory store has every key missing. Load must still ask for each one, in order, and
    // leave every default in place.
    MemorySettingsStore store;
    Settings settings(kDocs);
    // Load reports success even though no value was found.
    EXPECT_TRUE(LoadSettings(settings, store));
    std::vector<std::string> reads;
    for (const StoredValue& v : kStoredValues) reads.push_back("Options/" + v.name);
    for (const std::string& key : TagKeys()) reads.push_back(key);
    // Expected reads: the plain values in kStoredValues order, starting with Folder, then the 78
    // Tag keys.
    EXPECT_EQ(store.reads, reads);
    EXPECT_EQ(Dump(settings), ExpectedDefaults());
}

// Every integer value has its check, the same from the store and by name (the CLI's -s); a
// value the check changes is noted. Tag group values are named as -s names them.
TEST(Settings, EveryValueIsChecked) {
    // The stored value goes into the store as an integer, and the loaded value is what the record
    // must hold after the checks. When the two differ, exactly one note is expected.
    struct Case {
        const char* name;
        int stored;
        int loaded;
    };
    // SimultaneousConversions falls back to this machine-dependent count rather than a fixed
    // number; for example 0, 17 and -2 all load as kCores, while 1 and 16 are kept.
    const int kCores = DefaultSimultaneousConversions();
    // Rows probe each range at and just past its ends. MP3BitRate 320 is kept while 321 and -5
    // reset to the default 128. Coefficients clamp instead: 5 rises to 10 and 5000 drops to 3000.
    // AACVBRQuality 501 likewise becomes 500.
    const Case cases[] = {
        // General and output rules
        {"DestOutputFolderOpt", 399, 399},
        {"DestOutputFolderOpt", 300, 199},
        {"TargetExistsOpt", 33, 33},
        {"TargetExistsOpt", 44, 44},
        {"TargetExistsOpt", 55, 11},
        {"MonoType", 2, 2},
        {"MonoType", 3, 0},
        {"MonoType", -1, 0},
        {"SimultaneousConversions", 1, 1},
        {"SimultaneousConversions", 16, 16},
        {"SimultaneousConversions", 0, kCores},
        {"SimultaneousConversions", 17, kCores},
        {"SimultaneousConversions", -2, kCores},
        {"OutputFormat", 6700, 6700},
        {"OutputFormat", 12345, 1000},
        {"OptStartPageIndex", 9, 9},
        {"OptStartPageIndex", 10, 0},
        {"OutputFormat", 8000, 8000},
        {"OutputFormat", 8100, 8100},
        // Flags take any value; nonzero is on.
        {"CreateDirs", 7, 7},
        {"AmplifyMp3", -1, -1},
        {"AACVBR", 2, 2},
        // MP3
        {"MP3BitRate", 320, 320},
        {"MP3BitRate", 100, 100},  // the encoder takes the nearest of its rates
        {"MP3BitRate", 0, 0},
        {"MP3BitRate", 321, 128},
        {"MP3BitRate", -5, 128},
        {"MP3SampleRate", 48000, 48000},
        {"MP3SampleRate", 0, 0},
        {"MP3SampleRate", 12345, 44100},
        {"MP3ChannelMode", 2, 1},
        {"MP3ChannelMode", 0, 0},
        {"MP3ChannelMode", 3, 3},
        {"MP3ChannelMode", 4, 4},
        {"MP3ChannelMode", -1, 1},
        {"MP3ID3TagType", 7, 2},
        {"MP3ID3TagType", 0, 0},
        {"MP3WriteID3Version", 2, 2},
        {"MP3WriteID3Version", 3, 1},
        {"AmplifyMp3Coeff", 5, 10},
        {"AmplifyMp3Coeff", 5000, 3000},
        {"AmplifyMp3Coeff", 10, 10},
        {"AmplifyMp3Coeff", 3000, 3000},
        // WAV
        {"WAVSampleRate", 1, 44100},
        {"WAVSampleRate", 2000000000, 44100},
        {"WAVSampleRate", 96000, 96000},
        {"WAVSampleRate", 6000, 6000},
        {"WAVSampleRate", 0, 0},
        {"WAVBitsPerSample", 7, 16},
        {"WAVBitsPerSample", 12, 16},
        {"WAVBitsPerSample", 24, 24},
        {"WAVBitsPerSample", 32, 32},
        {"WAVBitsPerSample", 8, 8},
        {"WAVBitsPerSample", 0, 0},
        {"WAVChannelNum", 0, 0},
        {"WAVChannelNum", 3, 2},
        {"WAVChannelNum", -1, 2},
        {"AmplifyWavCoeff", 9, 10},
        // WMA
        {"WMABitRate", 64000, 64000},
        {"WMABitRate", 999, 128000},
        {"WMABitRate", 320001, 128000},
        {"WMASampleRate", 22050, 22050},
        {"WMASampleRate", 96000, 44100},
        {"WMAChannels", 1, 1},
        {"WMAChannels", 0, 2},
        {"WMAChannels", 3, 2},
        {"WMAID3TagType", 7, 2},
        {"WMAID3TagType", -1, 2},
        {"WMAID3TagType", 0, 0},
        {"AmplifyWMACoeff", 3001, 3000},
        // Ogg Vorbis
        {"OGGBitRate", 192000, 192},
        {"OGGBitRate", 480, 480},
        {"OGGBitRate", 0, 0},
        {"OGGBitRate", 1000, 128},
        {"OGGBitRate", 1999, 128},
        {"OGGBitRate", 7, 128},
        {"OGGSampleRate", 8000, 8000},
        {"OGGSampleRate", 96000, 44100},
        {"OGGChannels", 1, 1},
        {"OGGChannels", 3, 2},
        {"OGGID3TagType", 7, 2},
        {"AmplifyOGGCoeff", -5, 10},
        // FLAC
        {"FLACCompression", 0, 0},
        {"FLACCompression", 8, 8},
        {"FLACCompression", 9, 5},
        {"FLACCompression", -1, 5},
        {"FLACSampleRate", 192000, 192000},
        {"FLACSampleRate", 12345, 0},
        {"FLACChannels", 1, 1},
        {"FLACChannels", 3, 0},
        {"FLACBitsPerSample", 24, 24},
        {"FLACBitsPerSample", 32, 0},
        {"FLACBitsPerSample", 12, 0},
        {"FLACID3TagType", 3, 2},
        {"AmplifyFLACCoeff", 5, 10},
        // Opus
        {"OpusBitRate", 6, 6},
        {"OpusBitRate", 510, 510},
        {"OpusBitRate", 5, 128},
        {"OpusBitRate", 511, 128},
        {"OpusMode", 2, 2},
        {"OpusMode", 3, 0},
        {"OpusApplication", 1, 1},
        {"OpusApplication", 2, 0},
        {"OpusComplexity", 0, 0},
        {"OpusComplexity", 11, 10},
        {"OpusChannels", 2, 2},
        {"OpusChannels", 6, 0},
        {"OpusID3TagType", -1, 2},
        {"AmplifyOpusCoeff", 4000, 3000},
        // AAC and MP4
        {"AACVBRQuality", 5, 10},
        {"AACVBRQuality", 501, 500},
        {"AACVBRQuality", 250, 250},
        {"AACABRBitRate", 0, 0},
        {"AACABRBitRate", 100, 100},
        {"AACABRBitRate", 8, 128},
        {"AACMpegVersion", 1, 1},
        {"AACMpegVersion", 2, 0},
        {"AACBlockType", 9, 0},
        {"AACBlockType", 2, 2},
        {"AACBlockType", -1, 0},
        {"AmplifyAACCoef", 1000000, 3000},
        {"AmplifyAACCoef", 5000, 3000},
        {"M4AVBRQuality", 0, 10},
        {"M4AABRBitRate", 321, 128},
        {"M4ABlockType", 9, 0},
        {"M4AID3TagType", 3, 2},
        {"M4AID3TagType", 0, 0},
        {"AmplifyM4ACoef", 5, 10},
        // AMR and AWB: an index that names no mode is the fifth
        {"AMRType", 1, 1},
        {"AMRType", 2, 0},
        {"AMRMode", 7, 7},
        {"AMRMode", 8, 4},
        {"AMRWBMode", 8, 8},
        {"AMRWBMode", 9, 4},
        {"AWBMode", -1, 4},
        {"AmplifyAMRCoef", 5000, 3000},
        // Tag option groups
        {"MP3Tag/TrackNumType", 2, 2},
        {"MP3Tag/TrackNumType", 3, 0},
        {"WMATag/CustomTrackNum", 65535, 65535},
        {"WMATag/CustomTrackNum", 65536, 0},
        {"OGGTag/CustomTrackNum", -1, 0},
        {"M4ATag/TitleAsFileName", 5, 5},
        {"FLACTag/TrackNumType", 3, 0},
        {"OpusTag/CustomTrackNum", 65536, 0},
    };
    for (const Case& c : cases) {
        // Tag group names already carry their group, so MP3Tag/TrackNumType becomes
        // Options/MP3Tag/TrackNumType.
        const std::string key = std::string("Options/") + c.name;
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
        MemorySettingsStore store;
        store.ints[key] = c.stored;
        Settings settings(kDocs);
        std::vector<std::string> notes;
        // The optional notes vector collects one message per value the checks changed.
        LoadSettings(settings, store, &notes);
        EXPECT_EQ(Dump(settings)[key], std::to_string(c.loaded));
        std::vector<std::string> expectedNotes;
        // Expected note, for example "MonoType=3 is out of range; using 0" for a stored 3. No note
        // is expected when the value passes unchanged.
        if (c.loaded != c.stored)
            expectedNotes.push_back(std::string(c.name) + "=" + std::to_string(c.stored) +
                                    " is out of range; using " + std::to_string(c.loaded));
        EXPECT_EQ(notes, expectedNotes);
        // Set by name (the CLI's -s), a value passes the same checks.
        Settings set(kDocs);
        // SetSettingByName gets the decimal text and must leave a record identical in every key to
        // the loaded one. Any difference between the two paths for any value shows up in this
        // comparison.
        ASSERT_TRUE(SetSettingByName(set, c.name, std::to_string(c.stored)));
        EXPECT_EQ(Dump(set), Dump(settings));
    }
}

// No integer value is left unchecked: the extremes of a 32-bit value fall back to one that
// passes its check, except for the flags. The defaults pass theirs.
TEST(Settings, NoIntegerValueGoesUnchecked) {
    // These 33 values accept any integer, so INT_MAX and INT_MIN must load unchanged.
    // TitleAsFileName in each Tag group is handled as a flag below as well.
    const std::set<std::string> flags = {
        "CreateDirs",
        "BrowseOutputFolder",
        "OutputFiles2MyDocuments",
        "EnableExtFilter",
        "AutoDestMP3EncodingParam",
        "AmplifyMp3",
        "AutoDestWAVEncodingParam",
        "AmplifyWav",
        "AutoDestWMAEncodingParam",
        "AmplifyWMA",
        "AutoDestOGGEncodingParam",
        "AmplifyOGG",
        "AutoDestAACEncodingParam",
        "AACVBR",
        "AACEnableTNS",
        "AACEnableMidside",
        "AmplifyAAC",
        "AutoDestM4AEncodingParam",
        "M4AVBR",
        "M4AEnableTNS",
        "M4AEnableMidside",
        "AmplifyM4A",
        "AMRDTX",
        "AWBDTX",
        "AmplifyAMR",
        "AutoDestFLACEncodingParam",
        "AmplifyFLAC",
        "AutoDestOpusEncodingParam",
        "AmplifyOpus",
        "MP3InfoFrame",
        "FolderCoverPicture",
        "KeepSourceTime",
        "CueSheetsOnAddFolder",
    };
    const std::map<std::string, std::string> defaults = Dump(Settings(kDocs));
    int checked = 0;
    // Walks SettingNames rather than kStoredValues, so a value offered to -s that lacks a check is
    // caught too.
    for (const std::string& name : SettingNames()) {
        const std::string key = "Options/" + name;
        MemorySettingsStore probe;
        // A default save shows whether the key is stored as an integer; text values are skipped.
        SaveSettings(Settings(kDocs), probe, kAllGroups);
        if (!probe.ints.count(key)) continue;  // a text
        const bool flag = flags.count(name) || name.ends_with("/TitleAsFileName");
        // Both ends of the 32-bit range are tried, so a check that tests only one bound lets one
        // of them through and is caught.
        for (int extreme : {INT_MAX, INT_MIN}) {
            SCOPED_TRACE(name + "=" + std::to_string(extreme));
            MemorySettingsStore store;
            store.ints[key] = extreme;
            Settings settings(kDocs);
            std::vector<std::string> notes;
            LoadSettings(settings, store, &notes);
            const std::string loaded = Dump(settings)[key];
            if (flag) {
                EXPECT_EQ(loaded, std::to_string(extreme));
                continue;
            }
            // A value that is not a flag must not keep the extreme, and must report exactly one
            // note.
            EXPECT_NE(loaded, std::to_string(extreme));
            EXPECT_EQ(notes.size(), 1u);
            // What stands in passes the check itself.
            MemorySettingsStore again;
            // The replacement is stored and loaded again into the same record, and must produce no
            // note. A fallback that its own check rejects would show up here.
            again.ints[key] = std::stoi(loaded);
            std::vector<std::string> none;
            LoadSettings(settings, again, &none);
            // none.front() is only evaluated when the expectation fails, that is when none is
            // non-empty.
            EXPECT_TRUE(none.empty()) << none.front();
            ++checked;
        }
    }
    // 58 plain integers that are not flags, plus three per Tag group (its four integers less
    // TitleAsFileName), each tried at both extremes.
    EXPECT_EQ(checked, 2 * (92 - 34 + 6 * 3));  // every integer but the flags

    MemorySettingsStore stored;
    // Each non-empty default made only of digits and minus signs is stored back as an integer, so
    // texts such as the folders stay out. Loading them all must give no note: every default passes
    // its own check.
    for (const auto& [key, value] : defaults)
        if (value.find_first_not_of("-0123456789") == std::string::npos && !value.empty())
            stored.ints[key] = std::stoi(value);
    Settings settings(kDocs);
    std::vector<std::string> notes;
    LoadSettings(settings, stored, &notes);
    EXPECT_TRUE(notes.empty()) << notes.front();
}

TEST(Settings, LoadBuildsTheExtensionFilter) {
    struct Case {
        int enabled;
        const char* exts;
        std::vector<std::string> filter;
    };
    // The filter is lower-cased and split at commas with empty pieces kept ("a,,b" gives three
    // entries). It is empty when the list is empty or the flag is 0, and any nonzero flag, such as
    // 7, turns it on.
    const Case cases[] = {
        {1, "WAV,Mp3", {"wav", "mp3"}}, {0, "WAV,Mp3", {}}, {1, "a,,b", {"a", "", "b"}},
        {1, "ogg,", {"ogg", ""}},       {1, "", {}},        {7, "FLAC", {"flac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exts);
        MemorySettingsStore store;
        store.ints["Options/EnableExtFilter"] = c.enabled;
        store.texts["Options/FilterExts"] = c.exts;
        // A record without a documents folder is enough, since only the filter is compared.
        Settings settings;
        LoadSettings(settings, store);
        EXPECT_EQ(settings.extFilter, c.filter);
    }
}

TEST(Settings, LoadReadsTagGroupsAndEmptiesMissingTexts) {
    // Only four Tag values are present; every other Tag key is missing.
    MemorySettingsStore store;
    store.texts["Options/OGGTag/Artist"] = "Ärtist";
    store.ints["Options/WMATag/TrackNumType"] = 2;
    store.ints["Options/WMATag/CustomTrackNum"] = 7;
    store.ints["Options/M4ATag/TitleAsFileName"] = 0;
    Settings settings;
    // A missing text becomes empty instead of keeping its prior value. A missing integer such as
    // CustomTrackNum keeps its prior 3.
    settings.MP3Tag.Title = "not stored";
    settings.MP3Tag.CustomTrackNum = 3;
    LoadSettings(settings, store);
    EXPECT_EQ(settings.MP3Tag.Title, "");
    EXPECT_EQ(settings.MP3Tag.CustomTrackNum, 3);
    EXPECT_EQ(settings.OGGTag.Artist, "Ärtist");
    EXPECT_EQ(settings.WMATag.TrackNumType, 2);
    EXPECT_EQ(settings.WMATag.CustomTrackNum, 7);
    // The stored 0 turns TitleAsFileName off only in M4ATag; MP3Tag keeps its default 1.
    EXPECT_EQ(settings.M4ATag.TitleAsFileName, 0);
    EXPECT_EQ(settings.MP3Tag.TitleAsFileName, 1);
}

TEST(Settings, UnreadableStoreKeepsDefaultsAndStillBuildsTheFilter) {
    MemorySettingsStore store;
    // With readable false, Load reads nothing (the reads list stays empty) yet returns true, so
    // the stored 320 and Title are never seen.
    store.readable = false;
    store.ints["Options/MP3BitRate"] = 320;
    store.texts["Options/MP3Tag/Title"] = "stored";
    Settings settings(kDocs);
    // The filter is still built from fields already in the record, giving the lower-cased "wav".
    settings.EnableExtFilter = 1;
    settings.FilterExts = "WAV";
    EXPECT_TRUE(LoadSettings(settings, store));
    EXPECT_TRUE(store.reads.empty());
    EXPECT_EQ(settings.MP3BitRate, 128);
    EXPECT_EQ(settings.extFilter, std::vector<std::string>{"wav"});
}

TEST(Settings, SetSettingByName) {
    struct Case {
        const char* name;
        const char* value;
        bool accepted;
        const char* key;               // where the value lands, when accepted
        const char* landed = nullptr;  // what its check makes of it, when not the value
    };
    // Values must be plain decimal within 32 bits. A plus sign, spaces, hex, fractions, trailing
    // characters and 2147483648 are refused. Names are case-sensitive and take no Options/ prefix.
    // FirstRun is not a name, and a Tag value needs one of the six groups and one of its names.
    const Case cases[] = {
        {"MP3BitRate", "320", true, "Options/MP3BitRate"},
        {"MP3BitRate", "-5", true, "Options/MP3BitRate", "128"},
        {"MP3BitRate", "-2147483648", true, "Options/MP3BitRate", "128"},
        {"MP3BitRate", "2147483647", true, "Options/MP3BitRate", "128"},
        {"AmplifyMp3", "-2147483648", true, "Options/AmplifyMp3"},
        {"OutputFormat", "7000", true, "Options/OutputFormat"},
        {"OptStartPageIndex", "3", true, "Options/OptStartPageIndex"},
        {"Folder", "/a, b=c \"d\" é", true, "Options/Folder"},
        {"DestSpecifiedFolder", "", true, "Options/DestSpecifiedFolder"},
        {"MP3Tag/Title", "T,itle", true, "Options/MP3Tag/Title"},
        {"MP3Tag/Title", "caf\xE9", true, "Options/MP3Tag/Title"},  // bytes as given
        {"OGGTag/TrackNumType", "2", true, "Options/OGGTag/TrackNumType"},
        {"OGGTag/TrackNumType", "9", true, "Options/OGGTag/TrackNumType", "0"},
        {"M4ATag/TitleAsFileName", "0", true, "Options/M4ATag/TitleAsFileName"},
        {"MP3BitRate", "abc", false, nullptr},
        {"MP3BitRate", "", false, nullptr},
        {"MP3BitRate", "12x", false, nullptr},
        {"MP3BitRate", " 12", false, nullptr},
        {"MP3BitRate", "+12", false, nullptr},
        {"MP3BitRate", "2147483648", false, nullptr},
        {"MP3BitRate", "0x10", false, nullptr},
        {"WMATag/CustomTrackNum", "1.5", false, nullptr},
        {"mp3bitrate", "1", false, nullptr},
        {"Options/MP3BitRate", "1", false, nullptr},
        {"FirstRun", "0", false, nullptr},
        {"MP3Tag/Nope", "x", false, nullptr},
        {"WAVTag/Title", "x", false, nullptr},
        {"MP3Tag", "x", false, nullptr},
        {"Title", "x", false, nullptr},
        {"", "", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        Settings settings(kDocs);
        EXPECT_EQ(SetSettingByName(settings, c.name, c.value), c.accepted);
        // A refused call must leave every value at its default, and an accepted one must change
        // only its own key. landed is the checked result; for example "-5" for MP3BitRate lands as
        // 128.
        std::map<std::string, std::string> expected = ExpectedDefaults();
        if (c.accepted) expected[c.key] = c.landed ? c.landed : c.value;
        EXPECT_EQ(Dump(settings), expected);
    }
}

TEST(Settings, SetSettingByNameRebuildsTheFilter) {
    // Setting either FilterExts or EnableExtFilter rebuilds the filter. It stays empty until the
    // flag is set, then follows each later list, and empties when the flag is cleared.
    Settings settings;
    ASSERT_TRUE(SetSettingByName(settings, "FilterExts", "WAV,Ogg"));
    EXPECT_TRUE(settings.extFilter.empty());
    ASSERT_TRUE(SetSettingByName(settings, "EnableExtFilter", "1"));
    EXPECT_EQ(settings.extFilter, (std::vector<std::string>{"wav", "ogg"}));
    ASSERT_TRUE(SetSettingByName(settings, "FilterExts", "mp3"));
    EXPECT_EQ(settings.extFilter, std::vector<std::string>{"mp3"});
    ASSERT_TRUE(SetSettingByName(settings, "EnableExtFilter", "0"));
    EXPECT_TRUE(settings.extFilter.empty());
}

// The INI file behind QtSettingsStore. QSettings caches a parsed file for the whole process
// while its size and time stamp stay the same, so each check that must really parse the bytes
// on disk reads a copy under a new name.
class SettingsFile : public ::testing::Test {
protected:
    // Each test gets its own temporary directory for the file and its copies.
    TempDir dir;
    // Counter that gives each copy a new name within one test: copy1.conf, copy2.conf and so on.
    int copies = 0;

    std::string Fresh(const std::string& path) {
        // copy_file without overwrite options reports an error when the target exists, so the
        // counter also keeps each copy from clashing with an earlier one.
        std::string copy = dir / ("copy" + std::to_string(++copies) + ".conf");
        fs::copy_file(path, copy);
        return copy;
    }
    // Loads into a fresh record built with kDocs and expects success whatever the file holds, so a
    // failed read shows up as defaults rather than a false result.
    Settings Load(const std::string& path) {
        Settings settings(kDocs);
        QtSettingsStore store(path);
        EXPECT_TRUE(LoadSettings(settings, store));
        return settings;
    }
    // Returns the result of SaveSettings; groups defaults to all three.
    int Save(const Settings& settings, const std::string& path, int groups = kAllGroups) {
        QtSettingsStore store(path);
        return SaveSettings(settings, store, groups);
    }
};

TEST_F(SettingsFile, RoundTrip) {
    // The values stress INI quoting and escaping: commas, equals signs, quotes, semicolons,
    // hashes, backslashes, tab, newline, a leading @ and non-ASCII text. Integers sit at range
    // ends such as 0 and 65535.
    Settings saved(kDocs);
    saved.Folder = "/music/a,b = \"c\" 'd'; #e";
    saved.DestSpecifiedFolder = " /out/Ünïcødé 日本 ";
    saved.FilterExts = "WAV,,mp3";
    saved.EnableExtFilter = 1;
    saved.OutputFormat = kFormatWma;
    saved.OptStartPageIndex = 4;
    saved.MP3BitRate = 0;
    saved.WMABitRate = 64000;
    saved.AmplifyAACCoef = 2500;
    saved.AMRMode = 7;
    saved.MP3Tag.CustomTrackNum = 65535;
    saved.MP3Tag.Title = "Tïtle, \"quoted\" = x";
    saved.MP3Tag.Album = "C:\\dir \"live\" 1\\2";  // escaped, but not quoted, in the file
    saved.OGGTag.Comment = "@at\\back\tslash\nline";
    saved.WMATag.TrackNumType = 2;
    saved.M4ATag.TitleAsFileName = 0;
    const std::string path = dir / "Brevimo.conf";
    ASSERT_EQ(Save(saved, path), 1);

    // Loading a fresh copy forces a real parse of the written bytes rather than values QSettings
    // cached during the save.
    Settings loaded = Load(Fresh(path));
    EXPECT_EQ(Dump(loaded), Dump(saved));
    // Rebuilt on load, keeping the empty piece between the two commas.
    EXPECT_EQ(loaded.extFilter, (std::vector<std::string>{"wav", "", "mp3"}));
}

TEST_F(SettingsFile, SaveKeepsValuesItDoesNotWrite) {
    const std::string path = dir / "Brevimo.conf";
    // FirstRun is in the file but is not one of the record's values.
    test::WriteFile(path, "[Options]\nFirstRun=0\nMP3BitRate=320\nOutputFormat=2000\n");
    Settings settings = Load(path);
    EXPECT_EQ(settings.MP3BitRate, 320);
    settings.OutputFormat = kFormatOgg;
    // Saving only the window group must rewrite OutputFormat while keeping MP3BitRate and FirstRun
    // in the file.
    ASSERT_EQ(Save(settings, path, kSaveWindow), 1);

    const std::string copy = Fresh(path);
    EXPECT_EQ(Load(copy).OutputFormat, kFormatOgg);
    QtSettingsStore store(copy);
    // Reading FirstRun straight from the store shows the unknown key survived the save. firstRun
    // starts at 1, so a missed read would show.
    ASSERT_TRUE(store.OpenForRead());
    int32_t firstRun = 1;
    EXPECT_TRUE(store.ReadInt(kOptionsGroup, "FirstRun", firstRun));
    EXPECT_EQ(firstRun, 0);
}

TEST_F(SettingsFile, StoredIntegersThatDoNotParseKeepTheirDefaults) {
    const std::string path = dir / "Brevimo.conf";
    // Each value is written the way an INI file may hold it, some malformed and some in unusual
    // forms.
    test::WriteFile(path,
                    "[Options]\nMP3BitRate=abc\nMP3SampleRate=12x\nWMABitRate=99999999999\n"
                    "AACVBRQuality=0x10\nAACABRBitRate=064\nM4AVBRQuality=1.5\nMonoType=\n"
                    "AmplifyMp3=-3\nWAVSampleRate= 22050 \nCreateDirs=4294967295\n"
                    "MP3Tag\\TrackNumType=two\nMP3Tag\\Title=@Rect(1 2 3 4)\n");
    Settings settings = Load(path);
    // Text, trailing characters, a value beyond 32 bits, hex, fractions, an empty value and a word
    // all keep their defaults. A leading zero, a minus sign and surrounding spaces still parse, as
    // 64, -3 and 22050.
    EXPECT_EQ(settings.MP3BitRate, 128);
    EXPECT_EQ(settings.MP3SampleRate, 44100);
    EXPECT_EQ(settings.WMABitRate, 128000);
    EXPECT_EQ(settings.AACVBRQuality, 100);
    EXPECT_EQ(settings.AACABRBitRate, 64);
    EXPECT_EQ(settings.M4AVBRQuality, 100);
    EXPECT_EQ(settings.MonoType, 0);
    EXPECT_EQ(settings.AmplifyMp3, -3);
    EXPECT_EQ(settings.WAVSampleRate, 22050);
    EXPECT_EQ(settings.CreateDirs, -1);  // a DWORD above INT32_MAX, as a stored DWORD may hold it
    EXPECT_EQ(settings.MP3Tag.TrackNumType, 0);
    // An @Rect(...) value is not taken as text, so Title stays empty.
    EXPECT_EQ(settings.MP3Tag.Title, "");
}

TEST_F(SettingsFile, GarbageKeepsDefaultsAndIsRewrittenOnSave) {
    std::string noise;
    // Fixed-seed linear congruential generator: the same 4096 bytes on every run, each the top
    // byte of the state.
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245 + 12345;
        noise += static_cast<char>(x >> 24);
    }
    // Random bytes, NUL and high bytes, an unclosed section, stray syntax with an unterminated
    // quote, and malformed @Variant payloads.
    const std::string garbage[] = {
        noise,
        std::string("\0\0\0\xff\xfe", 5),
        "[Options\nMP3BitRate",
        "[Options]\n=\n==\n\\\n\"\nFolder=\"unterminated\nMP3BitRate=@Variant(\\0\\0\\0\\x7f)\n",
        "[Options]\nFolder=@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xff)\n[Options/MP3Tag]\n[[]]\n",
    };
    const std::map<std::string, std::string> defaults = Dump(Settings(kDocs));
    for (const std::string& bytes : garbage) {
        SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 40)));
        // A separate directory per input keeps both Brevimo.conf and copy.conf unused, so
        // copy_file never meets an existing file.
        TempDir here;
        const std::string path = here / "Brevimo.conf";
        test::WriteFile(path, bytes);
        std::map<std::string, std::string> loaded = Dump(Load(path));
        loaded.erase("Options/Folder");  // an unterminated quote may still read as a text
        std::map<std::string, std::string> expected = defaults;
        expected.erase("Options/Folder");
        EXPECT_EQ(loaded, expected);

        Settings saved(kDocs);
        saved.MP3BitRate = 256;
        saved.MP3Tag.Artist = "A";
        // Saving over each garbage file must succeed and leave a file whose fresh copy loads back
        // exactly as saved.
        ASSERT_EQ(Save(saved, path), 1);
        std::string copy = here / "copy.conf";
        fs::copy_file(path, copy);
        EXPECT_EQ(Dump(Load(copy)), Dump(saved));
    }
}

// A malformed file is read value by value: the lines that parse count.
TEST_F(SettingsFile, MalformedLinesDoNotHideTheOthers) {
    const std::string path = dir / "Brevimo.conf";
    // A line without '=' and a line of control and high bytes sit between two valid values.
    test::WriteFile(path, "[Options]\nnot a value\nMP3BitRate=320\n\x01\xff\nWMAChannels=1\n");
    Settings settings = Load(path);
    EXPECT_EQ(settings.MP3BitRate, 320);
    EXPECT_EQ(settings.WMAChannels, 1);
}

TEST_F(SettingsFile, FolderInPlaceOfTheFileIsNeitherReadNorWritten) {
    const std::string path = dir / "Brevimo.conf";
    // A directory at the file's path: Load sees only defaults, and Save returns 1 but puts nothing
    // inside it.
    fs::create_directory(path);
    EXPECT_EQ(Dump(Load(path)), Dump(Settings(kDocs)));
    EXPECT_EQ(Save(Settings(kDocs), path), 1);
    EXPECT_TRUE(fs::is_empty(path));
}

TEST_F(SettingsFile, UnreadableOrReadOnlyFileIsLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes files whatever their mode";
    const std::string path = dir / "Brevimo.conf";
    const std::string text = "[Options]\nMP3BitRate=320\n";
    test::WriteFile(path, text);

    // With no permissions, loading falls back to defaults and saving still returns 1.
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(Load(path).MP3BitRate, 128);
    EXPECT_EQ(Save(Settings(kDocs), path), 1);

    // With the file read-only, saving must leave its bytes unchanged, and the stored 320 is still
    // read afterwards.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(Save(Settings(kDocs), path), 1);
    EXPECT_EQ(test::ReadFile(path), text);
    EXPECT_EQ(Load(path).MP3BitRate, 320);
}

// Saving writes a new file and renames it over the old one: a crash or a full disk mid-save
// leaves the old file whole. A second name of the old file still shows the old bytes.
TEST_F(SettingsFile, SaveReplacesTheFileAsAWhole) {
    const std::string path = dir / "Brevimo.conf";
    const std::string text = "[Options]\nMP3BitRate=320\n";
    test::WriteFile(path, text);
    // A hard link shares the old file's data, so a write in place would show through twin.conf;
    // only a replacement leaves twin.conf as it was.
    fs::create_hard_link(path, dir / "twin.conf");
    Settings settings(kDocs);
    settings.MP3BitRate = 64;
    EXPECT_EQ(Save(settings, path), 1);
    EXPECT_EQ(test::ReadFile(dir / "twin.conf"), text) << "the old file was not written over";
    // A fresh copy bypasses the process-wide cache, so the 64 comes from the new bytes on disk.
    EXPECT_EQ(Load(Fresh(path)).MP3BitRate, 64);
}

// A loaded value that the checks change is reported, so a front end can say so.
TEST_F(SettingsFile, LoadNotesValuesThatFallBack) {
    const std::string path = dir / "Brevimo.conf";
    // MP3BitRate 192 passes, so only the two out-of-range values give notes, in load order: the
    // plain value before the Tag value. The [Options/M4ATag] section is how the file holds the Tag
    // key Options/M4ATag/CustomTrackNum.
    test::WriteFile(path,
                    "[Options]\nWAVChannelNum=7\nMP3BitRate=192\n[Options/M4ATag]\n"
                    "CustomTrackNum=70000\n");
    Settings settings(kDocs);
    QtSettingsStore store(path);
    std::vector<std::string> notes;
    LoadSettings(settings, store, &notes);
    EXPECT_EQ(settings.WAVChannelNum, 2);
    EXPECT_EQ(settings.MP3BitRate, 192);
    EXPECT_EQ(settings.M4ATag.CustomTrackNum, 0);
    EXPECT_EQ(notes,
              (std::vector<std::string>{"WAVChannelNum=7 is out of range; using 2",
                                        "M4ATag/CustomTrackNum=70000 is out of range; using 0"}));
}

}  // namespace
}  // namespace brevimo
