// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Opus output: the source goes through the channel plan into 16-bit PCM at its own rate,
// which the encoder library resamples to 48 kHz itself; tags come from the Opus tag options,
// from the input, or not at all. The stream is ended on every path, also after a failure or a
// cancel.
#include "convert/routines/ConversionRoutine.h"
#include "tags/TagFill.h"
#include "writers/OggWriter.h"
#include "writers/OpusWriter.h"

namespace brevimo {

namespace {

class COpusRoutine : public CConversionRoutine {
protected:
    // Synthesised inputs are rendered at the rate Opus codes at.
    int RenderRate(const Settings&) const override { return 48000; }

    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        // Every channel the source has, up to the eight of Opus's surround mapping; a source
        // with more is mixed down to stereo.
        const PcmFormat in = source.BlockFormat();
        const OpusEncoding e =
            SelectOpusEncoding(s, in.sampleRate, in.channels <= kMaxOpusChannels ? in.channels : 2);
        if (e.channels < 1 || e.channels > kMaxOpusChannels || e.sampleRate <= 0) return false;
        if (!m_writer.Open(ctx.targetPath)) return false;
        TagRecord r;
        if (FillTagRecord(s.OpusID3TagType, s.OpusTag,
                          TagInputFor(ctx, source, AmplifyOn(s.AmplifyOpus, s.AmplifyOpusCoeff)),
                          r))
            m_writer.SetTags(r);
        if (!m_writer.Start(e, OggSerialForPosition(ctx.batchPosition))) {
            m_writer.Close();
            return false;
        }
        target.sampleRate = e.sampleRate;
        target.channels = e.channels;
        target.bitsPerSample = 16;
        target.conditioning = Conditioning::kWhole;
        SetAmplification(target, s.AmplifyOpus, s.AmplifyOpusCoeff);
        return true;
    }

    bool WriteChunk(const PcmBlock& block) override { return m_writer.Write(block); }

    bool Finish() override { return m_writer.Close(); }

private:
    COpusWriter m_writer;
};

}  // namespace

int ConvertToOpus(const RoutineContext& context) {
    COpusRoutine routine;
    return routine.Run(context);
}

}  // namespace brevimo
