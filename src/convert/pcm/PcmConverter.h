// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Chunk conditioning between a source and a writer: sample width, channel count and sample
// rate (libsoxr, every channel in one resampler), and the gain step. 8/16-bit mono and stereo
// keep their own integer paths; wider samples, float and more channels go through float, mixed
// down by the matrix libswresample uses by default.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/PcmBlock.h"

namespace brevimo {

class CPcmConverter {
public:
    CPcmConverter();
    CPcmConverter(const CPcmConverter&) = delete;
    CPcmConverter& operator=(const CPcmConverter&) = delete;
    virtual ~CPcmConverter();

    // Set these six, then call Prepare once. Widths are 8, 16, 24 or 32 bits.
    int outChannels = -1, outRate = -1, outWidth = -1;
    int inChannels = -1, inRate = -1, inWidth = -1;
    // 32-bit float instead of integers (width 32); the input's speaker mask (0: FFmpeg's
    // default layout of its channel count), which decides a mixdown.
    bool inFloat = false, outFloat = false;
    uint64_t inMask = 0;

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
    int ProcessWide(const PcmBlock& in, PcmBlock& out);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The gain step on every channel of a block, clipped to the integer sample range (float is
// left unclipped).
void Amplify(PcmBlock& block, float factor);

// The out x in matrix (row-major) that takes `inChannels` channels with speaker mask `inMask`
// (0: the default layout of the count) to stereo, as libswresample builds it by default
// (centre and surrounds at -3 dB, LFE dropped), normalised so that no row sums above one; a
// mono target is mixed as libswresample mixes to its centre speaker (for 5.1 and 7.1 the mean
// of that stereo). Counts without a layout keep the first two channels. Fewer input than output
// channels: each goes to its own, mono to the front pair.
std::vector<float> MixMatrix(int inChannels, uint64_t inMask, int outChannels);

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
