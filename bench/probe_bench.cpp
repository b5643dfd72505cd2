// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Time per file of listing a folder of files through CFFmpegProbe, against the bare library
// calls that any probe needs (avformat_open_input + avformat_find_stream_info + close).
// Usage: probe-bench FOLDER [ROUNDS]. Each round times both ways on every file, one right
// after the other and in alternating order; each file counts with its best time of each way,
// which keeps the load of a shared machine out of the comparison.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "sources/FFmpegSource.h"

namespace {

using Clock = std::chrono::steady_clock;

bool BareProbe(const std::string& path) {
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return false;
    const bool ok = avformat_find_stream_info(f, nullptr) >= 0;
    avformat_close_input(&f);
    return ok;
}

bool OurProbe(const std::string& path) {
    brevimo::CFFmpegProbe probe;
    const int ok = probe.Open(path, 0);
    probe.Close();
    return ok != 0;
}

template <typename Probe>
double Seconds(const std::string& file, Probe probe, int& failures) {
    const auto start = Clock::now();
    failures += probe(file) ? 0 : 1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[1]))
        if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no files in %s\n", argv[1]);
        return 2;
    }
    // Both ways run silent, as the probe does; printing would time the terminal instead.
    av_log_set_level(AV_LOG_QUIET);

    int bareFailures = 0, ourFailures = 0;
    for (const std::string& f : files) BareProbe(f);  // warm the page cache and the libraries
    std::vector<double> bestBare(files.size(), 1e30), bestOurs(files.size(), 1e30);
    std::vector<double> roundRatios;
    for (int r = 0; r < rounds; ++r) {
        double roundBare = 0, roundOurs = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            double b, o;
            if ((i + static_cast<size_t>(r)) % 2 == 0) {
                b = Seconds(files[i], BareProbe, bareFailures);
                o = Seconds(files[i], OurProbe, ourFailures);
            } else {
                o = Seconds(files[i], OurProbe, ourFailures);
                b = Seconds(files[i], BareProbe, bareFailures);
            }
            bestBare[i] = std::min(bestBare[i], b);
            bestOurs[i] = std::min(bestOurs[i], o);
            roundBare += b;
            roundOurs += o;
        }
        roundRatios.push_back(roundOurs / roundBare);
    }
    double bare = 0, ours = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        bare += bestBare[i];
        ours += bestOurs[i];
    }
    const double n = static_cast<double>(files.size());
    std::printf("files %zu, rounds %d (best per file)\n", files.size(), rounds);
    std::printf("bare open+find_stream_info: %8.1f us/file\n", bare / n * 1e6);
    std::printf("CFFmpegProbe Open+Close:    %8.1f us/file\n", ours / n * 1e6);
    std::printf("ours/bare: %.3f\n", ours / bare);
    std::printf("round ratios:");
    for (double r : roundRatios) std::printf(" %.4f", r);
    std::printf("\n");
    if (bareFailures || ourFailures) {
        std::fprintf(stderr, "failed opens: bare %d, ours %d\n", bareFailures, ourFailures);
        return 1;
    }
    return 0;
}
