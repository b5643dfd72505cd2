// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC output: in Auto the source's rate, channels and width go to the encoder untouched (32-bit
// and float samples rounded to 24 bits on the way); otherwise the stored rate and channels
// through the whole channel plan, and a stored width narrower than the source's through the
// converter. Tags come from the FLAC tag options, from the input, or not at all.
#include "convert/routines/ConversionRoutine.h"
#include "tags/TagFill.h"
#include "writers/FlacWriter.h"

namespace brevimo {

namespace {

class CFlacRoutine : public CConversionRoutine {
protected:
    int RenderRate(const Settings& s) const override {
        return s.AutoDestFLACEncodingParam || s.FLACSampleRate < 1 ? 44100 : s.FLACSampleRate;
    }

    // Every channel at the source's own width: FLAC keeps both.
    SourceDelivery Delivery(const Settings& /*settings*/) const override {
        return {.allChannels = true, .nativeWidth = true};
    }

    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        const PcmFormat in = source.BlockFormat();
        const int sourceBits = BitsPerSample(in.sampleFormat);
        const FlacEncoding e = SelectFlacEncoding(s, in.sampleRate, in.channels, sourceBits);
        if (e.channels < 1 || e.channels > kMaxFlacChannels || e.bitsPerSample < 8 ||
            e.sampleRate <= 0)
            return false;
        if (!m_writer.Open(ctx.targetPath)) return false;
        const uint64_t expected =
            static_cast<uint64_t>(std::max(source.GetDuration(), 0)) * e.sampleRate;
        if (!m_writer.SetEncoding(e.sampleRate, e.channels, e.bitsPerSample, s.FLACCompression,
                                  expected)) {
            m_writer.Close();
            return false;
        }
        TagRecord r;
        if (FillTagRecord(s.FLACID3TagType, s.FLACTag,
                          TagInputFor(ctx, source, AmplifyOn(s.AmplifyFLAC, s.AmplifyFLACCoeff)),
                          r))
            m_writer.SetTags(r);
        if (!m_writer.Start()) {
            m_writer.Close();
            return false;
        }
        target.sampleRate = e.sampleRate;
        target.channels = e.channels;
        target.bitsPerSample = e.convertBits;
        // The source's blocks go to the writer as they are unless they are to change; a wider
        // source than FLAC holds is narrowed before the writer, so that --verify compares with
        // what the file holds.
        target.conditioning =
            e.asSource && e.convertBits == sourceBits ? Conditioning::kNone : Conditioning::kWhole;
        SetAmplification(target, s.AmplifyFLAC, s.AmplifyFLACCoeff);
        return true;
    }

    bool WriteChunk(const PcmBlock& block) override { return m_writer.Write(block); }

    bool Finish() override { return m_writer.Close(); }

private:
    CFlacWriter m_writer;
};

}  // namespace

int ConvertToFlac(const RoutineContext& context) {
    CFlacRoutine routine;
    return routine.Run(context);
}

}  // namespace brevimo
