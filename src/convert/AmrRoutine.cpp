// AMR output (.amr and .awb): the source goes through the whole channel plan to 16-bit mono at
// 8000 Hz (narrow-band) or 16000 Hz (wide-band) before the writer frames it. The band, mode and
// DTX come from the settings of the chosen format; a .amr file may hold a wide-band stream.
#include "convert/ConversionRoutine.h"
#include "writers/AmrWriter.h"

namespace brevimo {

namespace {

bool NarrowBand(const Settings& s) {
    return s.OutputFormat == kFormatAmr && s.AMRType == 0;
}

class CAmrRoutine : public CConversionRoutine {
protected:
    int RenderRate(const Settings& s) const override { return NarrowBand(s) ? 8000 : 16000; }

    bool SetUp(const RoutineContext& ctx, CAudioSource&, TargetFormat& target) override {
        const Settings& s = ctx.settings;
        const bool narrow = NarrowBand(s);
        const bool awb = s.OutputFormat == kFormatAwb;
        m_writer.SetNarrowBand(narrow);
        m_writer.SetDtx(awb ? s.AWBDTX : s.AMRDTX);
        if (narrow)
            m_writer.SetNbMode(s.AMRMode);
        else
            m_writer.SetWbMode(awb ? s.AWBMode : s.AMRWBMode);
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
