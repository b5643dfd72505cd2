// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WAV output: the source's own format in "Auto" mode (its width, float or integer, and every
// channel with its speaker mask), else the stored rate, channels and width (each 0 meaning the
// source's), conditioned through the whole channel plan.
#include "convert/routines/ConversionRoutine.h"
#include "writers/WavWriter.h"

namespace brevimo {

namespace {

class CWavRoutine : public CConversionRoutine {
protected:
    int RenderRate(const Settings& s) const override {
        return s.AutoDestWAVEncodingParam || s.WAVSampleRate <= 0 ? 44100 : s.WAVSampleRate;
    }

    // The source's own width where the file keeps it (Auto, "as the source", 24 or 32 bits); a
    // chosen 8 or 16 bits narrows as the sources always have.
    SourceDelivery Delivery(const Settings& s) const override {
        const bool chosenNarrow =
            !s.AutoDestWAVEncodingParam && (s.WAVBitsPerSample == 8 || s.WAVBitsPerSample == 16);
        return {.allChannels = true, .nativeWidth = !chosenNarrow};
    }

    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        const PcmFormat delivered = source.BlockFormat();
        const WavEncoding e = SelectWavEncoding(
            s, {delivered.sampleRate, delivered.channels, BitsPerSample(delivered.sampleFormat),
                delivered.sampleFormat == SampleFormat::kF32});
        target.sampleRate = e.sampleRate;
        target.channels = e.channels;
        target.bitsPerSample = e.bitsPerSample;
        target.floatSamples = e.floatSamples;
        target.conditioning = e.asSource ? Conditioning::kNone : Conditioning::kWhole;
        // Other stored values cannot be honoured and end the file as a failure instead of
        // producing a wrong header.
        const int bits = target.bitsPerSample;
        if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || target.channels < 1 ||
            target.channels > PcmBlock::kMaxChannels || target.sampleRate <= 0 ||
            target.sampleRate > 1'000'000)
            return false;
        SetAmplification(target, s.AmplifyWav, s.AmplifyWavCoeff);
        PcmFormat format;
        format.sampleRate = target.sampleRate;
        format.channels = target.channels;
        format.sampleFormat = target.floatSamples
                                  ? SampleFormat::kF32
                                  : IntegerFormatOfBits(bits).value_or(SampleFormat::kS16);
        // The source's speakers where its channels go over as they are.
        const uint64_t mask = target.channels == delivered.channels ? source.GetChannelMask() : 0;
        return m_writer.Open(ctx.targetPath, format, mask);
    }

    bool WriteChunk(const PcmBlock& block) override { return m_writer.Write(block); }

    bool Finish() override { return m_writer.Close(); }

private:
    CWavWriter m_writer;
};

}  // namespace

int ConvertToWav(const RoutineContext& context) {
    CWavRoutine routine;
    return routine.Run(context);
}

}  // namespace brevimo
