// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/AacCheck.h"

#include <neaacdec.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "sources/FFmpegFixtures.h"
#include "support/TestSupport.h"

namespace brevimo::test {

// Each channel mixes a fixed tone (440 Hz on channel 0, 659 Hz on every other), the shared sweep
// shifted by c radians, and noise; the peak stays near 0.25 + 0.15 + 0.05 = 0.45 of full scale, so
// the conversion to int16 never overflows. The fixed seed makes every call with the same arguments
// return the same samples.
std::vector<int16_t> MusicLike(int channels, int frames, int rate) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    uint32_t noise = 12345;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // A sweep from 100 Hz upwards over every 4 seconds.
        phase += 2 * M_PI * (100 + 2000 * std::fmod(t, 4.0)) / rate;
        for (int c = 0; c < channels; ++c) {
            // A linear congruential step; the unsigned arithmetic wraps modulo 2^32.
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits, scaled to [0, 1) and centred, give noise in [-0.05, 0.05).
            const double n = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.1;
            const double v =
                0.25 * std::sin(2 * M_PI * (c ? 659 : 440) * t) + 0.15 * std::sin(phase + c) + n;
            // Interleaved: frame i of channel c sits at i * channels + c.
            out[size_t(i) * channels + c] = static_cast<int16_t>(std::lround(v * 32767));
        }
    }
    return out;
}

// The clamp's upper bound times 32768 is exactly 32767, so full-scale floats map to -32768 and
// 32767 without wrapping; 0.5 becomes 16384.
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
    // The probe covers up to 8192 frames and starts up to 4096 frames in; for short references
    // both shrink to a half and a quarter of its length.
    const size_t probe = std::min<size_t>(8192, refFrames / 2);
    const size_t start = std::min<size_t>(4096, refFrames / 4);
    size_t best = 0;
    double bestScore = -1e300;
    // Lags run from 0 to 4096 only while the shifted probe still fits in `decoded`; if it never
    // fits, the lag stays 0. The score is a raw dot product over the first channel only.
    for (size_t lag = 0; lag <= 4096 && start + lag + probe <= decFrames; ++lag) {
        double score = 0;
        for (size_t i = start; i < start + probe; ++i)
            score += double(reference[i * channels]) * decoded[(i + lag) * channels];
        // The comparison is strict, so ties keep the smaller lag.
        if (score > bestScore) bestScore = score, best = lag;
    }
    if (lagOut) *lagOut = static_cast<int>(best);
    double rr = 0, dd = 0, rd = 0;
    // At the chosen lag, the coefficient covers every channel and every overlapping frame.
    // Normalising by both energies makes a change of gain irrelevant, so the result lies in [-1,
    // 1].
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

// The caller must keep at + 3 inside d.
uint32_t Be32(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 |
           uint32_t(uint8_t(d[at + 2])) << 8 | uint8_t(d[at + 3]);
}

}  // namespace

// Each path segment narrows [begin, end) to the payload of the first matching box among the
// current level's siblings. For "moov/mvhd", moov is found at the top, and mvhd only inside moov.
std::string Mp4Box(const std::string& file, const std::string& path) {
    const std::string d = ReadFile(file);
    size_t begin = 0, end = d.size();
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        // On the last segment, slash is npos, so the substring runs to the end of the path.
        const std::string type = path.substr(from, slash - from);
        bool found = false;
        while (begin + 8 <= end) {
            uint64_t size = Be32(d, begin);
            size_t header = 8;
            // A 32-bit size of 1 means a 64-bit size follows the type, and the header grows to 16
            // bytes.
            if (size == 1 && begin + 16 <= end) {
                size = uint64_t(Be32(d, begin + 8)) << 32 | Be32(d, begin + 12);
                header = 16;
            }
            // A size of 0 fails this test as well, as does a box that overruns its parent; either
            // ends the whole lookup with an empty result.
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

// The payload holds 4 bytes of version and flags, a count, then 8-byte entries. Any other length
// yields no entries.
std::vector<std::pair<uint32_t, uint32_t>> Mp4TableEntries(const std::string& payload) {
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    if (payload.size() < 8) return entries;
    const uint32_t count = Be32(payload, 4);
    if (payload.size() != 8 + size_t(count) * 8) return entries;
    for (uint32_t i = 0; i < count; ++i)
        entries.emplace_back(Be32(payload, 8 + 8 * i), Be32(payload, 12 + 8 * i));
    return entries;
}

namespace {

uint64_t Be64(const std::string& d, size_t at) {
    return uint64_t(Be32(d, at)) << 32 | Be32(d, at + 4);
}

// A full box's time scale: mvhd and mdhd keep it after the creation and modification times.
uint32_t TimeScale(const std::string& payload) {
    // Version 1 stores 64-bit creation and modification times (4 + 8 + 8 = 20 bytes before the
    // scale), version 0 32-bit ones (4 + 4 + 4 = 12). A payload that is too short gives 0, which
    // PresentMp4 treats as failure.
    const size_t at = !payload.empty() && payload[0] == 1 ? 20 : 12;
    return payload.size() >= at + 4 ? Be32(payload, at) : 0;
}

// The AudioSpecificConfig inside an mp4a sample entry's esds: the descriptor of tag 5 within
// the decoder configuration (tag 4) within the elementary stream descriptor (tag 3).
std::string AudioSpecificConfig(const std::string& stsd) {
    // The four type bytes are searched for as text, not reached by walking the sample entry.
    const size_t esds = stsd.find("esds");
    if (esds == std::string::npos) return {};
    size_t at = esds + 8;  // past the type, version and flags
    // A descriptor is a tag byte, then up to four length bytes of 7 bits each, where a set high
    // bit means another byte follows; 0x80 0x80 0x80 0x22 reads as 34.
    auto descriptor = [&](int tag, size_t* length) {
        if (at >= stsd.size() || uint8_t(stsd[at]) != tag) return false;
        ++at;
        *length = 0;
        for (int i = 0; i < 4 && at < stsd.size(); ++i) {
            const uint8_t b = uint8_t(stsd[at++]);
            *length = *length << 7 | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return true;
    };
    size_t length = 0;
    if (!descriptor(3, &length) || at + 3 > stsd.size()) return {};
    // Past the 2-byte stream id comes a flags byte whose bits announce optional fields of 2 bytes,
    // 1 + length bytes and 2 bytes, each skipped when present.
    const uint8_t flags = uint8_t(stsd[at + 2]);
    at += 3;
    if (flags & 0x80) at += 2;
    if ((flags & 0x40) && at < stsd.size()) at += 1 + uint8_t(stsd[at]);
    if (flags & 0x20) at += 2;
    if (!descriptor(4, &length)) return {};
    // The decoder configuration's fixed fields before its tag-5 child take 13 bytes.
    at += 13;
    if (!descriptor(5, &length) || at + length > stsd.size()) return {};
    return stsd.substr(at, length);
}

// Lets unique_ptr close the libfaad handle on every early return below.
struct FaadCloser {
    void operator()(NeAACDecHandle h) const { NeAACDecClose(h); }
};

}  // namespace

Mp4Presentation PresentMp4(const std::string& path) {
    Mp4Presentation p;
    const std::string data = ReadFile(path);
    const std::string stbl = "moov/trak/mdia/minf/stbl/";
    const uint32_t movieScale = TimeScale(Mp4Box(path, "moov/mvhd"));
    const uint32_t mediaScale = TimeScale(Mp4Box(path, "moov/trak/mdia/mdhd"));
    const std::string elst = Mp4Box(path, "moov/trak/edts/elst");
    const std::string asc = AudioSpecificConfig(Mp4Box(path, stbl + "stsd"));
    const auto stts = Mp4TableEntries(Mp4Box(path, stbl + "stts"));
    const std::string stsz = Mp4Box(path, stbl + "stsz");
    const std::string stsc = Mp4Box(path, stbl + "stsc");
    std::string stco = Mp4Box(path, stbl + "stco");
    // Without a 32-bit stco, the chunk offsets come from co64, 8 bytes each.
    const bool wide = stco.empty();
    if (wide) stco = Mp4Box(path, stbl + "co64");
    // Be32(elst, 4) is the entry count, which must be exactly 1.
    if (!movieScale || !mediaScale || elst.size() < 8 || Be32(elst, 4) != 1 || asc.empty() ||
        stsz.size() < 12 || stsc.size() < 8 || stco.size() < 8)
        return p;

    // The one edit: version 1 has 64-bit duration and start.
    const bool v1 = elst[0] == 1;
    if (elst.size() < (v1 ? 28u : 20u)) return p;
    const uint64_t segment = v1 ? Be64(elst, 8) : Be32(elst, 8);
    // Version 0 keeps media_time as signed 32 bits, so an empty edit's -1 stays negative and then
    // fails the check against the shift.
    const int64_t start = v1 ? int64_t(Be64(elst, 16)) : int32_t(Be32(elst, 12));
    // Composition offsets that differ would reorder or overlap the frames, which audio cannot
    // mean; a common one shifts the media's presentation times, and with them the edit's start.
    int64_t shift = 0;
    const auto ctts = Mp4TableEntries(Mp4Box(path, stbl + "ctts"));
    for (size_t i = 0; i < ctts.size(); ++i) {
        if (i > 0 && ctts[i].second != ctts[0].second) return p;
        shift = int32_t(ctts[i].second);
    }
    if (start < shift) return p;
    p.mediaTime = uint64_t(start - shift);
    // Multiplying before dividing keeps exact values: a duration of 1000 at a movie scale of 1000
    // and a media scale of 44100 gives 44100 samples.
    p.segmentSamples = segment * mediaScale / movieScale;
    for (const auto& [count, delta] : stts) p.mediaSamples += uint64_t(count) * delta;

    // Where every sample is: chunk offsets, samples per chunk from the stsc runs, sizes.
    const uint32_t fixedSize = Be32(stsz, 4), count = Be32(stsz, 8);
    if (fixedSize == 0 && stsz.size() < 12 + size_t(count) * 4) return p;
    const uint32_t chunks = Be32(stco, 4), runs = Be32(stsc, 4);
    if (stco.size() < 8 + size_t(chunks) * (wide ? 8 : 4) || stsc.size() < 8 + size_t(runs) * 12)
        return p;
    std::vector<std::pair<uint64_t, uint32_t>> samples;  // offset, size
    for (uint32_t chunk = 0, run = 0; chunk < chunks; ++chunk) {
        while (run + 1 < runs && Be32(stsc, 8 + 12 * (run + 1)) <= chunk + 1) ++run;
        uint64_t offset = wide ? Be64(stco, 8 + 8 * size_t(chunk)) : Be32(stco, 8 + 4 * chunk);
        for (uint32_t i = Be32(stsc, 12 + 12 * run); i > 0 && samples.size() < count; --i) {
            // A nonzero fixed size means stsz carries no per-sample table.
            const uint32_t size = fixedSize ? fixedSize : Be32(stsz, 12 + 4 * samples.size());
            samples.emplace_back(offset, size);
            offset += size;
        }
    }
    if (samples.size() != count) return p;

    // The stream's own rate and channels, from its AudioSpecificConfig (object type 5 bits,
    // rate index 4, channel configuration 4). libfaad gives mono out as two equal channels
    // (room for parametric stereo), of which the first is kept.
    static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
    if (asc.size() < 2) return p;
    // The rate index spans the low 3 bits of byte 0 and the top bit of byte 1: bytes 0x12 0x10
    // give index 4 (44100 Hz) and channel configuration 2.
    const int rateIndex = (uint8_t(asc[0]) & 7) << 1 | uint8_t(asc[1]) >> 7;
    if (rateIndex >= 13) return p;
    p.rate = kRates[rateIndex];
    p.channels = (uint8_t(asc[1]) >> 3) & 0x0F;

    std::unique_ptr<void, FaadCloser> decoder(NeAACDecOpen());
    NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(decoder.get());
    config->outputFormat = FAAD_FMT_16BIT;
    NeAACDecSetConfiguration(decoder.get(), config);
    unsigned long rate = 0;
    unsigned char channels = 0;
    std::string ascBytes = asc;
    if (NeAACDecInit2(decoder.get(), reinterpret_cast<unsigned char*>(ascBytes.data()),
                      static_cast<unsigned long>(ascBytes.size()), &rate, &channels) < 0)
        return p;
    // libfaad may report more channels than the stream has (mono as two), so only the stream's own
    // count, at most libfaad's, is kept.
    if (p.rate != static_cast<int>(rate) || p.channels < 1 || p.channels > channels) return p;
    const auto kept = size_t(p.channels);
    // libfaad keeps the first frame's output to itself (its decoder delay), so the media
    // timeline starts one frame of 1024 sample frames before what it hands out.
    std::vector<int16_t> media(size_t(1024) * kept, 0);
    for (const auto& [offset, size] : samples) {
        if (offset + size > data.size()) return p;
        std::string frame = data.substr(offset, size);
        NeAACDecFrameInfo info{};
        auto* pcm = static_cast<int16_t*>(
            NeAACDecDecode(decoder.get(), &info, reinterpret_cast<unsigned char*>(frame.data()),
                           static_cast<unsigned long>(frame.size())));
        if (info.error != 0 || info.channels != channels) return p;
        // info.samples counts values across all channels. Each step takes one interleaved frame
        // and keeps its first `kept` values, so media's frame index equals the media time.
        for (unsigned long i = 0; i < info.samples; i += channels)
            media.insert(media.end(), pcm + i, pcm + i + kept);
    }
    // Both bounds are in sample frames, scaled to interleaved values; an edit reaching past the
    // decoded media leaves ok false.
    const size_t from = size_t(p.mediaTime) * kept;
    const size_t length = size_t(p.segmentSamples) * kept;
    if (from + length > media.size()) return p;
    p.samples.assign(media.begin() + long(from), media.begin() + long(from + length));
    p.ok = true;
    return p;
}

std::vector<AdtsFrame> AdtsFrames(const std::string& bytes) {
    std::vector<AdtsFrame> frames;
    size_t at = 0;
    while (at < bytes.size()) {
        // A trailing fragment shorter than a header makes the whole walk fail.
        if (at + 7 > bytes.size()) return {};
        const auto* h = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        // The check needs the 12 sync bits and a layer of 0; it ignores the ID bit (0x08), and the
        // protection-absent bit must be set, so frames carrying a CRC are refused.
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0 || !(h[1] & 1)) return {};
        AdtsFrame f;
        f.id = (h[1] >> 3) & 1;
        f.profile = h[2] >> 6;
        f.rateIndex = (h[2] >> 2) & 0x0F;
        f.channels = ((h[2] & 1) << 2) | (h[3] >> 6);
        // The 13-bit frame length includes the 7-byte header, which is why it is also the step to
        // the next frame.
        f.length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        if (f.length < 7 || at + size_t(f.length) > bytes.size()) return {};
        frames.push_back(f);
        at += size_t(f.length);
    }
    return frames;
}

}  // namespace brevimo::test
