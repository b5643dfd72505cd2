// Chunk conditioning between a source and a writer: sample width (8-bit unsigned, 16-bit
// signed), channel count (1, 2) and sample rate (libsoxr, both channels in one resampler), and
// the gain step.
#pragma once

#include <cstdint>
#include <memory>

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
    // Converts one chunk of `frames` frames into the caller's output buffers, which hold
    // OutputCapacity(frames) frames each; *produced gets the frames written. inRight and outRight
    // may be null for one channel. The whole chunk is always taken in; resampled output that does
    // not fit waits for the next call. Returns 1, or 0 when unprepared, after Flush or on a null
    // buffer the formats need.
    int Process(const void* inLeft, const void* inRight, int frames, void* outLeft, void* outRight,
                int* produced);
    // After the last chunk: drains the resamplers' delay line so the stream keeps its tail.
    // Returns the frames written (at most capacityFrames); call until it returns 0. Always 0 at
    // equal rates.
    int Flush(void* outLeft, void* outRight, int capacityFrames);

    // Frames an output buffer needs for an input chunk of `frames` frames.
    int OutputCapacity(int frames) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

void Amplify16(int16_t* left, int16_t* right, int frames, int channels, float factor);
void Amplify8(uint8_t* left, uint8_t* right, int frames, int channels, float factor);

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
