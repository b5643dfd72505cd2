#include "writers/AacCheck.h"

#include <algorithm>
#include <cmath>

#include "sources/FFmpegFixtures.h"
#include "support/TestSupport.h"

namespace brevimo::test {

std::vector<int16_t> MusicLike(int channels, int frames, int rate) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    uint32_t noise = 12345;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // A sweep from 100 Hz upwards over every 4 seconds.
        phase += 2 * M_PI * (100 + 2000 * std::fmod(t, 4.0)) / rate;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double n = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.1;
            const double v =
                0.25 * std::sin(2 * M_PI * (c ? 659 : 440) * t) + 0.15 * std::sin(phase + c) + n;
            out[size_t(i) * channels + c] = static_cast<int16_t>(std::lround(v * 32767));
        }
    }
    return out;
}

std::vector<int16_t> DecodeAac(const std::string& path) {
    const std::vector<float> f = DecodeFloat(path);
    std::vector<int16_t> out(f.size());
    for (size_t i = 0; i < f.size(); ++i)
        out[i] =
            static_cast<int16_t>(std::lround(std::clamp(f[i], -1.0f, 32767 / 32768.0f) * 32768));
    return out;
}

double AlignedCorrelation(const std::vector<int16_t>& reference,
                          const std::vector<int16_t>& decoded, int channels, int* lagOut) {
    const size_t refFrames = reference.size() / channels;
    const size_t decFrames = decoded.size() / channels;
    const size_t probe = std::min<size_t>(8192, refFrames / 2);
    const size_t start = std::min<size_t>(4096, refFrames / 4);
    size_t best = 0;
    double bestScore = -1e300;
    for (size_t lag = 0; lag <= 4096 && start + lag + probe <= decFrames; ++lag) {
        double score = 0;
        for (size_t i = start; i < start + probe; ++i)
            score += double(reference[i * channels]) * decoded[(i + lag) * channels];
        if (score > bestScore) bestScore = score, best = lag;
    }
    if (lagOut) *lagOut = static_cast<int>(best);
    double rr = 0, dd = 0, rd = 0;
    for (size_t i = 0; i < refFrames && i + best < decFrames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double r = reference[i * channels + c];
            const double d = decoded[(i + best) * channels + c];
            rr += r * r;
            dd += d * d;
            rd += r * d;
        }
    return rr > 0 && dd > 0 ? rd / std::sqrt(rr * dd) : 0.0;
}

namespace {

uint32_t Be32(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 |
           uint32_t(uint8_t(d[at + 2])) << 8 | uint8_t(d[at + 3]);
}

}  // namespace

std::string Mp4Box(const std::string& file, const std::string& path) {
    const std::string d = ReadFile(file);
    size_t begin = 0, end = d.size();
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        const std::string type = path.substr(from, slash - from);
        bool found = false;
        while (begin + 8 <= end) {
            uint64_t size = Be32(d, begin);
            size_t header = 8;
            if (size == 1 && begin + 16 <= end) {
                size = uint64_t(Be32(d, begin + 8)) << 32 | Be32(d, begin + 12);
                header = 16;
            }
            if (size < header || size > end - begin) return {};
            if (d.compare(begin + 4, 4, type) == 0) {
                end = begin + size;
                begin += header;
                // meta is a full box: its children start after version and flags.
                if (type == "meta") begin += 4;
                found = true;
                break;
            }
            begin += size;
        }
        if (!found) return {};
        if (slash == std::string::npos) return d.substr(begin, end - begin);
        from = slash + 1;
    }
}

std::vector<std::pair<uint32_t, uint32_t>> Mp4TableEntries(const std::string& payload) {
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    if (payload.size() < 8) return entries;
    const uint32_t count = Be32(payload, 4);
    if (payload.size() != 8 + size_t(count) * 8) return entries;
    for (uint32_t i = 0; i < count; ++i)
        entries.emplace_back(Be32(payload, 8 + 8 * i), Be32(payload, 12 + 8 * i));
    return entries;
}

std::vector<AdtsFrame> AdtsFrames(const std::string& bytes) {
    std::vector<AdtsFrame> frames;
    size_t at = 0;
    while (at < bytes.size()) {
        if (at + 7 > bytes.size()) return {};
        const auto* h = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0 || !(h[1] & 1)) return {};
        AdtsFrame f;
        f.id = (h[1] >> 3) & 1;
        f.profile = h[2] >> 6;
        f.rateIndex = (h[2] >> 2) & 0x0F;
        f.channels = ((h[2] & 1) << 2) | (h[3] >> 6);
        f.length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        if (f.length < 7 || at + size_t(f.length) > bytes.size()) return {};
        frames.push_back(f);
        at += size_t(f.length);
    }
    return frames;
}

}  // namespace brevimo::test
