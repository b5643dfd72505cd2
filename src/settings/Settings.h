// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The user's choices: one plain record with built-in defaults, loaded from and saved to a
// key/value store by the stored value names. Nothing here knows how the store keeps its data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevimo {

// Bounds shared by the settings' checks and the Options sheet's own.
inline constexpr int kMinAmplifyCoeff = 10;  // percent
inline constexpr int kMaxAmplifyCoeff = 3000;
inline constexpr int kMinAacQuality = 10;
inline constexpr int kMaxAacQuality = 500;
// The largest track number every tagged format holds (MP4 keeps 16 bits; ID3v1 alone holds
// less and leaves a larger one out).
inline constexpr int kMaxTrackNumber = 65535;

// Per-format tag options (MP3, OGG, WMA, M4A, FLAC, Opus), each kept in its own group below
// Options.
struct TagOptions {
    int TitleAsFileName = 1;
    std::string Title, Artist, Album, Year, Genre, Comment, Composer, Copyright;
    int TrackNumType = 0;  // 0 none, 1 batch position, 2 CustomTrackNum
    int CustomTrackNum = 0;
    // The picture written with custom tags: 0 the file's own (or its folder's), 1 the image file
    // PictureFile, 2 none.
    int PictureSource = 0;
    std::string PictureFile;
};

// Output format codes, as stored in OutputFormat.
enum OutputFormatCode : int {
    kFormatMp3 = 1000,
    kFormatWav = 2000,
    kFormatOgg = 4000,
    kFormatAmr = 5500,
    kFormatAwb = 5600,
    kFormatAac = 6000,
    kFormatM4a = 6500,
    kFormatMp4 = 6600,
    kFormatM4b = 6700,
    kFormatWma = 7000,
    kFormatFlac = 8000,
    kFormatOpus = 8100,
};

// DestOutputFolderOpt
inline constexpr int kFolderSameAsSource = 199;
inline constexpr int kFolderCustom = 399;
// TargetExistsOpt
inline constexpr int kExistsRename = 11;
inline constexpr int kExistsOverwrite = 22;
inline constexpr int kExistsSkip = 33;
// Converts again only what changed since the output was made (the output folder's index).
inline constexpr int kExistsUpdate = 44;

// SimultaneousConversions: how many files the window converts at once.
inline constexpr int kMaxSimultaneousConversions = 16;
// The processors this process may use (UsableProcessorCount), within
// 1..kMaxSimultaneousConversions.
int DefaultSimultaneousConversions();
// `value` when it is within 1..kMaxSimultaneousConversions, else the default.
int ValidSimultaneousConversions(int value);

enum SaveGroup : int {
    kSaveFolder = 4,
    kSaveOptions = 8,
    kSaveWindow = 16,
};

// One record per output format, and one for the general and output rules: each lists its stored
// values in a table of its own (their names, checks and save groups; Settings.cpp) and is what
// that format's routine, encoder choice and option page read. Settings joins them, so a value
// reads as settings.MP3BitRate wherever the whole record is at hand.

struct GeneralOptions {
    int OutputFormat = kFormatMp3;
    std::string Folder;
    int DestOutputFolderOpt = kFolderSameAsSource;
    std::string DestSpecifiedFolder;
    int CreateDirs = 0;
    int BrowseOutputFolder = 1;
    int OutputFiles2MyDocuments = 1;
    int TargetExistsOpt = kExistsRename;
    int MonoType = 0;  // 0 (L+R)/2, 1 left, 2 right
    int EnableExtFilter = 0;
    std::string FilterExts;
    int OptStartPageIndex = 0;
    int SimultaneousConversions = DefaultSimultaneousConversions();  // 1: one file after another

    // Pictures: a folder's cover.jpg etc. for a file that has none; larger pictures are made
    // smaller (KiB, 0 no limit; the longer side in pixels).
    int FolderCoverPicture = 1;
    int PictureSizeLimit = 1024;
    int PictureMaxPixels = 1000;
    // Output names from tags ("{artist}/{album}/{track:02} {title}"; empty: the source's name).
    std::string OutputNamePattern;
    // Names valid on FAT/exFAT/NTFS: 0 off, 1 on, 2 on when the output folder lies on such a
    // volume.
    int SafeFileNames = 2;
    int KeepSourceTime = 0;
    // Albums: a CUE sheet beside an added folder's audio file lists its tracks; ReplayGain 0 off,
    // 1 track, 2 album.
    int CueSheetsOnAddFolder = 1;
    int ReplayGainMode = 0;

    // Derived: lower-cased FilterExts pieces, empty while EnableExtFilter is off.
    std::vector<std::string> extFilter;
};

struct Mp3Options {
    int AutoDestMP3EncodingParam = 1;
    int MP3BitRate = 128;
    int MP3SampleRate = 44100;
    int MP3ChannelMode = 1;
    int MP3ID3TagType = 1;
    int MP3WriteID3Version = 1;
    int MP3InfoFrame = 1;  // the encoder's info frame (delay and padding for gapless play)
    int AmplifyMp3 = 0;
    int AmplifyMp3Coeff = 100;
    TagOptions MP3Tag;
};

struct WavOptions {
    int AutoDestWAVEncodingParam = 1;
    int WAVSampleRate = 44100;
    int WAVBitsPerSample = 16;
    int WAVChannelNum = 2;
    int AmplifyWav = 0;
    int AmplifyWavCoeff = 100;
};

struct WmaOptions {
    int AutoDestWMAEncodingParam = 1;
    int WMABitRate = 128000;
    int WMASampleRate = 44100;
    int WMAChannels = 2;
    int WMAID3TagType = 1;
    int AmplifyWMA = 0;
    int AmplifyWMACoeff = 100;
    TagOptions WMATag;
};

// Ogg Vorbis
struct OggOptions {
    int AutoDestOGGEncodingParam = 1;
    int OGGBitRate = 128;
    int OGGSampleRate = 44100;
    int OGGChannels = 2;
    int OGGID3TagType = 1;
    int AmplifyOGG = 0;
    int AmplifyOGGCoeff = 100;
    TagOptions OGGTag;
};

// AAC in ADTS framing
struct AacOptions {
    int AutoDestAACEncodingParam = 1;
    int AACVBR = 1;
    int AACVBRQuality = 100;
    int AACABRBitRate = 128;
    int AACMpegVersion = 0;
    int AACEnableTNS = 0;
    int AACEnableMidside = 1;
    int AACBlockType = 0;
    int AmplifyAAC = 0;
    int AmplifyAACCoef = 100;
};

// MP4 / M4A / M4B
struct M4aOptions {
    int AutoDestM4AEncodingParam = 1;
    int M4AVBR = 1;
    int M4AVBRQuality = 100;
    int M4AABRBitRate = 128;
    int M4AEnableTNS = 0;
    int M4AEnableMidside = 1;
    int M4ABlockType = 0;
    int M4AID3TagType = 1;
    int AmplifyM4A = 0;
    int AmplifyM4ACoef = 100;
    TagOptions M4ATag;
};

// AMR / AWB
struct AmrOptions {
    int AMRType = 0;
    int AMRMode = 4;
    int AMRWBMode = 2;
    int AMRDTX = 0;
    int AWBMode = 2;
    int AWBDTX = 0;
    int AmplifyAMR = 0;
    int AmplifyAMRCoef = 100;
};

// FLAC: 0 in rate, channels and bits means the source's.
struct FlacOptions {
    int AutoDestFLACEncodingParam = 1;
    int FLACCompression = 5;  // 0 fastest .. 8 smallest
    int FLACSampleRate = 0;
    int FLACChannels = 0;
    int FLACBitsPerSample = 0;
    int FLACID3TagType = 1;
    int AmplifyFLAC = 0;
    int AmplifyFLACCoeff = 100;
    TagOptions FLACTag;
};

// Ogg Opus
inline constexpr int kMinOpusBitRate = 6;  // kbit/s
inline constexpr int kMaxOpusBitRate = 510;
struct OpusOptions {
    int AutoDestOpusEncodingParam = 1;
    int OpusBitRate = 128;    // kbit/s; Auto takes 64 per channel, 128 for stereo
    int OpusMode = 0;         // 0 VBR, 1 constrained VBR, 2 CBR
    int OpusApplication = 0;  // 0 audio, 1 voice
    int OpusComplexity = 10;  // 0..10
    int OpusChannels = 0;     // 0 the source's, 1 mono, 2 stereo
    int OpusID3TagType = 1;
    int AmplifyOpus = 0;
    int AmplifyOpusCoeff = 100;
    TagOptions OpusTag;
};

struct Settings : GeneralOptions,
                  Mp3Options,
                  WavOptions,
                  WmaOptions,
                  OggOptions,
                  AacOptions,
                  M4aOptions,
                  AmrOptions,
                  FlacOptions,
                  OpusOptions {
    // Defaults; the documents folder (empty when the desktop has none) picks the output rule.
    explicit Settings(const std::string& documentsFolder = {});
};

// Key/value store behind the settings: named 32-bit integers and UTF-8 texts in named groups
// ("Options", "Options/MP3Tag" ...). Reads report false for a missing or unreadable value.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    virtual bool OpenForRead() = 0;   // false: nothing can be read, the defaults stay
    virtual bool OpenForWrite() = 0;  // false: the save is lost, silently
    virtual bool ReadInt(std::string_view group, std::string_view name, int32_t& value) = 0;
    virtual bool ReadText(std::string_view group, std::string_view name, std::string& value) = 0;
    virtual void WriteInt(std::string_view group, std::string_view name, int32_t value) = 0;
    virtual void WriteText(std::string_view group, std::string_view name,
                           std::string_view value) = 0;
    virtual void Close() = 0;  // flushes what was written
};

inline constexpr std::string_view kOptionsGroup = "Options";

// Every integer value has a check: a range or a list of the values it may hold, and what stands
// in for any other value (the default, or the nearest bound for an amount such as a gain). Flags
// take any value, nonzero meaning on.

// Reads every value that the store holds, validating as it goes; always succeeds. A stored value
// that the checks change is described in `notes` ("MP3ChannelMode=7 is out of range; using 1").
bool LoadSettings(Settings& settings, ISettingsStore& store,
                  std::vector<std::string>* notes = nullptr);
// Puts every integer value of the record through its check, as loading does.
void ValidateSettings(Settings& settings, std::vector<std::string>* notes = nullptr);
// Writes the given save groups (a bit set); 0 for an empty set, else 1 (also when the store
// cannot be written).
int SaveSettings(const Settings& settings, ISettingsStore& store, int groups);
void RebuildExtFilter(Settings& settings);

// Sets one value by its stored name ("MP3BitRate", "MP3Tag/Title"); false for an unknown name
// or an integer value that does not parse. The value passes the same checks as when loaded
// (MP3ChannelMode 2 becomes 1, AmplifyMp3Coeff 5000 becomes 3000); a value they change is
// described in `note`, which is emptied otherwise.
bool SetSettingByName(Settings& settings, std::string_view name, std::string_view value,
                      std::string* note = nullptr);
// Every name SetSettingByName accepts, in table order: the Options values, then each tag
// group's values as "MP3Tag/Title".
std::vector<std::string> SettingNames();

}  // namespace brevimo
