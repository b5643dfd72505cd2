// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/PathUtils.h"
#include "base/Processors.h"
#include "settings/OutputShaping.h"

namespace brevimo {

namespace {

using Validate = int (*)(int);

// One stored value of a record of the Options group: an integer or a text member, its save
// group and the check applied when it is loaded or set.
template <class Record>
struct Value {
    // The key under kOptionsGroup. SetSettingByName matches this exact text, and kNotOutputShaping
    // compares against it, so renaming a member also changes its stored key.
    std::string_view name;
    // Exactly one of number and text is set. Every walker tests v.text (or v.number) to choose
    // between the integer and the text path.
    int Record::*number = nullptr;
    std::string Record::*text = nullptr;
    // A single save-group bit. SaveSettings writes this value only on the pass for that bit, and
    // only when the caller's mask contains it.
    int group = kSaveOptions;
    // Null for text values; the walkers call it only on the integer path.
    Validate validate = nullptr;
};

// An integer cannot be listed without its check.
template <class Record>
constexpr Value<Record> Int(std::string_view name, int Record::*member, Validate validate,
                            int group = kSaveOptions) {
    // The null text member is what marks this entry as an integer.
    return {name, member, nullptr, group, validate};
}
template <class Record>
constexpr Value<Record> Text(std::string_view name, std::string Record::*member,
                             int group = kSaveOptions) {
    // A text has no check, so LoadSettings and SetSettingByName store it as given.
    return {name, nullptr, member, group, nullptr};
}

// The kinds of check.
int AnyFlag(int v) {
    // Any integer passes unchanged, so a stored flag of 5 stays 5; flags are not reduced to 0 or
    // 1.
    return v;
}
template <int Lo, int Hi, int Fallback>
int InRange(int v) {
    // The fallback must pass its own check; otherwise checking a value twice could give two
    // different results.
    static_assert(Lo <= Fallback && Fallback <= Hi);
    // A value outside the range is replaced by the fallback, not moved to the nearest bound.
    // Example: InRange<0, 2, 2>(7) gives 2, and InRange<0, 2, 2>(-1) also gives 2.
    return v >= Lo && v <= Hi ? v : Fallback;
}
// 0 ("same as the source file"), or a value within Lo..Hi.
template <int Lo, int Hi, int Fallback>
int SourceOrInRange(int v) {
    // Example with <16, 320, 128>: 0 stays 0, 200 stays 200, and 8 becomes 128.
    return v == 0 ? 0 : InRange<Lo, Hi, Fallback>(v);
}
// An amount: a value past a bound is that bound.
template <int Lo, int Hi>
int Clamped(int v) {
    // This differs from InRange: with a range of 1..10, 12 becomes 10 rather than a fallback.
    return std::clamp(v, Lo, Hi);
}
template <const auto& List, int Fallback>
int OneOf(int v) {
    // The fallback must be one of the listed values. This needs a constexpr std::find, which C++20
    // provides.
    static_assert(std::find(std::begin(List), std::end(List), Fallback) != std::end(List));
    // Example: OneOf<kMp3Rates, 44100>(44000) gives 44100 because 44000 is not listed, while 22050
    // is kept.
    return std::find(std::begin(List), std::end(List), v) != std::end(List) ? v : Fallback;
}

// Each of the lists below is passed to OneOf by reference, so they must stay constexpr arrays with
// static storage.
constexpr int kFolderRules[] = {kFolderSameAsSource, kFolderCustom};
constexpr int kExistsRules[] = {kExistsRename, kExistsOverwrite, kExistsSkip, kExistsUpdate};
constexpr int kFormatCodes[] = {kFormatMp3, kFormatWav, kFormatOgg,  kFormatAmr,
                                kFormatAwb, kFormatAac, kFormatM4a,  kFormatMp4,
                                kFormatM4b, kFormatWma, kFormatFlac, kFormatOpus};
// The rates the MP3 encoder writes (also the Ogg page's), and the WAV page's; 0 is the source's.
constexpr int kMp3Rates[] = {0, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kWavRates[] = {0,     6000,  8000,  11025, 12000, 16000, 22050,
                             24000, 32000, 44100, 48000, 88200, 96000};
// 0 keeps the source file's bit depth.
constexpr int kWavBits[] = {0, 8, 16, 24, 32};
// FLAC holds rates up to 655350 Hz; these are the ones the page offers.
constexpr int kFlacRates[] = {0,     8000,  11025, 12000, 16000, 22050,  24000,
                              32000, 44100, 48000, 88200, 96000, 176400, 192000};
constexpr int kFlacBits[] = {0, 8, 16, 24};
// A stored mode of 2 is not listed, so it loads as 1.
constexpr int kMp3ChannelModes[] = {0, 1, 3, 4};
// The value that sets OptStartPageIndex's range of 0..9.
constexpr int kOptionPageCount = 10;

constexpr Validate kFlag = AnyFlag;
constexpr Validate kMp3ChannelMode = OneOf<kMp3ChannelModes, 1>;
// This check is shared by the WAV and Ogg channel counts: 0 means the source's count, and 3
// becomes 2.
constexpr Validate kZeroToTwo = InRange<0, 2, 2>;
constexpr Validate kOneOrTwo = InRange<1, 2, 2>;
constexpr Validate kTagType = InRange<0, 2, 2>;  // 2: no tags
// Every amplify coefficient is clamped to the same bounds, whatever its format.
constexpr Validate kCoeff = Clamped<kMinAmplifyCoeff, kMaxAmplifyCoeff>;
constexpr Validate kAacQuality = Clamped<kMinAacQuality, kMaxAacQuality>;
// AAC and M4A use the same rule: 0 keeps the source's rate, and 10 becomes 128.
constexpr Validate kAacBitRate = SourceOrInRange<16, 320, 128>;
constexpr Validate kBlockType = InRange<0, 2, 0>;
// An index that matches no mode is the fifth, as the Options sheet shows it.
constexpr Validate kNbMode = InRange<0, 7, 4>;
// Wideband has one more mode than narrowband (0..8). Both kWbMode fields use this check, with the
// same fallback of 4.
constexpr Validate kWbMode = InRange<0, 8, 4>;
// A lambda with no captures converts to a function pointer. The fallback it reaches comes from the
// processor count at run time, not from a constant.
constexpr Validate kSimultaneous = [](int v) { return ValidSimultaneousConversions(v); };
// Above 1000 the rate was stored in bit/s.
constexpr Validate kOggBitRate = [](int v) {
    // Example: 192000 becomes 192, 96 stays 96, 2000 becomes 2 and then 128, and 1000 is not
    // divided and becomes 128. 0 stays 0.
    return SourceOrInRange<8, 480, 128>(v > 1000 ? v / 1000 : v);
};

// #name turns the member's name into the stored key. __VA_OPT__ adds the comma only when a check
// or group follows, so INT(R, MonoType, X) becomes Int("MonoType", &R::MonoType, X).
#define INT(R, name, ...) Int(#name, &R::name __VA_OPT__(, ) __VA_ARGS__)
#define TEXT(R, name, ...) Text(#name, &R::name __VA_OPT__(, ) __VA_ARGS__)

// Each record's values. A record of more than one table had values added after the other
// formats' were stored; ForEachValue below walks the tables in the stored order.
constexpr Value<GeneralOptions> kGeneralValues[] = {
    TEXT(GeneralOptions, Folder, kSaveFolder),
    INT(GeneralOptions, DestOutputFolderOpt, (OneOf<kFolderRules, kFolderSameAsSource>)),
    TEXT(GeneralOptions, DestSpecifiedFolder),
    INT(GeneralOptions, CreateDirs, kFlag),
    INT(GeneralOptions, BrowseOutputFolder, kFlag),
    INT(GeneralOptions, OutputFiles2MyDocuments, kFlag),
    INT(GeneralOptions, TargetExistsOpt, (OneOf<kExistsRules, kExistsRename>)),
    INT(GeneralOptions, MonoType, (InRange<0, 2, 0>)),
    INT(GeneralOptions, EnableExtFilter, kFlag),
    TEXT(GeneralOptions, FilterExts),
    INT(GeneralOptions, SimultaneousConversions, kSimultaneous),
    INT(GeneralOptions, OutputFormat, (OneOf<kFormatCodes, kFormatMp3>), kSaveWindow),
};
// Added after the FLAC and Opus values were stored.
constexpr Value<GeneralOptions> kLibraryValues[] = {
    INT(GeneralOptions, FolderCoverPicture, kFlag),
    INT(GeneralOptions, PictureSizeLimit, (InRange<0, 1048576, 1024>)),
    INT(GeneralOptions, PictureMaxPixels, (InRange<16, 65535, 1000>)),
    TEXT(GeneralOptions, OutputNamePattern),
    INT(GeneralOptions, SafeFileNames, (InRange<0, 2, 2>)),
    INT(GeneralOptions, KeepSourceTime, kFlag),
    INT(GeneralOptions, CueSheetsOnAddFolder, kFlag),
    INT(GeneralOptions, ReplayGainMode, (InRange<0, 2, 0>)),
};
// The Options sheet's own state, stored last.
constexpr Value<GeneralOptions> kSheetValues[] = {
    INT(GeneralOptions, OptStartPageIndex, (InRange<0, kOptionPageCount - 1, 0>), kSaveWindow),
};

// The MP3 values are split into three tables because ForEachValue places each one at its own point
// in the stored order.
constexpr Value<Mp3Options> kMp3Encoding[] = {
    INT(Mp3Options, AutoDestMP3EncodingParam, kFlag),
    INT(Mp3Options, MP3BitRate,
        (SourceOrInRange<8, 320, 128>)),  // kbit/s; the encoder takes the nearest
    INT(Mp3Options, MP3SampleRate, (OneOf<kMp3Rates, 44100>)),
    INT(Mp3Options, MP3ChannelMode, kMp3ChannelMode),
};
// The tag and amplify values of MP3, stored after every format's encoding values.
constexpr Value<Mp3Options> kMp3TagsAndSound[] = {
    INT(Mp3Options, MP3ID3TagType, kTagType),
    INT(Mp3Options, MP3WriteID3Version, (InRange<0, 2, 1>)),
    INT(Mp3Options, AmplifyMp3, kFlag),
    INT(Mp3Options, AmplifyMp3Coeff, kCoeff),
};
// Stored after the Opus values and before kLibraryValues.
constexpr Value<Mp3Options> kMp3InfoFrame[] = {
    INT(Mp3Options, MP3InfoFrame, kFlag),
};

// The WAV channel count 0 keeps the source's layout.
constexpr Value<WavOptions> kWavEncoding[] = {
    INT(WavOptions, AutoDestWAVEncodingParam, kFlag),
    INT(WavOptions, WAVSampleRate, (OneOf<kWavRates, 44100>)),
    INT(WavOptions, WAVBitsPerSample, (OneOf<kWavBits, 16>)),
    INT(WavOptions, WAVChannelNum, kZeroToTwo),
};
// The WAV sound values, stored between the MP3 tag values and FLAC.
constexpr Value<WavOptions> kWavSound[] = {
    INT(WavOptions, AmplifyWav, kFlag),
    INT(WavOptions, AmplifyWavCoeff, kCoeff),
};

constexpr Value<WmaOptions> kWmaValues[] = {
    INT(WmaOptions, AutoDestWMAEncodingParam, kFlag),
    // The span of the runtime's formats, of which the nearest is taken.
    INT(WmaOptions, WMABitRate, (InRange<1000, 320000, 128000>)),
    INT(WmaOptions, WMASampleRate, (InRange<8000, 48000, 44100>)),
    INT(WmaOptions, WMAChannels, kOneOrTwo),
    INT(WmaOptions, WMAID3TagType, kTagType),
    INT(WmaOptions, AmplifyWMA, kFlag),
    INT(WmaOptions, AmplifyWMACoeff, kCoeff),
};

// OGGSampleRate shares the MP3 list of rates.
constexpr Value<OggOptions> kOggValues[] = {
    INT(OggOptions, AutoDestOGGEncodingParam, kFlag),
    INT(OggOptions, OGGBitRate, kOggBitRate),  // kbit/s; the encoder takes the nearest it accepts
    INT(OggOptions, OGGSampleRate, (OneOf<kMp3Rates, 44100>)),
    INT(OggOptions, OGGChannels, kZeroToTwo),
    INT(OggOptions, OGGID3TagType, kTagType),
    INT(OggOptions, AmplifyOGG, kFlag),
    INT(OggOptions, AmplifyOGGCoeff, kCoeff),
};

// AACMpegVersion exists only here, and M4ATag has no AAC counterpart. Tags of an AAC output
// therefore come from the M4A group (see ShapesFormat).
constexpr Value<AacOptions> kAacValues[] = {
    INT(AacOptions, AutoDestAACEncodingParam, kFlag),
    INT(AacOptions, AACVBR, kFlag),
    INT(AacOptions, AACVBRQuality, kAacQuality),
    INT(AacOptions, AACABRBitRate, kAacBitRate),
    INT(AacOptions, AACMpegVersion, (InRange<0, 1, 0>)),
    INT(AacOptions, AACEnableTNS, kFlag),
    INT(AacOptions, AACEnableMidside, kFlag),
    INT(AacOptions, AACBlockType, kBlockType),
    INT(AacOptions, AmplifyAAC, kFlag),
    INT(AacOptions, AmplifyAACCoef, kCoeff),
};

// This table mirrors kAacValues without the MPEG version, and adds a tag type.
constexpr Value<M4aOptions> kM4aValues[] = {
    INT(M4aOptions, AutoDestM4AEncodingParam, kFlag),
    INT(M4aOptions, M4AVBR, kFlag),
    INT(M4aOptions, M4AVBRQuality, kAacQuality),
    INT(M4aOptions, M4AABRBitRate, kAacBitRate),
    INT(M4aOptions, M4AEnableTNS, kFlag),
    INT(M4aOptions, M4AEnableMidside, kFlag),
    INT(M4aOptions, M4ABlockType, kBlockType),
    INT(M4aOptions, M4AID3TagType, kTagType),
    INT(M4aOptions, AmplifyM4A, kFlag),
    INT(M4aOptions, AmplifyM4ACoef, kCoeff),
};

// AMRType chooses between narrowband and wideband output. It has no automatic flag, so every value
// here is always used.
constexpr Value<AmrOptions> kAmrValues[] = {
    INT(AmrOptions, AMRType, (InRange<0, 1, 0>)),
    INT(AmrOptions, AMRMode, kNbMode),
    INT(AmrOptions, AMRWBMode, kWbMode),
    INT(AmrOptions, AMRDTX, kFlag),
    INT(AmrOptions, AWBMode, kWbMode),
    INT(AmrOptions, AWBDTX, kFlag),
    INT(AmrOptions, AmplifyAMR, kFlag),
    INT(AmrOptions, AmplifyAMRCoef, kCoeff),
};

// FLACCompression falls back to 5. The sample rate and bit depth fall back to 0, which keeps the
// source's.
constexpr Value<FlacOptions> kFlacValues[] = {
    INT(FlacOptions, AutoDestFLACEncodingParam, kFlag),
    INT(FlacOptions, FLACCompression, (InRange<0, 8, 5>)),
    INT(FlacOptions, FLACSampleRate, (OneOf<kFlacRates, 0>)),
    INT(FlacOptions, FLACChannels, (InRange<0, 2, 0>)),
    INT(FlacOptions, FLACBitsPerSample, (OneOf<kFlacBits, 0>)),
    INT(FlacOptions, FLACID3TagType, kTagType),
    INT(FlacOptions, AmplifyFLAC, kFlag),
    INT(FlacOptions, AmplifyFLACCoeff, kCoeff),
};

// The bit-rate range comes from the kMinOpusBitRate and kMaxOpusBitRate constants; an out-of-range
// value becomes 128.
constexpr Value<OpusOptions> kOpusValues[] = {
    INT(OpusOptions, AutoDestOpusEncodingParam, kFlag),
    INT(OpusOptions, OpusBitRate, (InRange<kMinOpusBitRate, kMaxOpusBitRate, 128>)),
    INT(OpusOptions, OpusMode, (InRange<0, 2, 0>)),
    INT(OpusOptions, OpusApplication, (InRange<0, 1, 0>)),
    INT(OpusOptions, OpusComplexity, (InRange<0, 10, 10>)),
    INT(OpusOptions, OpusChannels, (InRange<0, 2, 0>)),
    INT(OpusOptions, OpusID3TagType, kTagType),
    INT(OpusOptions, AmplifyOpus, kFlag),
    INT(OpusOptions, AmplifyOpusCoeff, kCoeff),
};

#undef INT
#undef TEXT

// Calls f(value, record) for every value of the Options group, in load order; each save group
// writes its own values in this same order. `S` is Settings or const Settings.
template <class Record, size_t N, class S, class F>
void ForEachIn(const Value<Record> (&table)[N], S& settings, F& f) {
    // Settings is cast to its Record base. A const S gives a const Record, so SaveSettings and
    // OutputShapingText can walk a const Settings.
    auto& record =
        static_cast<std::conditional_t<std::is_const_v<S>, const Record, Record>&>(settings);
    // f gets both the table entry and the record, so one generic lambda can work for every record
    // type.
    for (const Value<Record>& v : table) f(v, record);
}
template <class S, class F>
void ForEachValue(S& settings, F&& f) {
    // This order is the load order and the order of writes within each save group. A new table
    // goes at the end, or at the place matching where its values are stored.
    ForEachIn(kGeneralValues, settings, f);
    ForEachIn(kMp3Encoding, settings, f);
    ForEachIn(kWavEncoding, settings, f);
    ForEachIn(kWmaValues, settings, f);
    ForEachIn(kOggValues, settings, f);
    ForEachIn(kAacValues, settings, f);
    ForEachIn(kM4aValues, settings, f);
    ForEachIn(kAmrValues, settings, f);
    ForEachIn(kMp3TagsAndSound, settings, f);
    ForEachIn(kWavSound, settings, f);
    ForEachIn(kFlacValues, settings, f);
    ForEachIn(kOpusValues, settings, f);
    ForEachIn(kMp3InfoFrame, settings, f);
    ForEachIn(kLibraryValues, settings, f);
    ForEachIn(kSheetValues, settings, f);
}

// One value of a Tag option group, in save order: the eight texts, the integers, then the
// picture values added later.
struct TagValue {
    // The key inside the tag group's own section, such as "Title" under "Options/MP3Tag".
    std::string_view name;
    int TagOptions::*number = nullptr;
    std::string TagOptions::*text = nullptr;
    // Null for the text values.
    Validate validate = nullptr;
};

// An integer cannot be listed without its check.
constexpr TagValue TagText(std::string_view name, std::string TagOptions::*member) {
    return {name, nullptr, member, nullptr};
}
constexpr TagValue TagInt(std::string_view name, int TagOptions::*member, Validate validate) {
    return {name, member, nullptr, validate};
}

// Every tag group is loaded, saved, listed and compared using these same thirteen entries, in this
// order.
constexpr TagValue kTagValues[] = {
    TagText("Title", &TagOptions::Title),
    TagText("Artist", &TagOptions::Artist),
    TagText("Album", &TagOptions::Album),
    TagText("Year", &TagOptions::Year),
    TagText("Genre", &TagOptions::Genre),
    TagText("Comment", &TagOptions::Comment),
    TagText("Composer", &TagOptions::Composer),
    TagText("Copyright", &TagOptions::Copyright),
    TagInt("TitleAsFileName", &TagOptions::TitleAsFileName, kFlag),
    TagInt("TrackNumType", &TagOptions::TrackNumType, InRange<0, 2, 0>),
    TagInt("CustomTrackNum", &TagOptions::CustomTrackNum, InRange<0, kMaxTrackNumber, 0>),
    TagInt("PictureSource", &TagOptions::PictureSource, InRange<0, 2, 0>),
    TagText("PictureFile", &TagOptions::PictureFile),
};

struct TagGroup {
    // A section path passed to the store as the group name.
    std::string_view group;  // below Options
    std::string_view key;    // the subkey word, as accepted by SetSettingByName
    // A member of a record base, used through Settings. &Mp3Options::MP3Tag converts to TagOptions
    // Settings::* because Settings derives from Mp3Options.
    TagOptions Settings::*options;
};

// The tag groups are loaded and saved in this order, after all Options values.
constexpr TagGroup kTagGroups[] = {
    {"Options/MP3Tag", "MP3Tag", &Mp3Options::MP3Tag},
    {"Options/OGGTag", "OGGTag", &OggOptions::OGGTag},
    {"Options/WMATag", "WMATag", &WmaOptions::WMATag},
    {"Options/M4ATag", "M4ATag", &M4aOptions::M4ATag},
    {"Options/FLACTag", "FLACTag", &FlacOptions::FLACTag},
    {"Options/OpusTag", "OpusTag", &OpusOptions::OpusTag},
};

// `n` through its check; a value the check changes is described in `notes`.
int Checked(Validate validate, std::string_view name, int n, std::vector<std::string>* notes) {
    // Example: MonoType read as 5 becomes 0, and notes gets "MonoType=5 is out of range; using 0".
    // When notes is null the value is still corrected, but nothing is reported.
    const int checked = validate(n);
    if (notes && checked != n)
        notes->push_back(std::string(name) + "=" + std::to_string(n) + " is out of range; using " +
                         std::to_string(checked));
    return checked;
}

std::string TagValueName(const TagGroup& g, const TagValue& v) {
    // Example: "MP3Tag/Title". This is the form SetSettingByName and SettingNames use.
    return std::string(g.key) + "/" + std::string(v.name);
}

void LoadTagGroup(ISettingsStore& store, const TagGroup& g, TagOptions& tag,
                  std::vector<std::string>* notes) {
    // An integer that cannot be read keeps its current value. A text that cannot be read is
    // cleared, which differs from how LoadSettings treats the Options texts.
    for (const TagValue& v : kTagValues) {
        if (v.text) {
            // A text that cannot be read is empty, not left as it was.
            std::string text;
            // The clear also discards anything a failed read may have left in text.
            if (!store.ReadText(g.group, v.name, text)) text.clear();
            tag.*v.text = std::move(text);
        } else {
            int32_t n;
            if (store.ReadInt(g.group, v.name, n))
                tag.*v.number = Checked(v.validate, TagValueName(g, v), n, notes);
        }
    }
}

// The values are written as they stand, with no checks, under the group passed in.
void SaveTagGroup(ISettingsStore& store, const TagOptions& tag, std::string_view group) {
    for (const TagValue& v : kTagValues) {
        if (v.text)
            store.WriteText(group, v.name, tag.*v.text);
        else
            store.WriteInt(group, v.name, tag.*v.number);
    }
}

// The whole text must be a decimal integer. "12" parses; "", " 12", "+12" and "12x" fail, as does
// a value too large for int (result_out_of_range).
bool ParseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ptr == end rejects trailing characters that from_chars would otherwise ignore.
    return ec == std::errc() && ptr == end;
}

}  // namespace

int DefaultSimultaneousConversions() {
    // The lower bound of 1 covers a processor count of 0.
    return std::clamp(UsableProcessorCount(), 1, kMaxSimultaneousConversions);
}

// A value from 1 to the maximum is kept. Any other value, including 0, gets the default based on
// the processor count.
int ValidSimultaneousConversions(int value) {
    return value >= 1 && value <= kMaxSimultaneousConversions ? value
                                                              : DefaultSimultaneousConversions();
}

// An empty folder keeps the default output rule from the Settings definition. A non-empty one
// makes the custom folder the default.
Settings::Settings(const std::string& documentsFolder) {
    if (!documentsFolder.empty()) {
        DestOutputFolderOpt = kFolderCustom;
        DestSpecifiedFolder = documentsFolder;
    }
}

bool LoadSettings(Settings& settings, ISettingsStore& store, std::vector<std::string>* notes) {
    // With no readable store, the defaults stay in place and true is still returned. The filter is
    // rebuilt so extFilter matches the default FilterExts.
    if (!store.OpenForRead()) {
        RebuildExtFilter(settings);
        return true;
    }
    // A value missing from the store keeps its current contents, whether it is a text or a number.
    // Only values that were read are checked.
    ForEachValue(settings, [&](const auto& v, auto& record) {
        if (v.text) {
            std::string text;
            if (store.ReadText(kOptionsGroup, v.name, text)) record.*v.text = std::move(text);
        } else {
            int32_t n;
            if (store.ReadInt(kOptionsGroup, v.name, n))
                record.*v.number = Checked(v.validate, v.name, n, notes);
        }
    });
    // This comes after the walk so that both FilterExts and EnableExtFilter have already been
    // loaded.
    RebuildExtFilter(settings);
    // The tag groups are read only when the store opened, and before it is closed.
    for (const TagGroup& g : kTagGroups) LoadTagGroup(store, g, settings.*g.options, notes);
    store.Close();
    return true;
}

// Only integers are re-checked here; texts are left as they are. extFilter is rebuilt in case a
// caller changed the filter fields directly.
void ValidateSettings(Settings& settings, std::vector<std::string>* notes) {
    ForEachValue(settings, [&](const auto& v, auto& record) {
        if (v.number) record.*v.number = Checked(v.validate, v.name, record.*v.number, notes);
    });
    for (const TagGroup& g : kTagGroups) {
        TagOptions& tag = settings.*g.options;
        for (const TagValue& v : kTagValues)
            if (v.number)
                tag.*v.number = Checked(v.validate, TagValueName(g, v), tag.*v.number, notes);
    }
    RebuildExtFilter(settings);
}

int SaveSettings(const Settings& settings, ISettingsStore& store, int groups) {
    // An empty mask returns 0 without opening the store. Every other path returns 1, including
    // when OpenForWrite fails.
    if (groups == 0) return 0;
    if (!store.OpenForWrite()) return 1;
    // Each value belongs to exactly one group, so it is written once, in the pass for its group:
    // window values first, then the folder, then the options.
    for (int group : {kSaveWindow, kSaveFolder, kSaveOptions}) {
        if (!(groups & group)) continue;
        ForEachValue(settings, [&](const auto& v, const auto& record) {
            if (v.group != group) return;
            if (v.text)
                store.WriteText(kOptionsGroup, v.name, record.*v.text);
            else
                store.WriteInt(kOptionsGroup, v.name, record.*v.number);
        });
    }
    // The tag groups are saved only with the options bit, after all kOptionsGroup values.
    if (groups & kSaveOptions)
        for (const TagGroup& g : kTagGroups) SaveTagGroup(store, settings.*g.options, g.group);
    store.Close();
    return 1;
}

void RebuildExtFilter(Settings& settings) {
    // The list is cleared first, so when the filter is off it ends up empty rather than stale.
    settings.extFilter.clear();
    if (!settings.EnableExtFilter) return;
    // The extensions are lowercased and then split at commas: "MP3,Wav" becomes "mp3,wav" before
    // SplitText runs.
    settings.extFilter = SplitText(ToLowerAscii(settings.FilterExts), ',');
}

bool SetSettingByName(Settings& settings, std::string_view name, std::string_view value,
                      std::string* note) {
    // The note is cleared so that a stale message cannot survive a successful call.
    if (note) note->clear();
    int* number = nullptr;
    std::string* text = nullptr;
    Validate validate = nullptr;
    // Options names are matched exactly. If two tables used the same name, the later one in walk
    // order would win.
    ForEachValue(settings, [&](const auto& v, auto& record) {
        if (v.name != name) return;
        if (v.text)
            text = &(record.*v.text);
        else
            number = &(record.*v.number);
        validate = v.validate;
    });
    // A name with a slash is looked up among the tag groups, for example "WMATag/Year" maps to
    // WMATag's Year. An unknown key or field leaves both pointers null.
    if (size_t slash = name.find('/'); slash != std::string_view::npos) {
        std::string_view key = name.substr(0, slash), field = name.substr(slash + 1);
        for (const TagGroup& g : kTagGroups) {
            if (g.key != key) continue;
            TagOptions& tag = settings.*g.options;
            for (const TagValue& v : kTagValues) {
                if (v.name != field) continue;
                if (v.text)
                    text = &(tag.*v.text);
                else
                    number = &(tag.*v.number);
                validate = v.validate;
            }
        }
    }
    // A text is stored without any check.
    if (text) {
        *text = value;
    } else if (number) {
        int n;
        // Text that does not parse returns false and leaves the setting unchanged.
        if (!ParseInt(value, n)) return false;
        // The checks of loading: a name means the same wherever it was set.
        std::vector<std::string> notes;
        *number = Checked(validate, name, n, &notes);
        // Only the first note is passed on; Checked adds at most one per call.
        if (note && !notes.empty()) *note = notes.front();
    } else {
        // A name that matches nothing is refused.
        return false;
    }
    // These two names feed extFilter, so it must be rebuilt the way LoadSettings rebuilds it.
    if (name == "FilterExts" || name == "EnableExtFilter") RebuildExtFilter(settings);
    return true;
}

namespace {

// General values that decide where an output goes, which files are taken or how the window
// looks, never an output's bytes. Any value not named here counts, so a value added later makes
// outputs out of date rather than being forgotten.
constexpr std::string_view kNotOutputShaping[] = {
    "Folder",
    "DestOutputFolderOpt",
    "DestSpecifiedFolder",
    "CreateDirs",
    "BrowseOutputFolder",
    "OutputFiles2MyDocuments",
    "TargetExistsOpt",
    "EnableExtFilter",
    "FilterExts",
    "SimultaneousConversions",
    "OptStartPageIndex",
    "OutputNamePattern",
    "SafeFileNames",
    "KeepSourceTime",
    "CueSheetsOnAddFolder",
};

// Whether the values of `Record` reach the output of `format`. The AAC routines read both AAC
// and M4A values.
template <class Record>
bool ShapesFormat(int format) {
    // Every branch is resolved at compile time. GeneralOptions always counts, so the General
    // values are listed for every format apart from those named in kNotOutputShaping.
    if constexpr (std::is_same_v<Record, GeneralOptions>) return true;
    if constexpr (std::is_same_v<Record, Mp3Options>) return format == kFormatMp3;
    if constexpr (std::is_same_v<Record, WavOptions>) return format == kFormatWav;
    if constexpr (std::is_same_v<Record, WmaOptions>) return format == kFormatWma;
    if constexpr (std::is_same_v<Record, OggOptions>) return format == kFormatOgg;
    // Example: an M4B output lists both the AAC and the M4A values, while an MP3 output lists
    // neither.
    if constexpr (std::is_same_v<Record, AacOptions> || std::is_same_v<Record, M4aOptions>)
        return format == kFormatAac || format == kFormatM4a || format == kFormatMp4 ||
               format == kFormatM4b;
    if constexpr (std::is_same_v<Record, AmrOptions>)
        return format == kFormatAmr || format == kFormatAwb;
    if constexpr (std::is_same_v<Record, FlacOptions>) return format == kFormatFlac;
    if constexpr (std::is_same_v<Record, OpusOptions>) return format == kFormatOpus;
    return true;
}

// This maps a tag group's key to the record that owns it. An unknown key counts as shaping, so it
// is listed rather than skipped.
bool TagGroupShapes(std::string_view key, int format) {
    if (key == "MP3Tag") return ShapesFormat<Mp3Options>(format);
    if (key == "OGGTag") return ShapesFormat<OggOptions>(format);
    if (key == "WMATag") return ShapesFormat<WmaOptions>(format);
    if (key == "M4ATag") return ShapesFormat<M4aOptions>(format);
    if (key == "FLACTag") return ShapesFormat<FlacOptions>(format);
    if (key == "OpusTag") return ShapesFormat<OpusOptions>(format);
    return true;
}

}  // namespace

// Example: with MP3 output, the text holds lines such as "MP3BitRate=128" and "MP3Tag/Title=", but
// no WAV or Ogg values. Two calls give the same text only when every listed value is equal.
std::string OutputShapingText(const Settings& settings) {
    std::string text;
    auto put = [&](std::string_view name, const std::string& value) {
        text.append(name).append("=").append(value).append("\n");
    };
    // OutputFormat is a General value and is not excluded, so changing the format also changes the
    // text.
    const int format = settings.OutputFormat;
    ForEachValue(settings, [&](const auto& v, const auto& record) {
        using Record = std::decay_t<decltype(record)>;
        if (!ShapesFormat<Record>(format)) return;
        if (std::find(std::begin(kNotOutputShaping), std::end(kNotOutputShaping), v.name) !=
            std::end(kNotOutputShaping))
            return;
        // Numbers are written in decimal, and texts are written as they are.
        put(v.name, v.text ? record.*v.text : std::to_string(record.*v.number));
    });
    for (const TagGroup& g : kTagGroups) {
        if (!TagGroupShapes(g.key, format)) continue;
        const TagOptions& tag = settings.*g.options;
        for (const TagValue& v : kTagValues)
            put(TagValueName(g, v), v.text ? tag.*v.text : std::to_string(tag.*v.number));
    }
    return text;
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    // A default Settings object is made only so that the tables can be walked; its values are
    // never read.
    const Settings settings;
    // The Options names come in walk order, with the tag names after them, in the forms
    // SetSettingByName accepts.
    ForEachValue(settings, [&](const auto& v, const auto&) { names.emplace_back(v.name); });
    for (const TagGroup& g : kTagGroups)
        for (const TagValue& v : kTagValues)
            names.push_back(std::string(g.key) + "/" + std::string(v.name));
    return names;
}

}  // namespace brevimo
