// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the small demonstration files that `make run` converts: each shows one thing the
// converter must get right (distinct channels, 8-bit, more than two channels, ADPCM).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Write(const std::string& path, int format, int rate, int channels, double seconds,
           double (*sample)(int channel, double t)) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const long frames = static_cast<long>(seconds * rate);
    std::vector<double> buffer(static_cast<size_t>(frames) * channels);
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer[static_cast<size_t>(i) * channels + c] =
                sample(c, static_cast<double>(i) / rate);
    bool ok = sf_writef_double(file, buffer.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

// Fades in and out so that no sample starts or ends with a click.
double Envelope(double t, double length) {
    return std::min({1.0, t / 0.05, (length - t) / 0.05});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    // Left 440 Hz, right 660 Hz: a swapped or mixed channel is audible and measurable.
    ok &= Write(dir + "stereo-440-660.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3.0,
                [](int c, double t) {
                    return 0.5 * Envelope(t, 3.0) * std::sin(2 * kPi * (c ? 660 : 440) * t);
                });
    ok &= Write(dir + "mono-8bit-22050.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, 2.0,
                [](int, double t) {
                    return 0.6 * Envelope(t, 2.0) * std::sin(2 * kPi * (200 + 400 * t) * t);
                });
    // Six channels, each its own pitch; only the first two reach a stereo output.
    ok &= Write(dir + "surround-6ch-48000.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 6, 2.0,
                [](int c, double t) {
                    return 0.4 * Envelope(t, 2.0) * std::sin(2 * kPi * (330 + 110 * c) * t);
                });
    ok &= Write(
        dir + "ima-adpcm-22050.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1, 2.0,
        [](int, double t) { return 0.5 * Envelope(t, 2.0) * std::sin(2 * kPi * 523.25 * t); });
    return ok ? 0 : 1;
}
