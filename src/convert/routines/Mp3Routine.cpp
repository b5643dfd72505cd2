// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 output: the encoder takes the source's rate and channels (or one selected channel) in
// 16 bits and does its own resampling and down-mixing; tags come from the MP3 tag options, from
// the input, or not at all.
#include "convert/routines/ConversionRoutine.h"
#include "convert/routines/Verify.h"
#include "tags/TagFill.h"
#include "writers/Id3Builder.h"
#include "writers/Mp3Writer.h"

namespace brevimo {

namespace {

class CMp3Routine : public CConversionRoutine {
protected:
    int RenderRate(const Settings& s) const override {
        return s.AutoDestMP3EncodingParam || s.MP3SampleRate < 1 ? 44100 : s.MP3SampleRate;
    }

    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        if (!m_writer.Open(ctx.targetPath)) return false;
        TagStep(ctx, source);

        Mp3SourceFacts facts;
        facts.typeCode = ctx.typeCode;
        facts.sampleRate = source.GetSampleRate();
        facts.channels = source.GetOutputChannels();
        facts.channelMode = source.GetChannelMode();
        facts.bitrate = source.GetBitrate();
        facts.monoType = s.MonoType;
        Mp3EncoderParams p = SelectMp3Encoding(s, facts);
        // A surround source reaches a mono MP3 through the converter's mono mix, as ffmpeg's
        // -ac 1 makes it; LAME's mean of the two-channel mixdown is off for some layouts.
        // Stereo and mono sources keep LAME's own mix.
        if (source.BlockFormat().channels > 2 && p.mode == 3 && p.channels == 2) p.channels = 1;
        m_writer.SetInSampleRate(p.inRate);
        m_writer.SetChannels(p.channels);
        if (p.mode) m_writer.SetChannelMode(*p.mode);
        if (p.outRate) m_writer.SetOutSampleRate(*p.outRate);
        if (p.bitrate) m_writer.SetBitrate(*p.bitrate);
        m_writer.SetInfoFrame(s.MP3InfoFrame != 0);
        m_record = ctx.record;
        if (!m_writer.Start()) {
            m_writer.Close();
            return false;
        }

        target.sampleRate = facts.sampleRate;
        target.channels = p.channels;
        target.bitsPerSample = 16;
        target.conditioning = Conditioning::kSelectWiden;
        SetAmplification(target, s.AmplifyMp3, s.AmplifyMp3Coeff);
        return true;
    }

    // LAME makes of no samples a lone frame that decoders refuse.
    bool HoldsEmptyStream() const override { return false; }

    bool WriteChunk(const PcmBlock& block) override {
        return m_writer.Write(block.Plane<const int16_t>(0), block.Plane<const int16_t>(1),
                              block.frames);
    }

    bool Finish() override {
        const bool ok = m_writer.Close();
        if (m_record) m_record->trimmed = m_writer.WroteInfoFrame();
        return ok;
    }

private:
    void TagStep(const RoutineContext& ctx, CAudioSource& source) {
        const Settings& s = ctx.settings;
        if (s.MP3ID3TagType == kTagsFromSource && ctx.typeCode == kInputMp3 && !ctx.cue) {
            // The input's own blocks go over unchanged, whichever versions were asked for (not
            // for a sheet's track, whose tags are the sheet's).
            if (const uint8_t* v1 = source.GetId3v1Tag()) m_writer.SetId3v1Block(v1);
            int size = 0;
            const uint8_t* v2 = source.GetId3v2Tag(&size);
            if (v2 && size > 0) m_writer.SetId3v2Block(v2, static_cast<size_t>(size));
            return;
        }
        TagRecord r;
        const TagInput input = TagInputFor(ctx, source, AmplifyOn(s.AmplifyMp3, s.AmplifyMp3Coeff));
        if (!FillTagRecord(s.MP3ID3TagType, s.MP3Tag, input, r)) return;

        const int version = s.MP3WriteID3Version;
        // A source with only further fields or pictures has nothing for version 1 to hold.
        bool texts = false;
        for (std::string TagRecord::*text : kTagRecordTexts) texts = texts || !(r.*text).empty();
        if ((version == 0 || version == 2) && texts) {
            const auto block = BuildId3Tag(1, r, 0);
            if (block.size() == kId3v1Size) m_writer.SetId3v1Block(block.data());
        }
        if (version == 1 || version == 2) {
            const auto block = BuildId3Tag(2, r, 0);
            if (!block.empty()) m_writer.SetId3v2Block(block.data(), block.size());
        }
    }

    CMp3Writer m_writer;
    CPcmRecord* m_record = nullptr;
};

}  // namespace

int ConvertToMp3(const RoutineContext& context) {
    CMp3Routine routine;
    return routine.Run(context);
}

}  // namespace brevimo
