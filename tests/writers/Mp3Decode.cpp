// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/Mp3Decode.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>

namespace brevimo::test {

// Decodes frame by frame until mpg123 returns anything other than OK or a new format. ok is true
// only when that end is MPG123_DONE after at least one audio frame, so a file that cannot be
// opened, or an empty or broken one, gives ok false with whatever was read so far.
Mp3Stream DecodeMp3(const std::string& path) {
    Mp3Stream s;
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return s;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    // Every accepted format is cleared first, and then only signed 16-bit mono or stereo is
    // allowed at each rate the library lists. This makes every decoded buffer hold int16_t
    // samples, which the cast further down relies on.
    mpg123_format_none(mh);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        mpg123_delete(mh);
        return s;
    }
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int rc = mpg123_decode_frame(mh, &num, &audio, &bytes);
        // A format change carries no audio, so only the rate and channel count are taken from it.
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            s.rate = static_cast<int>(rate);
            s.channels = channels;
            continue;
        }
        if (rc != MPG123_OK) {
            s.ok = rc == MPG123_DONE && s.frames > 0;
            break;
        }
        mpg123_frameinfo info{};
        mpg123_info(mh, &info);
        // The first audio frame fixes mode and bit rate. Any later frame with another bit rate, or
        // one the decoder does not report as CBR, clears constantBitrate.
        if (s.frames == 0) {
            s.mode = info.mode;
            s.bitrate = info.bitrate;
        } else if (info.bitrate != s.bitrate || info.vbr != MPG123_CBR) {
            s.constantBitrate = false;
        }
        ++s.frames;
        const auto* p = reinterpret_cast<const int16_t*>(audio);
        // With 16-bit output each sample takes two bytes, so bytes / 2 interleaved samples are
        // appended.
        s.samples.insert(s.samples.end(), p, p + bytes / 2);
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return s;
}

double AlignedSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                    int channels, int* lagOut) {
    const size_t refFrames = reference.size() / channels;
    const size_t decFrames = decoded.size() / channels;
    // The lag is found on a stretch of the first channel, then the whole overlap is measured.
    const size_t probe = std::min<size_t>(8192, refFrames / 2);
    // With a 44100-frame reference the probe covers 8192 frames from frame 4096; a shorter
    // reference shrinks both to a half and a quarter of its length.
    const size_t start = std::min<size_t>(4096, refFrames / 4);
    size_t best = 0;
    double bestScore = -1e300;
    // Only lags 0 to 3999 with the decoded stream behind the reference are tried, scored by the
    // correlation of channel 0 alone. If no lag fits within decFrames, best stays 0.
    for (size_t lag = 0; lag < 4000 && start + lag + probe <= decFrames; ++lag) {
        double score = 0;
        for (size_t i = start; i < start + probe; ++i)
            score += double(reference[i * channels]) * decoded[(i + lag) * channels];
        if (score > bestScore) bestScore = score, best = lag;
    }
    if (lagOut) *lagOut = static_cast<int>(best);
    double signal = 0, noise = 0;
    for (size_t i = 0; i < refFrames && i + best < decFrames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double r = reference[i * channels + c];
            const double d = decoded[(i + best) * channels + c];
            signal += r * r;
            noise += (r - d) * (r - d);
        }
    // An exact match would divide by zero, so it is reported as a fixed 200 dB.
    if (noise == 0) return 200.0;
    return 10.0 * std::log10(signal / noise);
}

// Channel 0 mixes 437 and 1193 Hz, and every other channel mixes 659 and 2903 Hz. Peaks stay at or
// below 0.45 of full scale, so the rounded value always fits int16_t.
int16_t ToneSample(int c, int i, int rate) {
    const double t = double(i) / rate;
    const double pi2 = 2 * M_PI;
    const double v = c == 0 ? 0.30 * std::sin(pi2 * 437 * t) + 0.15 * std::sin(pi2 * 1193 * t)
                            : 0.25 * std::sin(pi2 * 659 * t) + 0.10 * std::sin(pi2 * 2903 * t);
    return static_cast<int16_t>(std::lround(v * 32767));
}

std::vector<int16_t> Tones(int channels, int frames, int rate) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out[size_t(i) * channels + c] = ToneSample(c, i, rate);
    return out;
}

}  // namespace brevimo::test
