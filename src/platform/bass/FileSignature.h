// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The format a file's first bytes name unmistakably, whatever the file is called: a container's
// or codec's own header with consistent fields, or a chain of frames that starts the data (behind
// an ID3v2 block, when one starts the file). Most files tell this way; those that do not (old
// 15-sample MODs, raw sample data) answer kNone and are known by their names alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brevimo::bass {

enum class SignedFormat {
    kNone,
    kMpeg,       // MPEG audio frames, layer I to III
    kWav,        // RIFF, RIFX or RF64 WAVE
    kAiff,       // AIFF or AIFF-C
    kMidi,       // standard MIDI file, or one inside RIFF RMID
    kModule,     // a tracker module format that carries a signature (XM, IT, S3M, MTM, MO3, MOD)
    kFlac,       // native FLAC
    kOggVorbis,  // the first page of an Ogg stream, by the codec it carries
    kOggSpeex,
    kOggFlac,
    kOggOther,  // Opus, or any codec the decode layer lacks
    kAc3,       // AC-3 or E-AC-3 syncframes
    kAdts,      // AAC in ADTS frames
    kMp4,       // an MP4/QuickTime file-type box
    kAsf,       // ASF (WMA, WMV)
    kAmr,       // AMR or AMR-WB storage format
    kWavPack,
    kApe,
    kMpc,  // Musepack SV7 or SV8
    kTta,
    kAdx,
    kAu,        // Sun/NeXT AU
    kMatroska,  // EBML: Matroska, WebM
    kCaf,       // Core Audio Format
    kAvi,       // RIFF AVI
};

// The signature of the file at path; kNone when it has none or cannot be read.
SignedFormat FileSignature(const std::string& path);

namespace detail {

// Bytes a signature is looked for in: from the start of the file, and again from the end of an
// ID3v2 block that starts it.
inline constexpr size_t kSignatureHeadBytes = 32 * 1024;

// head: the file's first kSignatureHeadBytes (or all of a shorter file); tagged: the bytes behind
// the ID3v2 block that starts the file, empty when there is none; fileSize: the file's size. A
// tagged file is known by what the tag hides: the tag alone names no format.
SignedFormat SignatureOf(const std::vector<uint8_t>& head, const std::vector<uint8_t>& tagged,
                         uint64_t fileSize);

}  // namespace detail

}  // namespace brevimo::bass
