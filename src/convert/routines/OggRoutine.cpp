// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis output: the source goes through the whole channel plan into 16-bit PCM at the
// chosen rate and channel count; tags come from the OGG tag options, from the input, or not at
// all. The stream is ended on every path, also after a failure or a cancel.
#include "convert/routines/ConversionRoutine.h"
#include "tags/TagFill.h"
#include "writers/OggWriter.h"

namespace brevimo {

namespace {

class COggRoutine : public CConversionRoutine {
protected:
    int RenderRate(const Settings& s) const override {
        return s.AutoDestOGGEncodingParam || s.OGGSampleRate < 1 ? 44100 : s.OGGSampleRate;
    }

    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        if (!m_writer.Open(ctx.targetPath)) return false;

        OggSourceFacts facts;
        facts.typeCode = ctx.typeCode;
        facts.sampleRate = source.GetSampleRate();
        facts.channels = source.GetOutputChannels();
        facts.bitrate = source.GetBitrate();
        const OggEncoding e = SelectOggEncoding(s, facts);
        if (!m_writer.SetEncoding(e.sampleRate, e.channels, e.kbps * 1000)) {
            m_writer.Close();
            return false;
        }

        TagRecord r;
        const TagInput input = TagInputFor(ctx, source, AmplifyOn(s.AmplifyOGG, s.AmplifyOGGCoeff));
        if (FillTagRecord(s.OGGID3TagType, s.OGGTag, input, r)) m_writer.SetTags(r);

        if (!m_writer.WriteHeaders(OggSerialForPosition(ctx.batchPosition))) {
            m_writer.Close();
            return false;
        }

        // Auto keeps the source's rate and channels, so the converter only widens 8-bit input
        // (or brings a rate the encoder cannot take to one it can).
        target.sampleRate = e.sampleRate;
        target.channels = e.channels;
        target.bitsPerSample = 16;
        target.conditioning = Conditioning::kWhole;
        SetAmplification(target, s.AmplifyOGG, s.AmplifyOGGCoeff);
        return true;
    }

    bool WriteChunk(const PcmBlock& block) override {
        return m_writer.Write(block.Plane<const int16_t>(0), block.Plane<const int16_t>(1),
                              block.frames);
    }

    // Ends the stream also after a failed chunk or a cancel, so whatever remains is whole.
    bool Finish() override {
        const bool ended = m_writer.Write(nullptr, nullptr, 0);
        return m_writer.Close() && ended;
    }

private:
    COggWriter m_writer;
};

}  // namespace

int ConvertToOgg(const RoutineContext& context) {
    COggRoutine routine;
    return routine.Run(context);
}

}  // namespace brevimo
