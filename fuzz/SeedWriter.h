// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the seed corpus writers share: libsndfile files of a test tone, a byte ramp for
// hand-built data, and writing both kinds of seed into a folder.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace brevimo::fuzz {

// Seeds stay small so that the fuzzer mutates headers rather than pages of samples.
constexpr size_t kMaxSeedBytes = 4096;

inline bool WriteSndfile(const std::string& path, int format, int channels, int frames) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = channels;
    info.format = format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) return false;
    std::vector<double> v(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(f) * channels + c] = 0.8 * std::sin(f * (0.05 + 0.03 * c));
    bool ok = sf_writef_double(sf, v.data(), frames) == frames;
    return sf_close(sf) == 0 && ok;
}

inline std::string Ramp(int samples, int bytesPerSample) {
    std::string s;
    for (int i = 0; i < samples; ++i)
        for (int b = 0; b < bytesPerSample; ++b) s += static_cast<char>(i * 37 + b * 11);
    return s;
}

struct Seed {
    const char* name;
    int format;
    int channels;
    int frames;
};

// Returns the number of seeds not written (or, for libsndfile's, written too big).
inline int WriteSeeds(const std::filesystem::path& dir, const std::vector<Seed>& seeds,
                      const std::vector<std::pair<std::string, std::string>>& handBuilt) {
    std::filesystem::create_directories(dir);
    int failures = 0;
    for (const Seed& s : seeds) {
        const std::string path = (dir / s.name).string();
        if (!WriteSndfile(path, s.format, s.channels, s.frames) ||
            std::filesystem::file_size(path) > kMaxSeedBytes) {
            std::fprintf(stderr, "%s: not written or too big\n", s.name);
            ++failures;
        }
    }
    for (const auto& [name, bytes] : handBuilt) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) ++failures;
    }
    return failures;
}

}  // namespace brevimo::fuzz
