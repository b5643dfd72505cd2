// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AAC output in ADTS framing and in MP4 files. The encoder takes the source's rate, width and
// channels as they are (a stereo source stays stereo whatever MonoType says); only the gain
// applies. A rate that AAC has no code for is resampled to the nearest one it has, in 16 bits.
// MP4 files get their items from the M4A tag options, from the input, or none.
#include "convert/routines/ConversionRoutine.h"
#include "tags/TagFill.h"
#include "writers/AacWriter.h"
#include "writers/Mp4Writer.h"

namespace brevimo {

namespace {

// The source's own format, or its channels at the nearest AAC rate; with the gain of the
// format's amplification settings.
void AacTarget(CAudioSource& source, int amplify, int coefficient, TargetFormat& target) {
    target.sampleRate = source.GetSampleRate();
    target.channels = source.GetOutputChannels();
    target.bitsPerSample = source.GetBitsPerSample();
    target.conditioning = Conditioning::kNone;
    const int rate = AacEncoderRate(target.sampleRate);
    if (rate != target.sampleRate) {
        target.sampleRate = rate;
        target.bitsPerSample = 16;
        target.conditioning = Conditioning::kWhole;
    }
    SetAmplification(target, amplify, coefficient);
}

template <typename Writer>
class CAacFamilyRoutine : public CConversionRoutine {
protected:
    int RenderRate(const Settings&) const override { return 44100; }

    // Open, the encoding the options chose (none: the encoder's own), Start.
    bool OpenAndStart(const std::string& path, const TargetFormat& target,
                      const std::optional<AacEncoding>& encoding) {
        if (!m_writer.Open(path, target.sampleRate, target.channels, target.bitsPerSample))
            return false;
        if (encoding) ApplyAacEncoding(*encoding, target.channels, *m_writer.Configuration());
        if (!m_writer.Start()) {
            m_writer.Close();
            return false;
        }
        return true;
    }

    bool WriteChunk(const PcmBlock& block) override { return m_writer.Write(block); }

    bool Finish() override { return m_writer.Close(); }

    Writer m_writer;
};

class CAacRoutine : public CAacFamilyRoutine<CAacWriter> {
protected:
    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        AacTarget(source, s.AmplifyAAC, s.AmplifyAACCoef, target);
        return OpenAndStart(ctx.targetPath, target, SelectAacEncoding(s));
    }
};

class CMp4Routine : public CAacFamilyRoutine<CMp4Writer> {
protected:
    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        AacTarget(source, s.AmplifyM4A, s.AmplifyM4ACoef, target);
        if (!OpenAndStart(ctx.targetPath, target, SelectM4aEncoding(s))) return false;
        TagStep(ctx, source);
        return true;
    }

private:
    void TagStep(const RoutineContext& ctx, CAudioSource& source) {
        const Settings& s = ctx.settings;
        // A stored choice outside the three known ones means no tags.
        const int tagType =
            s.M4AID3TagType >= 0 && s.M4AID3TagType <= 2 ? s.M4AID3TagType : kTagsNone;
        TagRecord r;
        const TagInput input = TagInputFor(ctx, source, AmplifyOn(s.AmplifyM4A, s.AmplifyM4ACoef));
        if (!FillTagRecord(tagType, s.M4ATag, input, r)) return;
        m_writer.SetTags(r);
    }
};

}  // namespace

int ConvertToAac(const RoutineContext& context) {
    CAacRoutine routine;
    return routine.Run(context);
}

int ConvertToMp4(const RoutineContext& context) {
    CMp4Routine routine;
    return routine.Run(context);
}

}  // namespace brevimo
