// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/FFmpegFixtures.h"

#include <opencore-amrnb/interf_enc.h>
#include <vo-amrwbenc/enc_if.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "support/TestSupport.h"

namespace brevimo::test {

namespace {

// Wraps the string in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and spaces or metacharacters in paths reach
// ffmpeg as one word.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A voice-like test signal: two tones under a slow swell, so the speech codecs keep it.
std::vector<int16_t> Voice(int rate, int samples) {
    std::vector<int16_t> v(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The envelope swings between 0.2 and 1.0 three times a second, so the peak is 9000 × 1.0
        // × 1.5 = 13500, which stays inside int16.
        const double env = 0.6 + 0.4 * std::sin(2 * M_PI * 3 * t);
        v[i] = static_cast<int16_t>(
            9000 * env * (std::sin(2 * M_PI * 310 * t) + 0.5 * std::sin(2 * M_PI * 1270 * t)));
    }
    return v;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    WriteFile(path, bytes);
    // Succeeds only if the size on disk matches what was meant to be written.
    return std::filesystem::file_size(path) == bytes.size();
}

template <typename T>
std::vector<T> DecodeAs(const std::string& path, const std::string& inputArgs, const char* format) {
    // The format name serves as both the raw muxer and the PCM codec suffix, so "f32le" decodes
    // with pcm_f32le into a temporary file named, for example, a.mp4.f32le.raw.
    const std::string raw = path + "." + format + ".raw";
    std::vector<T> out;
    if (!RunFfmpeg(inputArgs + " -i " + Quote(path) + " -vn -f " + format + " -c:a pcm_" + format +
                   " " + Quote(raw)))
        return out;
    const std::string bytes = ReadFile(raw);
    std::remove(raw.c_str());
    // The integer division drops a trailing partial sample. A failed ffmpeg run returns an empty
    // vector instead of an error.
    out.resize(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

}  // namespace

bool RunFfmpeg(const std::string& args) {
    // -nostdin keeps ffmpeg from reading the terminal, and -y overwrites earlier fixtures. Success
    // means only that the shell command exited with status 0.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args;
    return std::system(command.c_str()) == 0;
}

bool WriteAmrNb(const std::string& path, const std::vector<int16_t>& samples) {
    // The deleter frees the encoder on every return path, including the early failures in the
    // loop.
    std::unique_ptr<void, void (*)(void*)> enc(Encoder_Interface_init(0), Encoder_Interface_exit);
    if (!enc) return false;
    // The magic header of the AMR storage format, followed directly by the encoded frames.
    std::string bytes = "#!AMR\n";
    unsigned char frame[64];
    // Each frame takes 160 samples (20 ms at 8 kHz), so 8000 samples give 50 frames. A tail
    // shorter than a frame is dropped.
    for (size_t at = 0; at + 160 <= samples.size(); at += 160) {
        const int n = Encoder_Interface_Encode(enc.get(), MR122, samples.data() + at, frame, 0);
        if (n <= 0) return false;
        bytes.append(reinterpret_cast<const char*>(frame), static_cast<size_t>(n));
    }
    return WriteBytes(path, bytes);
}

bool WriteAmrWb(const std::string& path, const std::vector<int16_t>& samples) {
    std::unique_ptr<void, void (*)(void*)> enc(E_IF_init(), E_IF_exit);
    if (!enc) return false;
    std::string bytes = "#!AMR-WB\n";
    unsigned char frame[128];
    // At 16 kHz a frame is 320 samples, so 16000 samples again give 50 frames.
    for (size_t at = 0; at + 320 <= samples.size(); at += 320) {
        const int n = E_IF_encode(enc.get(), 8, samples.data() + at, frame, 0);
        if (n <= 0) return false;
        bytes.append(reinterpret_cast<const char*>(frame), static_cast<size_t>(n));
    }
    return WriteBytes(path, bytes);
}

// All paths are set before any file is made, so after an early failure the later paths are filled
// in but their files may not exist.
bool FFmpegFixtures::Make(const std::string& folder) {
    video = folder + "/video.mp4";
    videoOnly = folder + "/video-only.mp4";
    surround = folder + "/surround.ac3";
    noDuration = folder + "/no-duration.mka";
    amr = folder + "/speech.amr";
    awb = folder + "/speech.awb";
    truncated = folder + "/truncated.mp4";
    const std::string picture = " -f lavfi -i testsrc=size=160x120:rate=25 ";
    const std::string tone = " -f lavfi -i sine=frequency=440:sample_rate=44100 ";
    // Moov first, so that a cut-off copy still opens.
    if (!RunFfmpeg(picture + tone +
                   "-t 2 -ac 2 -c:v mpeg4 -c:a aac -movflags +faststart "
                   "-metadata title='Ein Lied' -metadata artist='Zoë Quartet' "
                   "-metadata album=Album -metadata date=2004-05-06 -metadata genre=Jazz "
                   "-metadata comment=Note -metadata track=3/12 -metadata copyright=CC "
                   "-metadata composer=Someone " +
                   Quote(video)))
        return false;
    // Picture only, no audio stream.
    if (!RunFfmpeg(picture + "-t 2 -c:v mpeg4 " + Quote(videoOnly))) return false;
    // Each channel its own tone: front left 300 Hz, front right 500 Hz, ...
    if (!RunFfmpeg(" -f lavfi -i 'aevalsrc=0.5*sin(2*PI*300*t)|0.5*sin(2*PI*500*t)|"
                   "0.5*sin(2*PI*700*t)|0.1*sin(2*PI*90*t)|0.5*sin(2*PI*900*t)|"
                   "0.5*sin(2*PI*1100*t):s=48000:c=5.1:d=1' -c:a ac3 " +
                   Quote(surround)))
        return false;
    // Written to a pipe, the Matroska muxer cannot go back to store the duration (and with
    // the length given by the source instead of "-t" it has no hint of it either).
    if (!RunFfmpeg(" -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 "
                   "-c:a flac -f matroska - > " +
                   Quote(noDuration)))
        return false;
    // One second of speech-like signal for each codec, at its own rate.
    if (!WriteAmrNb(amr, Voice(8000, 8000)) || !WriteAmrWb(awb, Voice(16000, 16000))) return false;
    const std::string whole = ReadFile(video);
    // Keeps the first 60% of the bytes, so a 10000-byte video becomes 6000 bytes.
    return !whole.empty() && WriteBytes(truncated, whole.substr(0, whole.size() * 6 / 10));
}

std::vector<float> DecodeFloat(const std::string& path, const std::string& inputArgs) {
    return DecodeAs<float>(path, inputArgs, "f32le");
}

std::vector<int16_t> DecodeS16(const std::string& path, const std::string& inputArgs) {
    return DecodeAs<int16_t>(path, inputArgs, "s16le");
}

// Scales to the full 32-bit range, then keeps the top 16 bits with an arithmetic shift. For
// example, 0.5 gives 1073741823 >> 16 = 16383, and -0.5 gives -16384, because the shift rounds
// toward minus infinity. NaN maps to 0.
int16_t FloatTo16Reference(double v) {
    if (std::isnan(v)) return 0;
    const double scaled = v * 2147483647.0;
    // Clamping before the int32 cast keeps out-of-range values such as 1.0 or -1.5 from an
    // undefined conversion.
    if (scaled >= 2147483647.0) return 32767;
    if (scaled <= -2147483648.0) return -32768;
    return static_cast<int16_t>(static_cast<int32_t>(scaled) >> 16);
}

}  // namespace brevimo::test
