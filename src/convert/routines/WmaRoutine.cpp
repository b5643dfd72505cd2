// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WMA output: the writer takes the source's rate and width in the format's channels, made by the
// channel plan (mixed, one channel selected, or the mono channel in both) so that the levels are
// WAV output's; the WMA runtime converts only the rate. The format comes from the run's WMA
// format list; tags from the WMA tag options, from the input, or not at all.
#include "convert/routines/ConversionRoutine.h"
#include "platform/wmrt/WmaRuntime.h"
#include "tags/TagFill.h"
#include "writers/WmaWriter.h"

namespace brevimo {

namespace {

class CWmaRoutine : public CConversionRoutine {
protected:
    int RenderRate(const Settings& s) const override {
        return s.AutoDestWMAEncodingParam ? 44100 : s.WMASampleRate;
    }

    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        if (!wmrt::IsWmaRuntimeLoaded() || !ctx.wmaFormats) return false;
        const Settings& s = ctx.settings;
        const int srcRate = source.GetSampleRate();
        const int srcChannels = source.GetOutputChannels();
        m_width = source.GetBitsPerSample();
        const WmaFormat* format = SelectWmaFormat(s, *ctx.wmaFormats, {srcRate, srcChannels});
        if (!format) return false;

        m_writer.SetOutputPath(ctx.targetPath);
        m_writer.SetInputFormat(srcRate, m_width, format->channels);
        m_writer.SetFormat(*format);
        TagStep(ctx, source);
        if (!m_writer.Start()) return false;

        target.sampleRate = srcRate;
        target.channels = format->channels;
        target.bitsPerSample = m_width;
        target.conditioning = Conditioning::kWhole;
        SetAmplification(target, s.AmplifyWMA, s.AmplifyWMACoeff);
        return true;
    }

    bool WriteChunk(const PcmBlock& block) override { return m_writer.Write(block); }

    bool Finish() override { return m_writer.Close(); }

private:
    void TagStep(const RoutineContext& ctx, CAudioSource& source) {
        TagRecord r;
        const TagInput input = TagInputFor(
            ctx, source, AmplifyOn(ctx.settings.AmplifyWMA, ctx.settings.AmplifyWMACoeff));
        if (!FillTagRecord(ctx.settings.WMAID3TagType, ctx.settings.WMATag, input, r)) return;
        m_writer.SetTags(r);
    }

    CWmaWriter m_writer;
    int m_width = 16;
};

}  // namespace

int ConvertToWma(const RoutineContext& context) {
    CWmaRoutine routine;
    return routine.Run(context);
}

}  // namespace brevimo
