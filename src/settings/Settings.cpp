#include "settings/Settings.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <thread>
#include <utility>

#include "base/PathUtils.h"

namespace brevimo {

namespace {

using Validate = int (*)(int);

// One stored value of the Options group: an integer or a text member, its save group and the
// check applied when it is loaded.
struct Value {
    std::string_view name;
    int Settings::*number = nullptr;
    std::string Settings::*text = nullptr;
    int group = kSaveOptions;
    Validate validate = nullptr;
};

constexpr Value Int(std::string_view name, int Settings::*member, Validate validate = nullptr,
                    int group = kSaveOptions) {
    return {name, member, nullptr, group, validate};
}
constexpr Value Text(std::string_view name, std::string Settings::*member,
                     int group = kSaveOptions) {
    return {name, nullptr, member, group, nullptr};
}

constexpr Validate kMp3ChannelMode = [](int v) {
    return v == 0 || v == 1 || v == 3 || v == 4 ? v : 1;
};
constexpr Validate kZeroToTwo = [](int v) { return v >= 0 && v <= 2 ? v : 2; };
constexpr Validate kOneOrTwo = [](int v) { return v == 1 || v == 2 ? v : 2; };
constexpr Validate kCoeff = [](int v) { return v < 10 ? 10 : v > 3000 ? 3000 : v; };
constexpr Validate kSimultaneous = [](int v) { return ValidSimultaneousConversions(v); };
// Above 1000 the rate was stored in bit/s.
constexpr Validate kOggBitRate = [](int v) { return v > 1000 ? v / 1000 : v; };

#define INT(name, ...) Int(#name, &Settings::name __VA_OPT__(, ) __VA_ARGS__)
#define TEXT(name, ...) Text(#name, &Settings::name __VA_OPT__(, ) __VA_ARGS__)

// Every value of the Options group, in load order. Each save group writes its own values in
// this same order.
constexpr Value kValues[] = {
    TEXT(Folder, kSaveFolder),
    INT(DestOutputFolderOpt),
    TEXT(DestSpecifiedFolder),
    INT(CreateDirs),
    INT(BrowseOutputFolder),
    INT(OutputFiles2MyDocuments),
    INT(TargetExistsOpt),
    INT(MonoType),
    INT(EnableExtFilter),
    TEXT(FilterExts),
    INT(SimultaneousConversions, kSimultaneous),
    INT(OutputFormat, nullptr, kSaveWindow),

    INT(AutoDestMP3EncodingParam),
    INT(MP3BitRate),
    INT(MP3SampleRate),
    INT(MP3ChannelMode, kMp3ChannelMode),

    INT(AutoDestWAVEncodingParam),
    INT(WAVSampleRate),
    INT(WAVBitsPerSample),
    INT(WAVChannelNum, kZeroToTwo),

    INT(AutoDestWMAEncodingParam),
    INT(WMABitRate),
    INT(WMASampleRate),
    INT(WMAChannels, kOneOrTwo),
    INT(WMAID3TagType, kZeroToTwo),
    INT(AmplifyWMA),
    INT(AmplifyWMACoeff, kCoeff),

    INT(AutoDestOGGEncodingParam),
    INT(OGGBitRate, kOggBitRate),
    INT(OGGSampleRate),
    INT(OGGChannels, kZeroToTwo),
    INT(OGGID3TagType),
    INT(AmplifyOGG),
    INT(AmplifyOGGCoeff, kCoeff),

    INT(AutoDestAACEncodingParam),
    INT(AACVBR),
    INT(AACVBRQuality),
    INT(AACABRBitRate),
    INT(AACMpegVersion),
    INT(AACEnableTNS),
    INT(AACEnableMidside),
    INT(AACBlockType),
    INT(AmplifyAAC),
    INT(AmplifyAACCoef),

    INT(AutoDestM4AEncodingParam),
    INT(M4AVBR),
    INT(M4AVBRQuality),
    INT(M4AABRBitRate),
    INT(M4AEnableTNS),
    INT(M4AEnableMidside),
    INT(M4ABlockType),
    INT(M4AID3TagType, kZeroToTwo),
    INT(AmplifyM4A),
    INT(AmplifyM4ACoef),

    INT(AMRType),
    INT(AMRMode),
    INT(AMRWBMode),
    INT(AMRDTX),
    INT(AWBMode),
    INT(AWBDTX),
    INT(AmplifyAMR),
    INT(AmplifyAMRCoef),

    INT(MP3ID3TagType),
    INT(MP3WriteID3Version),
    INT(AmplifyMp3),
    INT(AmplifyMp3Coeff, kCoeff),
    INT(AmplifyWav),
    INT(AmplifyWavCoeff, kCoeff),
    INT(OptStartPageIndex, nullptr, kSaveWindow),
};

#undef INT
#undef TEXT

// One value of a Tag option group, in save order: the eight texts, then the integers.
struct TagValue {
    std::string_view name;
    int TagOptions::*number = nullptr;
    std::string TagOptions::*text = nullptr;
};

constexpr TagValue kTagValues[] = {
    {"Title", nullptr, &TagOptions::Title},
    {"Artist", nullptr, &TagOptions::Artist},
    {"Album", nullptr, &TagOptions::Album},
    {"Year", nullptr, &TagOptions::Year},
    {"Genre", nullptr, &TagOptions::Genre},
    {"Comment", nullptr, &TagOptions::Comment},
    {"Composer", nullptr, &TagOptions::Composer},
    {"Copyright", nullptr, &TagOptions::Copyright},
    {"TitleAsFileName", &TagOptions::TitleAsFileName},
    {"TrackNumType", &TagOptions::TrackNumType},
    {"CustomTrackNum", &TagOptions::CustomTrackNum},
};

struct TagGroup {
    std::string_view group;  // below Options
    std::string_view key;    // the subkey word, as accepted by SetSettingByName
    TagOptions Settings::*options;
};

constexpr TagGroup kTagGroups[] = {
    {"Options/MP3Tag", "MP3Tag", &Settings::MP3Tag},
    {"Options/OGGTag", "OGGTag", &Settings::OGGTag},
    {"Options/WMATag", "WMATag", &Settings::WMATag},
    {"Options/M4ATag", "M4ATag", &Settings::M4ATag},
};

void LoadTagGroup(ISettingsStore& store, std::string_view group, TagOptions& tag) {
    for (const TagValue& v : kTagValues) {
        if (v.text) {
            // A text that cannot be read is empty, not left as it was.
            std::string text;
            if (!store.ReadText(group, v.name, text)) text.clear();
            tag.*v.text = std::move(text);
        } else {
            int32_t n;
            if (store.ReadInt(group, v.name, n)) tag.*v.number = n;
        }
    }
}

void SaveTagGroup(ISettingsStore& store, const TagOptions& tag, std::string_view group) {
    for (const TagValue& v : kTagValues) {
        if (v.text)
            store.WriteText(group, v.name, tag.*v.text);
        else
            store.WriteInt(group, v.name, tag.*v.number);
    }
}

bool ParseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

int DefaultSimultaneousConversions() {
    const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
    return static_cast<int>(
        std::clamp(cores, 1u, static_cast<unsigned>(kMaxSimultaneousConversions)));
}

int ValidSimultaneousConversions(int value) {
    return value >= 1 && value <= kMaxSimultaneousConversions ? value
                                                              : DefaultSimultaneousConversions();
}

Settings::Settings(const std::string& documentsFolder) {
    if (!documentsFolder.empty()) {
        DestOutputFolderOpt = kFolderCustom;
        DestSpecifiedFolder = documentsFolder;
    }
}

bool LoadSettings(Settings& settings, ISettingsStore& store, std::vector<std::string>* notes) {
    if (!store.OpenForRead()) {
        RebuildExtFilter(settings);
        return true;
    }
    for (const Value& v : kValues) {
        if (v.text) {
            std::string text;
            if (store.ReadText(kOptionsGroup, v.name, text)) settings.*v.text = std::move(text);
        } else {
            int32_t n;
            if (store.ReadInt(kOptionsGroup, v.name, n)) {
                settings.*v.number = v.validate ? v.validate(n) : n;
                if (notes && settings.*v.number != n)
                    notes->push_back(std::string(v.name) + "=" + std::to_string(n) +
                                     " is out of range; using " +
                                     std::to_string(settings.*v.number));
            }
        }
    }
    RebuildExtFilter(settings);
    for (const TagGroup& g : kTagGroups) LoadTagGroup(store, g.group, settings.*g.options);
    store.Close();
    return true;
}

int SaveSettings(const Settings& settings, ISettingsStore& store, int groups) {
    if (groups == 0) return 0;
    if (!store.OpenForWrite()) return 1;
    for (int group : {kSaveWindow, kSaveFolder, kSaveOptions}) {
        if (!(groups & group)) continue;
        for (const Value& v : kValues) {
            if (v.group != group) continue;
            if (v.text)
                store.WriteText(kOptionsGroup, v.name, settings.*v.text);
            else
                store.WriteInt(kOptionsGroup, v.name, settings.*v.number);
        }
    }
    if (groups & kSaveOptions)
        for (const TagGroup& g : kTagGroups) SaveTagGroup(store, settings.*g.options, g.group);
    store.Close();
    return 1;
}

void RebuildExtFilter(Settings& settings) {
    settings.extFilter.clear();
    if (!settings.EnableExtFilter) return;
    settings.extFilter = SplitText(ToLowerAscii(settings.FilterExts), ',');
}

bool SetSettingByName(Settings& settings, std::string_view name, std::string_view value) {
    int* number = nullptr;
    std::string* text = nullptr;
    Validate validate = nullptr;
    for (const Value& v : kValues) {
        if (v.name != name) continue;
        if (v.text)
            text = &(settings.*v.text);
        else
            number = &(settings.*v.number);
        validate = v.validate;
    }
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
            }
        }
    }
    if (text) {
        *text = value;
    } else if (number) {
        int n;
        if (!ParseInt(value, n)) return false;
        // The checks of loading: a name means the same wherever it was set.
        *number = validate ? validate(n) : n;
    } else {
        return false;
    }
    if (name == "FilterExts" || name == "EnableExtFilter") RebuildExtFilter(settings);
    return true;
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    for (const Value& v : kValues) names.emplace_back(v.name);
    for (const TagGroup& g : kTagGroups)
        for (const TagValue& v : kTagValues)
            names.push_back(std::string(g.key) + "/" + std::string(v.name));
    return names;
}

}  // namespace brevimo
