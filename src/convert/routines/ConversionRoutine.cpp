// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/routines/ConversionRoutine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/PathUtils.h"
#include "convert/pcm/PcmConverter.h"
#include "convert/routines/Verify.h"
#include "sources/SourceFactory.h"
#include "sources/TrackSource.h"

namespace brevimo {

namespace {

void ShowPercent(IProgressSink& progress, const std::string& fileName, int percent) {
    char text[64];
    std::snprintf(text, sizeof text, "...%d%%", percent);
    progress.SetFileLine("Converting " + fileName + text);
}

// One channel of a block, as a block of its own.
PcmBlock ChannelOf(const PcmBlock& block, int channel) {
    PcmBlock one;
    one.format = block.format;
    one.format.channels = 1;
    one.frames = block.frames;
    one.planes[0] = block.planes[static_cast<size_t>(channel)];
    return one;
}

// The chunk pump of one file; every buffer is allocated before the loop.
class Pump {
public:
    Pump(const RoutineContext& ctx, CAudioSource& source, const TargetFormat& target)
        : m_ctx(ctx), m_source(source), m_target(target) {}

    bool Prepare() {
        const PcmFormat in = m_source.BlockFormat();
        const int srcRate = in.sampleRate;
        const int srcChannels = in.channels;
        const int srcWidth = BitsPerSample(in.sampleFormat);
        const bool srcFloat = in.sampleFormat == SampleFormat::kF32;
        if (srcRate <= 0 || srcChannels < 1 || srcChannels > PcmBlock::kMaxChannels) return false;
        m_in.Allocate(in, CAudioSource::kChunkFrames);
        // 8/16-bit mono and stereo keep the plan they always had; wider samples, float and more
        // channels are conditioned through float, a surround source mixed down.
        const bool twoChannel = srcChannels <= 2 && srcWidth <= 16;

        ChannelPlan plan;
        if (m_target.conditioning == Conditioning::kWhole) {
            plan = MakeChannelPlan(srcChannels, srcRate, srcWidth, m_target.channels,
                                   m_target.sampleRate, m_target.bitsPerSample,
                                   m_ctx.settings.MonoType);
        } else if (m_target.conditioning != Conditioning::kNone) {
            // The rate stays; only kSelectWiden lets the converter change the width.
            const int width = m_target.conditioning == Conditioning::kSelectWiden
                                  ? m_target.bitsPerSample
                                  : srcWidth;
            plan = MakeChannelPlan(srcChannels, srcRate, srcWidth, m_target.channels, srcRate,
                                   width, m_ctx.settings.MonoType);
            plan.converterNeeded = width != srcWidth;
        }
        if (!twoChannel) {
            // Only a stereo source has a channel to pick; the rest is the converter's.
            if (srcChannels != 2) plan.selectChannel = false;
            plan.converterInputChannels = plan.selectChannel ? 1 : srcChannels;
            const int rate =
                m_target.conditioning == Conditioning::kWhole ? m_target.sampleRate : srcRate;
            plan.converterNeeded = plan.converterInputChannels != m_target.channels ||
                                   rate != srcRate || m_target.bitsPerSample != srcWidth ||
                                   m_target.floatSamples != srcFloat;
        }
        if (plan.selectChannel) m_selected = plan.selectedChannel == 1 && srcChannels == 2 ? 1 : 0;

        m_writeFormat = in;
        if (plan.converterNeeded) {
            m_converter = std::make_unique<CPcmConverter>();
            m_converter->inRate = srcRate;
            m_converter->inWidth = srcWidth;
            m_converter->inFloat = srcFloat;
            m_converter->inMask = m_source.GetChannelMask();
            m_converter->inChannels = plan.converterInputChannels;
            m_converter->outRate =
                m_target.conditioning == Conditioning::kWhole ? m_target.sampleRate : srcRate;
            m_converter->outWidth = m_target.bitsPerSample;
            m_converter->outFloat = m_target.floatSamples;
            m_converter->outChannels = m_target.channels;
            if (!m_converter->Prepare()) return false;
            m_writeFormat.sampleRate = m_converter->outRate;
            m_writeFormat.channels = m_target.channels;
            m_writeFormat.sampleFormat =
                m_target.floatSamples
                    ? SampleFormat::kF32
                    : IntegerFormatOfBits(m_target.bitsPerSample).value_or(SampleFormat::kS16);
            m_out.Allocate(m_writeFormat, m_converter->OutputCapacity(CAudioSource::kChunkFrames));
        } else if (m_selected >= 0) {
            m_writeFormat.channels = 1;
        }
        return true;
    }

    // What the writer receives.
    const PcmFormat& WriteFormat() const { return m_writeFormat; }

    template <typename Write>
    bool Loop(Write&& write) {
        IProgressSink& progress = m_ctx.progress;
        const std::string fileName = FileNameOf(m_ctx.sourcePath);
        uint64_t total = m_source.GetLength();
        uint64_t percentUnit = total / 100;
        if (percentUnit == 0) percentUnit = 1;
        if (total == 0) total = 1;
        const int barWidth = std::max(1, progress.FileBarWidth());
        uint64_t barUnit = total / static_cast<uint64_t>(barWidth);
        if (barUnit == 0) barUnit = 1;
        progress.SetFileBarRange(barWidth);
        progress.SetFileBarPos(0);
        const bool stopAtLength = m_ctx.typeCode == kInputModule || m_ctx.typeCode == kInputMidi;

        int lastPercent = 0;
        uint64_t lastBar = 0;
        PcmBlock& read = m_in.Block();
        for (;;) {
            if (m_source.Read(read) < 1) break;
            delivered = true;
            const uint64_t pos = m_source.GetPosition();
            const int percent = static_cast<int>(std::min<uint64_t>(pos / percentUnit, 100));
            if (percent > lastPercent) {
                ShowPercent(progress, fileName, percent);
                lastPercent = percent;
            }
            const uint64_t bar = std::min<uint64_t>(pos / barUnit, static_cast<uint64_t>(barWidth));
            if (bar > lastBar) {
                progress.SetFileBarPos(static_cast<int>(bar));
                lastBar = bar;
            }
            progress.Pump();
            if (progress.IsCancelled()) return false;

            PcmBlock chunk = m_selected >= 0 ? ChannelOf(read, m_selected) : read;
            if (m_converter) {
                m_converter->Process(chunk, m_out.Block());
                if (!Deliver(m_out.Block(), write)) return false;
            } else if (!Deliver(chunk, write)) {
                return false;
            }
            if (stopAtLength && pos >= total) break;
        }
        // The resampler still holds its filter delay: drain it so the file keeps its tail.
        if (m_converter) {
            while (m_converter->Flush(m_out.Block(), m_out.Capacity()) > 0)
                if (!Deliver(m_out.Block(), write)) return false;
        }
        // A source shorter than one sample period of a lower target rate still keeps one
        // sample, so that no file that had sound comes out without any.
        if (delivered && m_written == 0 && m_converter) {
            m_out.Silence(1);
            if (!Deliver(m_out.Block(), write)) return false;
        }
        if (lastPercent != 100) {
            ShowPercent(progress, fileName, 100);
            progress.SetFileBarPos(barWidth);
        }
        return true;
    }

    // Whether the source gave any frame at all.
    bool delivered = false;

private:
    template <typename Write>
    bool Deliver(PcmBlock& block, Write&& write) {
        if (block.frames <= 0) return true;
        m_written += static_cast<uint64_t>(block.frames);
        if (m_target.amplify) Amplify(block, m_target.amplifyFactor);
        return write(static_cast<const PcmBlock&>(block));
    }

    const RoutineContext& m_ctx;
    CAudioSource& m_source;
    const TargetFormat& m_target;
    CPcmBuffer m_in, m_out;
    int m_selected = -1;  // the one source channel that goes on alone, -1 for all
    std::unique_ptr<CPcmConverter> m_converter;
    PcmFormat m_writeFormat;
    uint64_t m_written = 0;
};

}  // namespace

int CConversionRoutine::Run(const RoutineContext& ctx) {
    int result = 0;
    {
        std::unique_ptr<CAudioSource> source =
            OpenAudioSource(ctx.sourcePath, ctx.typeCode, RenderRate(ctx.settings), true,
                            ctx.sources, Delivery(ctx.settings));
        if (!source) return 0;
        if (ctx.cue) {
            // The sheet's times become sample positions at the file's own rate.
            const int rate = source->BlockFormat().sampleRate;
            const CueSpan& span = ctx.cue->span;
            source = std::make_unique<CTrackSource>(
                std::move(source), CdFramesToSamples(span.start, rate),
                span.end < 0 ? -1 : CdFramesToSamples(span.end, rate), ctx.cue->tags);
        }
        TargetFormat target;
        if (SetUp(ctx, *source, target)) {
            Pump pump(ctx, *source, target);
            bool ok = pump.Prepare();
            if (ok && ctx.record) ctx.record->Begin(pump.WriteFormat());
            ok = ok && pump.Loop([this, &ctx](const PcmBlock& block) {
                if (ctx.record) ctx.record->Take(block);
                return WriteChunk(block);
            });
            // A source that read as empty while the file holds more than its header did not
            // understand the file (a header that never got its sizes): no silent empty output.
            if (ok && !pump.delivered && source->HoldsSampleBytes()) ok = false;
            // Nor an output of a format that cannot hold an empty stream players open.
            if (ok && !pump.delivered && !HoldsEmptyStream()) ok = false;
            // Nor a track of a sheet that starts past the end of its file.
            if (ok && !pump.delivered && ctx.cue) ok = false;
            // The writer is finished on every path; only a complete one counts.
            ok = Finish() && ok;
            result = ok ? 1 : 0;
        }
        source->Close();
    }
    if (!result && !IsSameFile(ctx.targetPath, ctx.sourcePath)) ::unlink(ctx.targetPath.c_str());
    return result;
}

}  // namespace brevimo
