// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Chunk conditioning between a source and a writer: sample width (8-bit unsigned, 16-bit
// signed), channel count (1, 2) and sample rate (libsoxr, both channels in one resampler), and
// the gain step.
#pragma once

#include <cstdint>
#include <memory>

#include "base/PcmBlock.h"

namespace brevimo {

class CPcmConverter {
public:
    CPcmConverter();
    CPcmConverter(const CPcmConverter&) = delete;
    CPcmConverter& operator=(const CPcmConverter&) = delete;
    virtual ~CPcmConverter();

    // Set these six, then call Prepare once.
    int outChannels = -1, outRate = -1, outWidth = -1;
    int inChannels = -1, inRate = -1, inWidth = -1;

    // Opens the resamplers when the rates differ; false when that fails.
    bool Prepare();
    // Converts the frames of `in` (inWidth, inChannels) into the planes of `out` (outWidth,
    // outChannels), which hold OutputCapacity(in.frames) frames each; out.frames gets the frames
    // written. The whole chunk is always taken in; resampled output that does not fit waits for
    // the next call. Returns 1, or 0 when unprepared, after Flush or on a missing plane the
    // formats need.
    int Process(const PcmBlock& in, PcmBlock& out);
    // After the last chunk: drains the resamplers' delay line so the stream keeps its tail.
    // Returns the frames written into `out` (at most capacityFrames), also in out.frames; call
    // until it returns 0. Always 0 at equal rates.
    int Flush(PcmBlock& out, int capacityFrames);

    // Frames an output buffer needs for an input chunk of `frames` frames.
    int OutputCapacity(int frames) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The gain step on every channel of an 8- or 16-bit block, clipped to the sample range.
void Amplify(PcmBlock& block, float factor);

// How a source's channels reach a target: a stereo source becomes mono by mixing only with
// MonoType 0; with 1 or 2 one channel is passed on as it is.
struct ChannelPlan {
    bool selectChannel = false;  // one source channel goes on alone
    int selectedChannel = 0;     // 0 left, 1 right
    int converterInputChannels = 0;
    bool converterNeeded = false;
};
ChannelPlan MakeChannelPlan(int srcChannels, int srcRate, int srcWidth, int dstChannels,
                            int dstRate, int dstWidth, int monoType);

}  // namespace brevimo
