// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Checking a finished output against what its routine handed the writer: the output is decoded
// through our own sources, every channel at its own width, and compared by the rule of its
// format (sample-exact at full width for PCM; frame count within the codec's priming and padding
// and a correlation bar for lossy formats).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/PcmBlock.h"
#include "sources/SourceFactory.h"

namespace brevimo {

// The conditioned PCM of one file as the writer received it: its frame count, a hash of every
// sample for exact formats, and the first minute as a mono mix for the lossy comparison.
class CPcmRecord {
public:
    static constexpr int kCompareSeconds = 60;

    // The format the writer receives (any width and channel count).
    void Begin(const PcmFormat& format);
    // One block in that format.
    void Take(const PcmBlock& block);

    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 16;
    SampleFormat samples = SampleFormat::kS16;
    uint64_t frames = 0;
    uint64_t hash = 0;
    bool hashSamples = true;  // set by the owner: only a sample-exact rule reads the hash
    // Set by a routine whose output tells decoders its priming and padding (an MP3 info frame):
    // the decoded count is then exact, whatever the format's rule allows.
    bool trimmed = false;
    std::vector<float> mono;  // -1..1, at most kCompareSeconds of it
};

enum class VerifyBy {
    kSamples,   // every sample equal
    kWaveform,  // correlation of the waveforms
    kEnvelope,  // correlation of the 100 ms loudness envelopes: speech codecs keep the sound's
                // shape in time, not its waveform
};

// How one output format is judged. Frame counts are at the output's rate: the decoded file may
// hold between minExtra and maxExtra frames more than were encoded (priming and padding; below
// zero when the codec may cut the tail), and must correlate with the encoded sound at a lag of
// at most maxLead frames.
struct VerifyRule {
    int code;  // output format code; 0 for the rule of formats without their own
    VerifyBy by;
    int minExtra;
    int maxExtra;
    int maxLead;
    double minCorrelation;
};

std::span<const VerifyRule> VerifyRules();
// The row of `code`, or the conservative default row.
const VerifyRule& VerifyRuleFor(int code);

// Decodes `path` (named with the output format's extension) and compares it with `record`.
// On a mismatch returns false and says why in `why`.
bool VerifyOutput(const std::string& path, const CPcmRecord& record, int formatCode,
                  const SourceMakers& sources, std::string* why = nullptr);

}  // namespace brevimo
