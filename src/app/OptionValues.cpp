// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptionValues.h"

namespace brevimo {

namespace {

// MP3 radios: Joint Stereo, Stereo, Mono, Same as original; stored 1, 0, 3, 4.
int Mp3RadioFromMode(int mode) {
    // Maps a stored MP3 channel mode to a radio index. For example, stored 3 (Mono) gives radio 2,
    // and any code other than 0, 1 or 3 (4 included) falls to radio 3, Same as original.
    switch (mode) {
        case 1:
            return 0;
        case 0:
            return 1;
        case 3:
            return 2;
        default:
            return 3;
    }
}

int Mp3ModeFromRadio(int radio) {
    // The inverse: radio 0 gives kModes[0] = 1, so a mode of 1 survives the round trip. An index
    // outside 0..3 stores 4, the Same as original code.
    constexpr int kModes[] = {1, 0, 3, 4};
    return radio >= 0 && radio < 4 ? kModes[radio] : 4;
}

// WAV and OGG radios: Stereo, Mono, Same as original; stored 2, 1, 0.
int RadioFromChannels(int channels) {
    // A channel count of 1 gives the Mono radio and 2 gives Stereo. Every other count, the stored
    // 0 included, shows as Same as original.
    if (channels == 1) return 1;
    if (channels == 2) return 0;
    return 2;
}

int ChannelsFromRadio(int radio) {
    // Any index other than 0 or 1 stores 0, the code for keeping the source's channels.
    if (radio == 0) return 2;
    if (radio == 1) return 1;
    return 0;
}

int Flag(int value) {
    // Turns any nonzero stored value into 1, so that a two-button radio index built from it (the
    // VBR/ABR mode, the MPEG version) stays 0 or 1.
    return value ? 1 : 0;
}

// Each page's values from its record and back. The encoder values of an Auto format keep
// what they were, for the day Auto is switched off.

GeneralPageValues GeneralPage(const GeneralOptions& s) {
    // Copies the stored fields one by one. The example fields keep their defaults because they
    // have no stored counterpart.
    GeneralPageValues g;
    g.customFolder = s.DestSpecifiedFolder;
    g.createDirs = s.CreateDirs;
    g.browseOutput = s.BrowseOutputFolder;
    g.monoType = s.MonoType;
    g.docsFallback = s.OutputFiles2MyDocuments;
    g.filterExts = s.FilterExts;
    g.filterOn = s.EnableExtFilter;
    g.folderRule = s.DestOutputFolderOpt;
    g.existsRule = s.TargetExistsOpt;
    g.simultaneous = s.SimultaneousConversions;
    g.namePattern = s.OutputNamePattern;
    g.safeNames = s.SafeFileNames;
    g.keepTime = s.KeepSourceTime;
    g.folderCover = s.FolderCoverPicture;
    g.pictureLimit = s.PictureSizeLimit;
    g.pictureMaxPixels = s.PictureMaxPixels;
    return g;
}

void StoreGeneralPage(const GeneralPageValues& g, GeneralOptions& s) {
    // Writes only the stored fields. exampleSource, exampleTags and exampleExt are dropped here.
    s.DestSpecifiedFolder = g.customFolder;
    s.CreateDirs = g.createDirs;
    s.BrowseOutputFolder = g.browseOutput;
    s.MonoType = g.monoType;
    s.OutputFiles2MyDocuments = g.docsFallback;
    s.FilterExts = g.filterExts;
    s.EnableExtFilter = g.filterOn;
    s.DestOutputFolderOpt = g.folderRule;
    s.TargetExistsOpt = g.existsRule;
    s.SimultaneousConversions = g.simultaneous;
    s.OutputNamePattern = g.namePattern;
    s.SafeFileNames = g.safeNames;
    s.KeepSourceTime = g.keepTime;
    s.FolderCoverPicture = g.folderCover;
    s.PictureSizeLimit = g.pictureLimit;
    s.PictureMaxPixels = g.pictureMaxPixels;
}

PresetPageValues Mp3Page(const Mp3Options& s) {
    // Brace order follows PresetPageValues: autoOn, sampleRate, second, channel, id3Version, tags,
    // sound. The tag section's firstFile starts empty until SetFirstListFile names one.
    return {
        s.AutoDestMP3EncodingParam,         s.MP3SampleRate,      s.MP3BitRate,
        Mp3RadioFromMode(s.MP3ChannelMode), s.MP3WriteID3Version, {s.MP3ID3TagType, s.MP3Tag, {}},
        {s.AmplifyMp3, s.AmplifyMp3Coeff}};
}

void StoreMp3Page(const PresetPageValues& v, Mp3Options& s) {
    // Auto is stored as 0 or 1. Rate, bit rate and channel mode are written only when Auto is off,
    // so with Auto on the stored encoder values stay as they were.
    s.AutoDestMP3EncodingParam = v.autoOn ? 1 : 0;
    if (!v.autoOn) {
        s.MP3BitRate = v.second;
        s.MP3SampleRate = v.sampleRate;
        s.MP3ChannelMode = Mp3ModeFromRadio(v.channel);
    }
    s.MP3ID3TagType = v.tags.tagType;
    s.MP3Tag = v.tags.tag;
    s.MP3WriteID3Version = v.id3Version;
    s.AmplifyMp3 = v.sound.amplify;
    s.AmplifyMp3Coeff = v.sound.coeff;
}

PresetPageValues WavPage(const WavOptions& s) {
    // WAV has no ID3 version (0) and no tag section, so its tags keep their defaults. StoreWavPage
    // never writes them back.
    return {s.AutoDestWAVEncodingParam,
            s.WAVSampleRate,
            s.WAVBitsPerSample,
            RadioFromChannels(s.WAVChannelNum),
            0,
            {},
            {s.AmplifyWav, s.AmplifyWavCoeff}};
}

void StoreWavPage(const PresetPageValues& v, WavOptions& s) {
    s.AutoDestWAVEncodingParam = v.autoOn ? 1 : 0;
    if (!v.autoOn) {
        s.WAVSampleRate = v.sampleRate;
        s.WAVBitsPerSample = v.second;
        s.WAVChannelNum = ChannelsFromRadio(v.channel);
    }
    s.AmplifyWav = v.sound.amplify;
    s.AmplifyWavCoeff = v.sound.coeff;
}

PresetPageValues OggPage(const OggOptions& s) {
    return {s.AutoDestOGGEncodingParam,
            s.OGGSampleRate,
            s.OGGBitRate,
            RadioFromChannels(s.OGGChannels),
            0,
            {s.OGGID3TagType, s.OGGTag, {}},
            {s.AmplifyOGG, s.AmplifyOGGCoeff}};
}

void StoreOggPage(const PresetPageValues& v, OggOptions& s) {
    s.AutoDestOGGEncodingParam = v.autoOn ? 1 : 0;
    if (!v.autoOn) {
        s.OGGBitRate = v.second;
        s.OGGSampleRate = v.sampleRate;
        s.OGGChannels = ChannelsFromRadio(v.channel);
    }
    s.OGGID3TagType = v.tags.tagType;
    s.OGGTag = v.tags.tag;
    s.AmplifyOGG = v.sound.amplify;
    s.AmplifyOGGCoeff = v.sound.coeff;
}

WmaPageValues WmaPage(const WmaOptions& s) {
    // WmaPageValues takes the bit rate before the sample rate, unlike PresetPageValues. Channels
    // stay a plain count here, not a radio index.
    return {s.AutoDestWMAEncodingParam,
            s.WMABitRate,
            s.WMASampleRate,
            s.WMAChannels,
            {s.WMAID3TagType, s.WMATag, {}},
            {s.AmplifyWMA, s.AmplifyWMACoeff}};
}

void StoreWmaPage(const WmaPageValues& v, WmaOptions& s) {
    // The WMA page keeps the runtime's bit/s value, so no kbit/s conversion happens on the way in
    // or out.
    s.AutoDestWMAEncodingParam = v.autoOn ? 1 : 0;
    if (!v.autoOn) {
        s.WMABitRate = v.bitRate;
        s.WMASampleRate = v.sampleRate;
        s.WMAChannels = v.channels;
    }
    s.WMAID3TagType = v.tags.tagType;
    s.WMATag = v.tags.tag;
    s.AmplifyWMA = v.sound.amplify;
    s.AmplifyWMACoeff = v.sound.coeff;
}

AmrPageValues AmrPage(const AmrOptions& s) {
    // AMR has no Auto switch, so StoreAmrPage writes every field back without condition.
    return {s.AMRType,
            s.AMRMode,
            s.AMRWBMode,
            s.AMRDTX,
            s.AWBMode,
            s.AWBDTX,
            {s.AmplifyAMR, s.AmplifyAMRCoef}};
}

void StoreAmrPage(const AmrPageValues& v, AmrOptions& s) {
    s.AMRType = v.type;
    s.AMRMode = v.nbMode;
    s.AMRWBMode = v.wbMode;
    s.AMRDTX = v.dtx;
    s.AWBMode = v.awbMode;
    s.AWBDTX = v.awbDtx;
    s.AmplifyAMR = v.sound.amplify;
    s.AmplifyAMRCoef = v.sound.coeff;
}

AacPageValues AacPage(const AacOptions& s) {
    // Flag makes both the VBR choice and the MPEG version 0 or 1. With Auto on, the stored AAC
    // values are read in but written back only once Auto is off.
    return {s.AutoDestAACEncodingParam,
            Flag(s.AACVBR),
            s.AACVBRQuality,
            s.AACABRBitRate,
            Flag(s.AACMpegVersion),
            s.AACEnableTNS,
            s.AACEnableMidside,
            s.AACBlockType,
            {},
            {s.AmplifyAAC, s.AmplifyAACCoef}};
}

void StoreAacPage(const AacPageValues& v, AacOptions& s) {
    s.AutoDestAACEncodingParam = v.autoOn ? 1 : 0;
    if (!v.autoOn) {
        s.AACVBR = v.vbr;
        s.AACVBRQuality = v.quality;
        s.AACABRBitRate = v.abrBitRate;
        s.AACMpegVersion = v.mpegVersion;
        s.AACEnableTNS = v.tns;
        s.AACEnableMidside = v.midSide;
        s.AACBlockType = v.blockType;
    }
    s.AmplifyAAC = v.sound.amplify;
    s.AmplifyAACCoef = v.sound.coeff;
}

AacPageValues M4aPage(const M4aOptions& s) {
    // The MP4 page has no MPEG version, so 0 fills that slot, and StoreM4aPage never reads it
    // back.
    return {s.AutoDestM4AEncodingParam,
            Flag(s.M4AVBR),
            s.M4AVBRQuality,
            s.M4AABRBitRate,
            0,
            s.M4AEnableTNS,
            s.M4AEnableMidside,
            s.M4ABlockType,
            {s.M4AID3TagType, s.M4ATag, {}},
            {s.AmplifyM4A, s.AmplifyM4ACoef}};
}

void StoreM4aPage(const AacPageValues& v, M4aOptions& s) {
    s.AutoDestM4AEncodingParam = v.autoOn ? 1 : 0;
    if (!v.autoOn) {
        s.M4AVBR = v.vbr;
        s.M4AVBRQuality = v.quality;
        s.M4AABRBitRate = v.abrBitRate;
        s.M4AEnableTNS = v.tns;
        s.M4AEnableMidside = v.midSide;
        s.M4ABlockType = v.blockType;
    }
    s.M4AID3TagType = v.tags.tagType;
    s.M4ATag = v.tags.tag;
    s.AmplifyM4A = v.sound.amplify;
    s.AmplifyM4ACoef = v.sound.coeff;
}

FlacPageValues FlacPage(const FlacOptions& s) {
    // The FLAC rate and bits go to the page unchanged, so 0 still means the source's value. Only
    // the channel count becomes a radio index.
    return {s.AutoDestFLACEncodingParam,
            s.FLACCompression,
            s.FLACSampleRate,
            s.FLACBitsPerSample,
            RadioFromChannels(s.FLACChannels),
            {s.FLACID3TagType, s.FLACTag, {}},
            {s.AmplifyFLAC, s.AmplifyFLACCoeff}};
}

void StoreFlacPage(const FlacPageValues& v, FlacOptions& s) {
    s.AutoDestFLACEncodingParam = v.autoOn ? 1 : 0;
    // The level holds in Auto too: Auto is about the format, not the effort.
    s.FLACCompression = v.level;
    if (!v.autoOn) {
        s.FLACSampleRate = v.sampleRate;
        s.FLACBitsPerSample = v.bits;
        s.FLACChannels = ChannelsFromRadio(v.channel);
    }
    s.FLACID3TagType = v.tags.tagType;
    s.FLACTag = v.tags.tag;
    s.AmplifyFLAC = v.sound.amplify;
    s.AmplifyFLACCoeff = v.sound.coeff;
}

OpusPageValues OpusPage(const OpusOptions& s) {
    // Brace order follows OpusPageValues: autoOn, bitRate, mode, application, complexity, channel,
    // tags, sound.
    return {s.AutoDestOpusEncodingParam,
            s.OpusBitRate,
            s.OpusMode,
            s.OpusApplication,
            s.OpusComplexity,
            RadioFromChannels(s.OpusChannels),
            {s.OpusID3TagType, s.OpusTag, {}},
            {s.AmplifyOpus, s.AmplifyOpusCoeff}};
}

void StoreOpusPage(const OpusPageValues& v, OpusOptions& s) {
    s.AutoDestOpusEncodingParam = v.autoOn ? 1 : 0;
    // Rate control, application and complexity hold in Auto too; Auto picks the bit rate and
    // channels.
    s.OpusMode = v.mode;
    s.OpusApplication = v.application;
    s.OpusComplexity = v.complexity;
    if (!v.autoOn) {
        s.OpusBitRate = v.bitRate;
        s.OpusChannels = ChannelsFromRadio(v.channel);
    }
    s.OpusID3TagType = v.tags.tagType;
    s.OpusTag = v.tags.tag;
    s.AmplifyOpus = v.sound.amplify;
    s.AmplifyOpusCoeff = v.sound.coeff;
}

}  // namespace

// Validation runs on a copy, so the caller's Settings are left untouched while the sheet's values
// are built from the checked copy.
OptionValues CopyIn(const Settings& settings) {
    // The sheet shows what a conversion would use: a value that fails its check shows as what
    // loading the settings file or -s puts in its place.
    Settings s = settings;
    ValidateSettings(s);
    // Each page record is filled independently from the same checked copy. The order of these
    // calls does not matter.
    OptionValues v;
    v.general = GeneralPage(s);
    v.mp3 = Mp3Page(s);
    v.wav = WavPage(s);
    v.ogg = OggPage(s);
    v.wma = WmaPage(s);
    v.amr = AmrPage(s);
    v.aac = AacPage(s);
    v.m4a = M4aPage(s);
    v.flac = FlacPage(s);
    v.opus = OpusPage(s);
    return v;
}

void CopyOut(const OptionValues& v, Settings& s) {
    // Writes straight into the caller's Settings. Fields that no page covers keep their values,
    // and so do the encoder values of any format whose Auto is on.
    StoreGeneralPage(v.general, s);
    StoreMp3Page(v.mp3, s);
    StoreWavPage(v.wav, s);
    StoreWmaPage(v.wma, s);
    StoreOggPage(v.ogg, s);
    StoreAmrPage(v.amr, s);
    StoreAacPage(v.aac, s);
    StoreM4aPage(v.m4a, s);
    StoreFlacPage(v.flac, s);
    StoreOpusPage(v.opus, s);
    // The pages refuse what they can point at; what they cannot (a coefficient left out of
    // range behind an amplify box switched off) is stored as its check makes it.
    ValidateSettings(s);
}

void SetFirstListFile(OptionValues& v, const std::string& path) {
    // Covers the eight records that carry a tag section. WAV is included even though its tags are
    // never stored, while the General and AMR records, which have none, are skipped.
    for (TagSectionValues* tags : {&v.mp3.tags, &v.wav.tags, &v.ogg.tags, &v.wma.tags, &v.aac.tags,
                                   &v.m4a.tags, &v.flac.tags, &v.opus.tags})
        tags->firstFile = path;
}

}  // namespace brevimo
