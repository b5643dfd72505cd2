// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The skeleton every output format's routine shares: open the source, set up the writer,
// condition and pump chunks with progress and cancel, finish, and remove a failed output.
// A format supplies its set-up, its chunk writer and its finish step.
#pragma once

#include <cstdint>

#include "convert/routines/Routine.h"
#include "sources/AudioSource.h"
#include "tags/TagFill.h"

namespace brevimo {

// What a format makes of the source's PCM before its writer sees it.
enum class Conditioning {
    kNone,         // the writer takes the source's chunks as they are
    kSelectOnly,   // one channel may be picked for a mono target, nothing else changes
    kSelectWiden,  // as kSelectOnly, and 8-bit samples are widened to the target's width
    kWhole,        // width, channels (by MonoType) and rate through the converter
};

struct TargetFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 16;
    Conditioning conditioning = Conditioning::kNone;
    bool amplify = false;
    float amplifyFactor = 1.0f;
    bool floatSamples = false;  // 32-bit float (bitsPerSample 32)
};

class CConversionRoutine {
public:
    virtual ~CConversionRoutine() = default;

    // 1 on success; 0 on failure or cancel, with nothing left at the context's target path.
    int Run(const RoutineContext& context);

protected:
    // Rate at which synthesised inputs (MIDI, module music) are rendered.
    virtual int RenderRate(const Settings& settings) const = 0;
    // What the source is asked to deliver. Every channel by default, so that a surround source
    // is mixed down rather than cut to its front pair; a lossless format that keeps the
    // source's bits asks for its native width too (BlockFormat() then tells what came).
    virtual SourceDelivery Delivery(const Settings& /*settings*/) const {
        return {.allChannels = true, .nativeWidth = false};
    }
    // Picks the target format from the open source and opens the writer.
    virtual bool SetUp(const RoutineContext& context, CAudioSource& source,
                       TargetFormat& target) = 0;
    // Takes one conditioned block in the target's format.
    virtual bool WriteChunk(const PcmBlock& block) = 0;
    // Finishes the output file; false when it could not be completed.
    virtual bool Finish() = 0;
    // Whether the format holds a stream of no samples that players open (a WAV with an empty
    // data chunk does; an MP3 without a frame does not). A source that gives no sample fails
    // for a format that cannot.
    virtual bool HoldsEmptyStream() const { return true; }
};

// Amplification of a format: on when its switch is set and the coefficient is not 100 %.
inline bool AmplifyOn(int enabled, int coefficient) {
    return enabled && coefficient != 100;
}

// A format's amplification settings (switch, coefficient in percent) applied to its target.
inline void SetAmplification(TargetFormat& target, int enabled, int coefficient) {
    target.amplify = AmplifyOn(enabled, coefficient);
    target.amplifyFactor = static_cast<float>(coefficient * 0.01);
}

// What the tag rules need to know of the file being converted; amplified: the format's
// amplification is on (AmplifyOn).
inline TagInput TagInputFor(const RoutineContext& context, CAudioSource& source, bool amplified) {
    TagInput input;
    input.amplified = amplified;
    input.sourcePath = context.sourcePath;
    input.typeCode = context.typeCode;
    input.batchPosition = context.batchPosition;
    input.source = &source;
    input.general = &context.settings;
    return input;
}

int ConvertToWav(const RoutineContext& context);
int ConvertToMp3(const RoutineContext& context);
int ConvertToOgg(const RoutineContext& context);
// .amr and .awb; the band follows OutputFormat and AMRType.
int ConvertToAmr(const RoutineContext& context);
int ConvertToWma(const RoutineContext& context);
int ConvertToAac(const RoutineContext& context);
int ConvertToMp4(const RoutineContext& context);
int ConvertToFlac(const RoutineContext& context);
int ConvertToOpus(const RoutineContext& context);

}  // namespace brevimo
