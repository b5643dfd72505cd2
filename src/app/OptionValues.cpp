#include "app/OptionValues.h"

namespace brevimo {

namespace {

// MP3 radios: Joint Stereo, Stereo, Mono, Same as original; stored 1, 0, 3, 4.
int Mp3RadioFromMode(int mode) {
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
    constexpr int kModes[] = {1, 0, 3, 4};
    return radio >= 0 && radio < 4 ? kModes[radio] : 4;
}

// WAV and OGG radios: Stereo, Mono, Same as original; stored 2, 1, 0.
int RadioFromChannels(int channels) {
    if (channels == 1) return 1;
    if (channels == 2) return 0;
    return 2;
}

int ChannelsFromRadio(int radio) {
    if (radio == 0) return 2;
    if (radio == 1) return 1;
    return 0;
}

int Flag(int value) {
    return value ? 1 : 0;
}

}  // namespace

OptionValues CopyIn(const Settings& settings) {
    // The sheet shows what a conversion would use: a value that fails its check shows as what
    // loading the settings file or -s puts in its place.
    Settings s = settings;
    ValidateSettings(s);
    OptionValues v;
    v.general = {s.DestSpecifiedFolder,     s.CreateDirs,
                 s.BrowseOutputFolder,      s.MonoType,
                 s.OutputFiles2MyDocuments, s.FilterExts,
                 s.EnableExtFilter,         s.DestOutputFolderOpt,
                 s.TargetExistsOpt,         s.SimultaneousConversions};

    v.mp3 = {s.AutoDestMP3EncodingParam,         s.MP3SampleRate,      s.MP3BitRate,
             Mp3RadioFromMode(s.MP3ChannelMode), s.MP3WriteID3Version, {s.MP3ID3TagType, s.MP3Tag},
             {s.AmplifyMp3, s.AmplifyMp3Coeff}};
    v.wav = {s.AutoDestWAVEncodingParam,
             s.WAVSampleRate,
             s.WAVBitsPerSample,
             RadioFromChannels(s.WAVChannelNum),
             0,
             {},
             {s.AmplifyWav, s.AmplifyWavCoeff}};
    v.ogg = {s.AutoDestOGGEncodingParam,
             s.OGGSampleRate,
             s.OGGBitRate,
             RadioFromChannels(s.OGGChannels),
             0,
             {s.OGGID3TagType, s.OGGTag},
             {s.AmplifyOGG, s.AmplifyOGGCoeff}};
    v.wma = {s.AutoDestWMAEncodingParam,
             s.WMABitRate,
             s.WMASampleRate,
             s.WMAChannels,
             {s.WMAID3TagType, s.WMATag},
             {s.AmplifyWMA, s.AmplifyWMACoeff}};
    v.amr = {s.AMRType,
             s.AMRMode,
             s.AMRWBMode,
             s.AMRDTX,
             s.AWBMode,
             s.AWBDTX,
             {s.AmplifyAMR, s.AmplifyAMRCoef}};
    v.aac = {s.AutoDestAACEncodingParam,
             Flag(s.AACVBR),
             s.AACVBRQuality,
             s.AACABRBitRate,
             Flag(s.AACMpegVersion),
             s.AACEnableTNS,
             s.AACEnableMidside,
             s.AACBlockType,
             {},
             {s.AmplifyAAC, s.AmplifyAACCoef}};
    v.m4a = {s.AutoDestM4AEncodingParam,
             Flag(s.M4AVBR),
             s.M4AVBRQuality,
             s.M4AABRBitRate,
             0,
             s.M4AEnableTNS,
             s.M4AEnableMidside,
             s.M4ABlockType,
             {s.M4AID3TagType, s.M4ATag},
             {s.AmplifyM4A, s.AmplifyM4ACoef}};
    return v;
}

void CopyOut(const OptionValues& v, Settings& s) {
    const GeneralPageValues& g = v.general;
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

    // The encoder values of an Auto format keep what they were, for the day Auto is switched off.
    s.AutoDestMP3EncodingParam = v.mp3.autoOn ? 1 : 0;
    if (!v.mp3.autoOn) {
        s.MP3BitRate = v.mp3.second;
        s.MP3SampleRate = v.mp3.sampleRate;
        s.MP3ChannelMode = Mp3ModeFromRadio(v.mp3.channel);
    }
    s.MP3ID3TagType = v.mp3.tags.tagType;
    s.MP3Tag = v.mp3.tags.tag;
    s.MP3WriteID3Version = v.mp3.id3Version;
    s.AmplifyMp3 = v.mp3.sound.amplify;
    s.AmplifyMp3Coeff = v.mp3.sound.coeff;

    s.AutoDestWAVEncodingParam = v.wav.autoOn ? 1 : 0;
    if (!v.wav.autoOn) {
        s.WAVSampleRate = v.wav.sampleRate;
        s.WAVBitsPerSample = v.wav.second;
        s.WAVChannelNum = ChannelsFromRadio(v.wav.channel);
    }
    s.AmplifyWav = v.wav.sound.amplify;
    s.AmplifyWavCoeff = v.wav.sound.coeff;

    s.AutoDestWMAEncodingParam = v.wma.autoOn ? 1 : 0;
    if (!v.wma.autoOn) {
        s.WMABitRate = v.wma.bitRate;
        s.WMASampleRate = v.wma.sampleRate;
        s.WMAChannels = v.wma.channels;
    }
    s.WMAID3TagType = v.wma.tags.tagType;
    s.WMATag = v.wma.tags.tag;
    s.AmplifyWMA = v.wma.sound.amplify;
    s.AmplifyWMACoeff = v.wma.sound.coeff;

    s.AutoDestOGGEncodingParam = v.ogg.autoOn ? 1 : 0;
    if (!v.ogg.autoOn) {
        s.OGGBitRate = v.ogg.second;
        s.OGGSampleRate = v.ogg.sampleRate;
        s.OGGChannels = ChannelsFromRadio(v.ogg.channel);
    }
    s.OGGID3TagType = v.ogg.tags.tagType;
    s.OGGTag = v.ogg.tags.tag;
    s.AmplifyOGG = v.ogg.sound.amplify;
    s.AmplifyOGGCoeff = v.ogg.sound.coeff;

    s.AMRType = v.amr.type;
    s.AMRMode = v.amr.nbMode;
    s.AMRWBMode = v.amr.wbMode;
    s.AMRDTX = v.amr.dtx;
    s.AWBMode = v.amr.awbMode;
    s.AWBDTX = v.amr.awbDtx;
    s.AmplifyAMR = v.amr.sound.amplify;
    s.AmplifyAMRCoef = v.amr.sound.coeff;

    s.AutoDestAACEncodingParam = v.aac.autoOn ? 1 : 0;
    if (!v.aac.autoOn) {
        s.AACVBR = v.aac.vbr;
        s.AACVBRQuality = v.aac.quality;
        s.AACABRBitRate = v.aac.abrBitRate;
        s.AACMpegVersion = v.aac.mpegVersion;
        s.AACEnableTNS = v.aac.tns;
        s.AACEnableMidside = v.aac.midSide;
        s.AACBlockType = v.aac.blockType;
    }
    s.AmplifyAAC = v.aac.sound.amplify;
    s.AmplifyAACCoef = v.aac.sound.coeff;

    s.AutoDestM4AEncodingParam = v.m4a.autoOn ? 1 : 0;
    if (!v.m4a.autoOn) {
        s.M4AVBR = v.m4a.vbr;
        s.M4AVBRQuality = v.m4a.quality;
        s.M4AABRBitRate = v.m4a.abrBitRate;
        s.M4AEnableTNS = v.m4a.tns;
        s.M4AEnableMidside = v.m4a.midSide;
        s.M4ABlockType = v.m4a.blockType;
    }
    s.M4AID3TagType = v.m4a.tags.tagType;
    s.M4ATag = v.m4a.tags.tag;
    s.AmplifyM4A = v.m4a.sound.amplify;
    s.AmplifyM4ACoef = v.m4a.sound.coeff;

    // The pages refuse what they can point at; what they cannot (a coefficient left out of
    // range behind an amplify box switched off) is stored as its check makes it.
    ValidateSettings(s);
}

}  // namespace brevimo
