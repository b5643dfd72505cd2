// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AMR output (.amr and .awb): the source goes through the whole channel plan to 16-bit mono at
// 8000 Hz (narrow-band) or 16000 Hz (wide-band) before the writer frames it. The band, mode and
// DTX come from the settings of the chosen format; a .amr file may hold a wide-band stream.
#include "convert/routines/ConversionRoutine.h"
#include "writers/AmrWriter.h"

namespace brevimo {

namespace {

AmrEncoding EncodingOf(const Settings& s) {
    return SelectAmrEncoding(s, s.OutputFormat == kFormatAwb);
}

class CAmrRoutine : public CConversionRoutine {
protected:
    int RenderRate(const Settings& s) const override { return EncodingOf(s).sampleRate; }

    bool SetUp(const RoutineContext& ctx, CAudioSource&, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        const AmrEncoding e = EncodingOf(s);
        const bool narrow = e.narrowBand;
        m_writer.SetNarrowBand(narrow);
        m_writer.SetDtx(e.dtx);
        if (narrow)
            m_writer.SetNbMode(e.mode);
        else
            m_writer.SetWbMode(e.mode);
        if (!m_writer.Open(ctx.targetPath)) {
            m_writer.Close();
            return false;
        }
        target.sampleRate = narrow ? 8000 : 16000;
        target.channels = 1;
        target.bitsPerSample = 16;
        target.conditioning = Conditioning::kWhole;
        SetAmplification(target, s.AmplifyAMR, s.AmplifyAMRCoef);
        return true;
    }

    bool WriteChunk(const PcmBlock& block) override {
        return m_writer.Write(block.Plane<const int16_t>(0), block.frames);
    }

    bool Finish() override { return m_writer.Close(); }

private:
    CAmrWriter m_writer;
};

}  // namespace

int ConvertToAmr(const RoutineContext& context) {
    CAmrRoutine routine;
    return routine.Run(context);
}

}  // namespace brevimo
