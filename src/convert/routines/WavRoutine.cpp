// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WAV output: the source's own format in "Auto" mode, else the stored rate, channels and width
// (each 0 meaning the source's), conditioned through the whole channel plan.
#include "convert/routines/ConversionRoutine.h"
#include "writers/WavWriter.h"

namespace brevimo {

namespace {

class CWavRoutine : public CConversionRoutine {
protected:
    int RenderRate(const Settings& s) const override {
        return s.AutoDestWAVEncodingParam || s.WAVSampleRate <= 0 ? 44100 : s.WAVSampleRate;
    }

    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        const WavEncoding e = SelectWavEncoding(
            s, {source.GetSampleRate(), source.GetOutputChannels(), source.GetBitsPerSample()});
        target.sampleRate = e.sampleRate;
        target.channels = e.channels;
        target.bitsPerSample = e.bitsPerSample;
        target.conditioning = e.asSource ? Conditioning::kNone : Conditioning::kWhole;
        // The writer knows 8 and 16 bits, one or two channels; other stored values cannot be
        // honoured and end the file as a failure instead of producing a wrong header.
        if ((target.bitsPerSample != 8 && target.bitsPerSample != 16) ||
            (target.channels != 1 && target.channels != 2) || target.sampleRate <= 0 ||
            target.sampleRate > 1'000'000)
            return false;
        SetAmplification(target, s.AmplifyWav, s.AmplifyWavCoeff);
        return m_writer.Open(ctx.targetPath, target.channels == 2, target.bitsPerSample,
                             target.sampleRate);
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
