// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/SourceFactory.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "base/PathUtils.h"
#include "platform/bass/FileSignature.h"
#include "sources/AmrReader.h"
#include "sources/BassSource.h"
#include "sources/FFmpegSource.h"
#include "sources/OwnReaders.h"

namespace brevimo {

namespace {

// Each kind maps to one SourceMakers field in MakerOf; FFmpeg picks between two fields by
// forConversion.
enum class Kind { Bass, FFmpeg, Wav, Aiff, Au, Amr };

// One row per input type code: the lower-case extensions that name it and the kinds
// OpenAudioSource tries for it.
struct InputKind {
    int code;
    std::initializer_list<std::string_view> extensions;
    std::initializer_list<Kind> order;  // sources tried, first to last
};

// The one table of extensions, codes and fall-back orders.
const std::array<InputKind, 21> kInputKinds = {{
    {kInputMp3, {".mp3", ".mp2", ".mp1"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputWav, {".wav"}, {Kind::Bass, Kind::FFmpeg, Kind::Wav}},
    {kInputModule,
     {".mod", ".xm", ".it", ".s3m", ".mtm", ".umx", ".mo3"},
     {Kind::Bass, Kind::FFmpeg}},
    {kInputMidi, {".midi", ".mid", ".rmi", ".kar"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputCda, {".cda"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputFlac, {".flac"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputWavPack, {".wv"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputAc3, {".ac3"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputAdx, {".adx"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputApe, {".ape", ".mac"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputMpc, {".mpc", ".mpp", ".mp+"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputSpeex, {".spx"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputTta, {".tta"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputOgg, {".ogg", ".oga"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputAu, {".au", ".snd"}, {Kind::Au, Kind::FFmpeg}},
    {kInputAiff, {".aif", ".aiff", ".aifc", ".afc"}, {Kind::Bass, Kind::FFmpeg, Kind::Aiff}},
    {kInputAmr, {".amr", ".awb"}, {Kind::Amr, Kind::FFmpeg}},
    {kInputAac, {".aac"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputMp4, {".mp4", ".m4a", ".m4b", ".m4v"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputWma, {".wma", ".wmv", ".asf"}, {Kind::Bass, Kind::FFmpeg}},
    {kInputOther, {}, {Kind::FFmpeg}},
}};

// The code of a file whose first bytes name its format. A name that already says that format (or
// another name of the same container) keeps its own code.
struct SignedKind {
    // The format FileSignature reports for the file's first bytes.
    bass::SignedFormat format;
    int code;
    // Codes of names that count as this same format, so a Speex stream named .ogg keeps kInputOgg.
    std::initializer_list<int> alsoNamed;
};

using SF = bass::SignedFormat;
// Searched front to back, so the first row with a matching format decides; a format with no row
// leaves the code of the name.
const SignedKind kSignedKinds[] = {
    {SF::kMpeg, kInputMp3, {}},
    {SF::kWav, kInputWav, {}},
    {SF::kAiff, kInputAiff, {}},
    {SF::kMidi, kInputMidi, {}},
    {SF::kModule, kInputModule, {}},
    {SF::kFlac, kInputFlac, {}},
    {SF::kOggVorbis, kInputOgg, {}},
    {SF::kOggSpeex, kInputSpeex, {kInputOgg}},
    {SF::kOggFlac, kInputFlac, {kInputOgg}},
    // Ogg of codecs the decode layer lacks (Opus ...) is FFmpeg's.
    {SF::kOggOther, kInputOther, {kInputOgg}},
    {SF::kAc3, kInputAc3, {}},
    {SF::kAdts, kInputAac, {}},
    {SF::kMp4, kInputMp4, {}},
    {SF::kAsf, kInputWma, {}},
    {SF::kAmr, kInputAmr, {}},
    {SF::kWavPack, kInputWavPack, {}},
    {SF::kApe, kInputApe, {}},
    {SF::kMpc, kInputMpc, {}},
    {SF::kTta, kInputTta, {}},
    {SF::kAdx, kInputAdx, {}},
    {SF::kAu, kInputAu, {}},
    {SF::kMatroska, kInputOther, {}},
    {SF::kCaf, kInputOther, {}},
    {SF::kAvi, kInputOther, {}},
};

// Linear search by code; an unknown code gets the last row, kInputOther's, which is tried with
// FFmpeg alone.
const InputKind& KindOf(int code) {
    for (const auto& k : kInputKinds)
        if (k.code == code) return k;
    return kInputKinds.back();
}

// An empty maker returned here is passed over by OpenAudioSource.
const SourceMaker& MakerOf(Kind kind, bool forConversion, const SourceMakers& m) {
    switch (kind) {
        case Kind::Bass:
            return m.bass;
        case Kind::FFmpeg:
            // Conversion needs decoded samples; otherwise only stream facts are asked, of the
            // probe class.
            return forConversion ? m.ffmpeg : m.ffmpegProbe;
        case Kind::Wav:
            return m.wav;
        case Kind::Aiff:
            return m.aiff;
        case Kind::Au:
            return m.au;
        case Kind::Amr:
            return m.amr;
    }
    // Reached only by a value outside the enumerators; it falls back to the decode-layer maker.
    return m.bass;
}

}  // namespace

int GetInputTypeCodeOfName(const std::string& path) {
    // Lower-cased first, so .MP3 and .mp3 match alike; the comparison with the table's lower-case
    // entries is exact.
    std::string ext = ToLowerAscii(ExtensionOf(path));
    // A name without an extension, like one found in no row, is kInputOther.
    if (ext.empty()) return kInputOther;
    for (const auto& k : kInputKinds)
        if (std::find(k.extensions.begin(), k.extensions.end(), ext) != k.extensions.end())
            return k.code;
    return kInputOther;
}

int GetInputTypeCode(const std::string& path) {
    const int named = GetInputTypeCodeOfName(path);
    const bass::SignedFormat format = bass::FileSignature(path);
    // Example: a FLAC stream named x.mid matches the kFlac row; kInputFlac is neither kInputMidi
    // nor in alsoNamed, so kInputFlac is returned. An Opus stream in x.ogg matches kOggOther,
    // whose alsoNamed holds kInputOgg, so kInputOgg stands.
    for (const SignedKind& s : kSignedKinds) {
        if (s.format != format) continue;
        const bool sameFormat = s.code == named || std::find(s.alsoNamed.begin(), s.alsoNamed.end(),
                                                             named) != s.alsoNamed.end();
        return sameFormat ? named : s.code;
    }
    // No row for the format: the extension decides.
    return named;
}

std::unique_ptr<CAudioSource> OpenAudioSource(const std::string& path, int typeCode, int renderRate,
                                              bool forConversion, const SourceMakers& makers,
                                              SourceDelivery delivery) {
    // Kinds are tried in the row's order and the first source whose Open succeeds is returned; a
    // .wav code tries the decode layer, then FFmpeg, then the own WAV reader.
    for (Kind kind : KindOf(typeCode).order) {
        const SourceMaker& make = MakerOf(kind, forConversion, makers);
        if (!make) continue;
        std::unique_ptr<CAudioSource> source = make();
        // Delivery is set on every candidate before its Open, including those that then refuse.
        if (source) source->SetDelivery(delivery);
        // A refused file is released by the destructor alone.
        if (source && source->Open(path, renderRate)) return source;
    }
    // Every kind refused the file, or each of its makers was empty.
    return nullptr;
}

bool FileHoldsSampleBytes(const std::string& path) {
    std::unique_ptr<CAudioSource> reader;
    // The signature, not the extension, picks the own reader, and only WAV, AIFF and AU get one.
    switch (bass::FileSignature(path)) {
        case bass::SignedFormat::kWav:
            reader = std::make_unique<CWavReader>();
            break;
        case bass::SignedFormat::kAiff:
            reader = std::make_unique<CAiffReader>();
            break;
        case bass::SignedFormat::kAu:
            reader = std::make_unique<CAuReader>();
            break;
        default:
            break;
    }
    // A reader that opens answers from its own header parse; one that refuses falls through to the
    // size test, as does every other format.
    if (reader && reader->Open(path, 0)) return reader->HoldsSampleBytes();
    // The error_code overload never throws; an error, such as a missing file or a folder, counts
    // as no sample bytes, as does an empty file.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

const SourceMakers& DefaultSourceMakers() {
    // Each source class of this build is named here, in this one place.
    static const SourceMakers makers = [] {
        SourceMakers m;
        m.bass = [] { return std::make_unique<CBassSource>(); };
        m.ffmpeg = [] { return std::make_unique<CFFmpegSource>(); };
        m.ffmpegProbe = [] { return std::make_unique<CFFmpegProbe>(); };
        m.wav = [] { return std::make_unique<CWavReader>(); };
        m.aiff = [] { return std::make_unique<CAiffReader>(); };
        m.au = [] { return std::make_unique<CAuReader>(); };
        m.amr = [] { return std::make_unique<CAmrReader>(); };
        return m;
    }();
    return makers;
}

}  // namespace brevimo
