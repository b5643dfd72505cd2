/*
 * Converts one file. CConversionRoutine::Run opens the source and lets the format routine's SetUp
 * open its writer and fill a TargetFormat. Pump then plans any change of channels, rate or width,
 * reads the source chunk by chunk, converts and amplifies each chunk, and hands it to the
 * routine's WriteChunk and to the verification record when there is one. Progress goes to the sink
 * as a percentage on the file line and a bar position, and cancellation is checked once per chunk.
 * Finish runs whenever SetUp succeeded, and a failed run removes the target unless that path is
 * the source itself.
 */
#include "convert/ConversionRoutine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/PathUtils.h"
#include "convert/PcmConverter.h"
#include "convert/Verify.h"
#include "sources/SourceFactory.h"

namespace brevimo {

namespace {

// Builds a file line such as "Converting song.wav...42%".
void ShowPercent(IProgressSink& progress, const std::string& fileName, int percent) {
    char text[64];
    std::snprintf(text, sizeof text, "...%d%%", percent);
    progress.SetFileLine("Converting " + fileName + text);
}

// The chunk pump of one file; every buffer is allocated before the loop.
uint32_t Le32(const uint8_t* p) {
    // Reads four bytes as a little-endian 32-bit value, the byte order of RIFF chunk sizes.
    return p[0] | (p[1] << 8) | (p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// The big-endian counterpart, used for AIFF chunk sizes.
uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Whether `path` holds bytes past the header of its container. RIFF/WAVE and AIFF are walked to
// their sample data; for any other file, every byte may be audio.
bool HoldsMoreThanHeader(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rbe");
    // A file that cannot be opened counts as holding nothing.
    if (!f) return false;
    uint8_t head[12];
    uint64_t size = 0;
    bool more = false;
    // A failed seek or an empty file leaves size at 0, so no chunk is walked and a file of any
    // other kind reports false.
    if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) > 0) size = static_cast<uint64_t>(std::ftell(f));
    std::rewind(f);
    const bool riff = std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0;
    // Both forms start with a 12-byte header (id, size, form type), so the chunk walk starts at
    // offset 12.
    const bool aiff = !riff && std::memcmp(head, "FORM", 4) == 0;
    if (!riff && !aiff) {
        more = size > 0;
    } else {
        const char* dataId = riff ? "data" : "SSND";
        uint64_t offset = 12;
        uint8_t chunk[8];
        // Each step reads an 8-byte chunk header, a 4-byte id and then a 4-byte body size. The
        // walk stops when such a header would pass the end of the file.
        while (offset + 8 <= size && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(chunk, 1, 8, f) == 8) {
            const uint64_t body = riff ? Le32(chunk + 4) : Be32(chunk + 4);
            if (std::memcmp(chunk, dataId, 4) == 0) {
                // Any byte past the data chunk's header counts, whatever its size field says.
                // AIFF's SSND body has 8 more bytes (offset and block size) before its samples.
                // For example, a 44-byte RIFF file with its data header at 36 gives 44 > 44, which
                // is false.
                more = size > offset + 8 + (aiff ? 8 : 0);
                break;
            }
            // Chunk bodies are padded to an even length, so a 5-byte body moves the offset by 8 +
            // 5 + 1 = 14.
            offset += 8 + body + (body & 1);
        }
    }
    std::fclose(f);
    return more;
}

// Moves one source's audio to the writer. Prepare must run first and succeed, because it sizes
// every buffer and picks the pointers that Loop reads into and Deliver writes from.
class Pump {
public:
    Pump(const RoutineContext& ctx, CAudioSource& source, const TargetFormat& target)
        : m_ctx(ctx), m_source(source), m_target(target) {}

    bool Prepare() {
        m_srcRate = m_source.GetSampleRate();
        m_srcChannels = m_source.GetOutputChannels();
        m_srcWidth = m_source.GetBitsPerSample();
        // Only 1 or 2 channels of 8 or 16 bits at a positive rate are accepted. Anything else
        // fails the file before any buffer is made.
        if (m_srcRate <= 0 || (m_srcChannels != 1 && m_srcChannels != 2) ||
            (m_srcWidth != 8 && m_srcWidth != 16))
            return false;
        // There is one plane per channel, each holding kChunkFrames samples. At 16 bits that is 2
        // bytes per frame per plane.
        const size_t chunkBytes = CAudioSource::kChunkFrames * (m_srcWidth / 8);
        m_left.assign(chunkBytes, 0);
        if (m_srcChannels == 2) m_right.assign(chunkBytes, 0);

        ChannelPlan plan;
        // kWhole plans toward the target's rate, channels and width. kNone keeps a default
        // ChannelPlan.
        if (m_target.conditioning == Conditioning::kWhole) {
            plan = MakeChannelPlan(m_srcChannels, m_srcRate, m_srcWidth, m_target.channels,
                                   m_target.sampleRate, m_target.bitsPerSample,
                                   m_ctx.settings.MonoType);
        } else if (m_target.conditioning != Conditioning::kNone) {
            // The rate stays; only kSelectWiden lets the converter change the width.
            const int width = m_target.conditioning == Conditioning::kSelectWiden
                                  ? m_target.bitsPerSample
                                  : m_srcWidth;
            plan = MakeChannelPlan(m_srcChannels, m_srcRate, m_srcWidth, m_target.channels,
                                   m_srcRate, width, m_ctx.settings.MonoType);
            // In these modes the converter runs exactly when the width changes, whatever the plan
            // computed.
            plan.converterNeeded = width != m_srcWidth;
        }
        uint8_t* selected = nullptr;
        // Selecting channel 1 of a mono source falls back to the left plane, the only one that is
        // filled.
        if (plan.selectChannel)
            selected =
                plan.selectedChannel == 1 && !m_right.empty() ? m_right.data() : m_left.data();

        if (plan.converterNeeded) {
            m_converter = std::make_unique<CPcmConverter>();
            m_converter->inRate = m_srcRate;
            m_converter->inWidth = m_srcWidth;
            m_converter->inChannels = plan.converterInputChannels;
            // Only kWhole changes the rate; the selection modes keep the source rate.
            m_converter->outRate =
                m_target.conditioning == Conditioning::kWhole ? m_target.sampleRate : m_srcRate;
            m_converter->outWidth = m_target.bitsPerSample;
            m_converter->outChannels = m_target.channels;
            if (!m_converter->Prepare()) return false;
            const size_t outBytes =
                static_cast<size_t>(m_converter->OutputCapacity(CAudioSource::kChunkFrames)) *
                (m_target.bitsPerSample / 8);
            m_outLeft.assign(outBytes, 0);
            if (m_target.channels == 2) m_outRight.assign(outBytes, 0);
            // With a selection, the converter gets only the selected plane and no right plane.
            m_convLeft = selected ? selected : m_left.data();
            m_convRight = selected || m_right.empty() ? nullptr : m_right.data();
            m_writeLeft = m_outLeft.data();
            m_writeRight = m_outRight.empty() ? nullptr : m_outRight.data();
            m_writeChannels = m_target.channels;
        } else if (selected) {
            m_writeLeft = selected;
            m_writeChannels = 1;
        } else {
            m_writeLeft = m_left.data();
            m_writeRight = m_right.empty() ? nullptr : m_right.data();
            m_writeChannels = m_srcChannels;
        }
        // These are the values Run passes to the record's Begin.
        m_writeWidth = m_converter ? m_target.bitsPerSample : m_srcWidth;
        m_writeRate = m_converter ? m_converter->outRate : m_srcRate;
        return true;
    }

    // What the writer receives.
    int WriteRate() const { return m_writeRate; }
    int WriteChannels() const { return m_writeChannels; }
    int WriteWidth() const { return m_writeWidth; }

    template <typename Write>
    bool Loop(Write&& write) {
        IProgressSink& progress = m_ctx.progress;
        const std::string fileName = FileNameOf(m_ctx.sourcePath);
        uint64_t total = m_source.GetLength();
        // For example, a total of 250 gives a percentUnit of 2 and, with a 30-cell bar, a barUnit
        // of 8. Position 100 then shows 50% and 12 cells. percentUnit is taken before a total of 0
        // becomes 1, and both units are kept at 1 or more so that no division is by zero.
        uint64_t percentUnit = total / 100;
        if (percentUnit == 0) percentUnit = 1;
        if (total == 0) total = 1;
        const int barWidth = std::max(1, progress.FileBarWidth());
        uint64_t barUnit = total / static_cast<uint64_t>(barWidth);
        if (barUnit == 0) barUnit = 1;
        progress.SetFileBarRange(barWidth);
        progress.SetFileBarPos(0);
        // Module and MIDI sources end once the position reaches the length, not only when Read
        // returns no frames.
        const bool stopAtLength = m_ctx.typeCode == kInputModule || m_ctx.typeCode == kInputMidi;

        int lastPercent = 0;
        uint64_t lastBar = 0;
        for (;;) {
            int frames = m_source.Read(m_left.data(), m_right.empty() ? nullptr : m_right.data());
            if (frames < 1) break;
            delivered = true;
            // Capping the count at the buffer size keeps the converter and the writer inside the
            // planes.
            frames = std::min(frames, CAudioSource::kChunkFrames);
            const uint64_t pos = m_source.GetPosition();
            const int percent = static_cast<int>(std::min<uint64_t>(pos / percentUnit, 100));
            // The percent and the bar only move forward, and each is sent only when it grows, not
            // once per chunk.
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
            // Cancellation is checked before the chunk is converted or written. Returning false
            // makes Run fail the file.
            if (progress.IsCancelled()) return false;

            if (m_converter) {
                int produced = 0;
                m_converter->Process(m_convLeft, m_convRight, frames, m_outLeft.data(),
                                     m_outRight.empty() ? nullptr : m_outRight.data(), &produced);
                // Resampling can yield more or fewer frames than went in, so from here frames
                // counts output.
                frames = produced;
            }
            if (!Deliver(frames, write)) return false;
            if (stopAtLength && pos >= total) break;
        }
        // The resampler still holds its filter delay: drain it so the file keeps its tail.
        if (m_converter) {
            const int capacity = m_converter->OutputCapacity(CAudioSource::kChunkFrames);
            for (;;) {
                int frames = m_converter->Flush(
                    m_outLeft.data(), m_outRight.empty() ? nullptr : m_outRight.data(), capacity);
                if (frames <= 0) break;
                if (!Deliver(frames, write)) return false;
            }
        }
        // A source shorter than one sample period of a lower target rate still keeps one
        // sample, so that no file that had sound comes out without any.
        if (delivered && m_written == 0 && m_converter) {
            // 8-bit samples are unsigned with silence at 128; 16-bit silence is 0. The single
            // frame goes through m_outLeft, which is the write buffer whenever a converter exists.
            const size_t bytes = static_cast<size_t>(m_writeWidth / 8);
            const uint8_t silence = m_writeWidth == 8 ? 128 : 0;
            std::fill_n(m_outLeft.begin(), bytes, silence);
            if (!m_outRight.empty()) std::fill_n(m_outRight.begin(), bytes, silence);
            if (!Deliver(1, write)) return false;
        }
        // The file ends shown at 100% with a full bar even when the position never reached the
        // length.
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
    bool Deliver(int frames, Write&& write) {
        if (frames <= 0) return true;
        m_written += static_cast<uint64_t>(frames);
        // Amplification works in place on the write buffers, so the record and the writer both
        // receive the amplified samples.
        if (m_target.amplify) {
            if (m_writeWidth == 16)
                Amplify16(reinterpret_cast<int16_t*>(m_writeLeft),
                          reinterpret_cast<int16_t*>(m_writeRight), frames, m_writeChannels,
                          m_target.amplifyFactor);
            else
                Amplify8(m_writeLeft, m_writeRight, frames, m_writeChannels,
                         m_target.amplifyFactor);
        }
        // The right plane is passed only for two-channel writes.
        return write(m_writeLeft, m_writeChannels == 2 ? m_writeRight : nullptr, frames);
    }

    const RoutineContext& m_ctx;
    CAudioSource& m_source;
    const TargetFormat& m_target;
    int m_srcRate = 0, m_srcChannels = 0, m_srcWidth = 0;
    std::vector<uint8_t> m_left, m_right, m_outLeft, m_outRight;
    std::unique_ptr<CPcmConverter> m_converter;
    const uint8_t* m_convLeft = nullptr;
    const uint8_t* m_convRight = nullptr;
    uint8_t* m_writeLeft = nullptr;
    uint8_t* m_writeRight = nullptr;
    int m_writeChannels = 1;
    int m_writeWidth = 16;
    int m_writeRate = 0;
    // Counts every delivered frame, including flushed and silence frames.
    uint64_t m_written = 0;
};

}  // namespace

// Returns 1 when the file was converted and 0 otherwise.
int CConversionRoutine::Run(const RoutineContext& ctx) {
    int result = 0;
    {
        std::unique_ptr<CAudioSource> source = OpenAudioSource(
            ctx.sourcePath, ctx.typeCode, RenderRate(ctx.settings), true, ctx.sources);
        // A source that cannot be opened returns 0 at once, before any writer exists.
        if (!source) return 0;
        TargetFormat target;
        if (SetUp(ctx, *source, target)) {
            Pump pump(ctx, *source, target);
            bool ok = pump.Prepare();
            // The record is told the format the writer receives, not the source's format.
            if (ok && ctx.record)
                ctx.record->Begin(pump.WriteRate(), pump.WriteChannels(), pump.WriteWidth());
            ok = ok && pump.Loop([this, &ctx](const void* l, const void* r, int n) {
                if (ctx.record) ctx.record->Take(l, r, n);
                return WriteChunk(l, r, n);
            });
            // A source that read as empty while the file holds more than its header did not
            // understand the file (a header that never got its sizes): no silent empty output.
            if (ok && !pump.delivered && HoldsMoreThanHeader(ctx.sourcePath)) ok = false;
            // Nor an output of a format that cannot hold an empty stream players open.
            if (ok && !pump.delivered && !HoldsEmptyStream()) ok = false;
            // The writer is finished on every path; only a complete one counts.
            ok = Finish() && ok;
            result = ok ? 1 : 0;
        }
        // The source is closed inside the block, so it is released before the target may be
        // unlinked.
        source->Close();
    }
    // Any failure, including a failed SetUp or a cancellation, removes the target unless that path
    // names the source file itself.
    if (!result && !IsSameFile(ctx.targetPath, ctx.sourcePath)) ::unlink(ctx.targetPath.c_str());
    return result;
}

}  // namespace brevimo
