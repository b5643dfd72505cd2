// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The factory that opens a file with the first source that takes it, in a fixed fall-back order
// per input type code. This folder holds every input side: the source interface, our own WAV,
// AIFF, AU and AMR readers, and the sources over the decode layer and FFmpeg.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sources/AudioSource.h"
#include "sources/InputTypes.h"

namespace brevimo {

// The source classes the factory can construct. A maker that is empty stands for a class this
// build does not have; its turn in the fall-back order is passed over.
using SourceMaker = std::function<std::unique_ptr<CAudioSource>()>;
struct SourceMakers {
    SourceMaker bass;         // the decode-layer source
    SourceMaker ffmpeg;       // full FFmpeg decoding (conversion)
    SourceMaker ffmpegProbe;  // FFmpeg stream facts only (the list)
    SourceMaker wav;
    SourceMaker aiff;
    SourceMaker au;
    SourceMaker amr;  // AMR storage files, pauses included
};

// The classes this build has.
const SourceMakers& DefaultSourceMakers();

// The input type code of the file at path: that of the format its first bytes name
// unmistakably, whatever its extension (a FLAC stream called .mid is FLAC), else that of its
// extension. A name of the same container keeps its own code (an Opus stream called .ogg).
int GetInputTypeCode(const std::string& path);
// The code by the extension alone, for a name that is no file.
int GetInputTypeCodeOfName(const std::string& path);

// Whether the file at path holds bytes past its container's header, as our own reader of its
// container (WAV, AIFF, AU) reads that header; a file of another container, or one that reader
// refuses, holds sample bytes when it holds any byte. For sources whose decoder does not say
// where the header ends.
bool FileHoldsSampleBytes(const std::string& path);

// Returns an open source owned by the caller, or null when every candidate refused the file.
// `delivery` is asked of each candidate before it opens the file.
std::unique_ptr<CAudioSource> OpenAudioSource(const std::string& path, int typeCode, int renderRate,
                                              bool forConversion,
                                              const SourceMakers& makers = DefaultSourceMakers(),
                                              SourceDelivery delivery = {});

}  // namespace brevimo
