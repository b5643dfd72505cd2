// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DecodeFixtures.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "support/TestSupport.h"

namespace brevimo::test {

namespace {

// Appends the low byte first; bits above the lowest 16 are dropped.
void Put16Le(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Built from two 16-bit halves with the low half first, so 0x01020304 becomes the bytes 04 03 02
// 01.
void Put32Le(std::string& s, uint32_t v) {
    Put16Le(s, v & 0xFFFF);
    Put16Le(s, v >> 16);
}
// Big-endian order, high byte first, as the MIDI and MOD fields below need.
void Put16Be(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
void Put32Be(std::string& s, uint32_t v) {
    Put16Be(s, v >> 16);
    Put16Be(s, v & 0xFFFF);
}
// Always appends exactly `width` bytes. Longer text is cut, and shorter text is padded with NULs,
// so "sine" in 22 gives 4 letters and 18 zero bytes.
void PutText(std::string& s, const std::string& text, size_t width) {
    std::string t = text.substr(0, width);
    t.resize(width, '\0');
    s += t;
}

// A four-byte id, then the body length as a big-endian 32-bit value, then the body. `id` must
// point at four readable chars.
std::string Chunk(const char* id, const std::string& body) {
    std::string c(id, 4);
    Put32Be(c, static_cast<uint32_t>(body.size()));
    return c + body;
}

// One period of a sine as signed 8-bit samples.
std::string SineWave8(int samples) {
    // Amplitude 100 stays inside the int8 range. Sample 0 is 0, and the period spans exactly
    // `samples` samples.
    std::string s;
    for (int i = 0; i < samples; ++i)
        s += static_cast<char>(static_cast<int8_t>(100 * std::sin(2 * M_PI * i / samples)));
    return s;
}

}  // namespace

std::string ProgramBinFolder() {
    // The folder of the build-time executable path, with "/" added so that callers can append file
    // names directly.
    return std::filesystem::path(BREVIMO_CLI_PATH).parent_path().string() + "/";
}

int RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // Runs only in the child. Stdout goes to `stdoutPath`, created or truncated with mode
        // 0644, or to /dev/null. Stdin and stderr both go to /dev/null.
        const int out = stdoutPath.empty()
                            ? ::open("/dev/null", O_WRONLY)
                            : ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDWR);
        // A failed open exits with 127, the same status a failed exec gives.
        if (out < 0 || null < 0) _exit(127);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Reached only when execvp fails. `_exit` keeps the child from running exit handlers and
        // flushing stdio buffers copied from the parent.
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit gives its own status. Death by a signal gives 128 plus the signal number, so
    // SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int16_t ToneSample(int channel, int64_t frame, int rate) {
    // Channel 0 plays at 330 Hz, channel 1 at 440 Hz, and each further channel 110 Hz higher, at
    // an amplitude of 12000.
    const double hz = 330.0 + 110.0 * channel;
    return static_cast<int16_t>(12000 *
                                std::sin(2 * M_PI * hz * static_cast<double>(frame) / rate));
}

void WriteTone(const std::string& path, int format, int rate, int channels, int frames) {
    // Interleaved: frame i of channel c lies at i*channels + c, so the right sample of stereo
    // frame 3 is at index 7.
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] = ToneSample(c, i, rate);
    WriteWav(path, rate, channels, pcm, format);
}

std::vector<int16_t> DecodeWithFfmpeg(const std::string& path) {
    const std::string raw = path + ".ffmpeg.raw";
    // s16le output is headerless little-endian 16-bit PCM. A nonzero exit status gives an empty
    // vector.
    if (RunProgram({"ffmpeg", "-v", "quiet", "-y", "-i", path, "-f", "s16le", raw}) != 0) return {};
    const std::string bytes = ReadFile(raw);
    std::filesystem::remove(raw);
    // An odd trailing byte is dropped by the integer division. The remaining bytes are copied
    // unchanged into host int16 values.
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

std::string TestMidiFile() {
    std::string header;
    Put16Be(header, 1);    // format 1
    Put16Be(header, 2);    // tracks
    Put16Be(header, 480);  // ticks per quarter

    std::string tempo;  // 120 bpm, then 240 bpm after two quarters; ends after four
    tempo += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    tempo += std::string("\x87\x40\xFF\x51\x03\x03\xD0\x90", 8);
    tempo += std::string("\x87\x40\xFF\x2F\x00", 5);

    std::string notes;
    notes += std::string("\x00\xC0\x00", 3);  // piano
    const uint8_t pitches[] = {60, 64, 67, 72};
    for (int i = 0; i < 4; ++i) {
        // Each note starts at delta 0 right after the previous note's end, so the four notes play
        // back to back.
        notes += std::string("\x00\x90", 2) + static_cast<char>(pitches[i]) + '\x64';
        // 480 ticks later the same note ends, written with running status.
        notes += std::string("\x83\x60", 2) + static_cast<char>(pitches[i]) + '\x00';
    }
    notes += std::string("\x00\xFF\x2F\x00", 4);

    // The header counts two tracks, matching the two MTrk chunks that follow it.
    return Chunk("MThd", header) + Chunk("MTrk", tempo) + Chunk("MTrk", notes);
}

std::string SmfFile(uint16_t division, const std::vector<std::string>& tracks) {
    std::string header;
    Put16Be(header, 1);
    // The track count comes from the vector's size. No end-of-track event is added to any track.
    Put16Be(header, static_cast<uint32_t>(tracks.size()));
    Put16Be(header, division);
    std::string file = Chunk("MThd", header);
    for (const std::string& t : tracks) file += Chunk("MTrk", t);
    return file;
}

std::string WrapInRmid(const std::string& smf) {
    std::string body = "RMID";
    body += "data";
    Put32Le(body, static_cast<uint32_t>(smf.size()));
    body += smf;
    // RIFF chunks are padded to an even length. The pad byte is left out of the data chunk's size
    // but counted in the RIFF size.
    if (smf.size() & 1) body += '\0';
    std::string riff = "RIFF";
    // Counts everything after this field: "RMID", the 8-byte data header and the body. A 100-byte
    // SMF gives 112.
    Put32Le(riff, static_cast<uint32_t>(body.size()));
    return riff + body;
}

namespace {

// The tracker module of TestModFile, with 31 samples and its tag, or in the older layout of 15
// samples and no tag.
std::string ModFile(const std::string& title, int samples) {
    std::string m;
    PutText(m, title, 20);
    const std::string wave = SineWave8(64);
    for (int s = 0; s < samples; ++s) {
        PutText(m, s == 0 ? "sine" : "", 22);
        // Lengths are in 16-bit words, so the 64-byte wave gives 32. Only sample 0 has data; the
        // others have length 0 and a loop length of 1.
        Put16Be(m, s == 0 ? static_cast<uint32_t>(wave.size() / 2) : 0);
        m += '\0';                                // finetune
        m += static_cast<char>(s == 0 ? 64 : 0);  // volume
        Put16Be(m, 0);                            // loop start, in words
        Put16Be(m, s == 0 ? static_cast<uint32_t>(wave.size() / 2) : 1);
    }
    m += '\x01';                           // song length
    m += samples == 31 ? '\x7F' : '\x78';  // the old layout's tempo byte, at its default
    // An order table of zeros with a song length of 1 plays pattern 0 once.
    std::string order(128, '\0');
    m += order;
    if (samples == 31) m += "M.K.";
    // One pattern: 64 rows × 4 channels × 4 bytes = 1024 bytes.
    std::string pattern(64 * 4 * 4, '\0');
    auto cell = [&](int row, int channel, int period, int sample, int effect, int param) {
        // Period 428 (0x1AC) with sample 1 packs as 0x01 0xAC 0x10 0x00.
        char* c = &pattern[static_cast<size_t>((row * 4 + channel) * 4)];
        c[0] = static_cast<char>((sample & 0xF0) | ((period >> 8) & 0x0F));
        c[1] = static_cast<char>(period & 0xFF);
        c[2] = static_cast<char>(((sample & 0x0F) << 4) | effect);
        c[3] = static_cast<char>(param);
    };
    const int periods[] = {428, 339, 285, 214};
    for (int ch = 0; ch < 4; ++ch) {
        cell(0, ch, periods[ch], 1, 0, 0);
        // Row 8 repeats the notes in reversed channel order.
        cell(8, ch, periods[3 - ch], 1, 0, 0);
    }
    cell(15, 0, 0, 0, 0xD, 0);  // pattern break: the song ends after 16 rows
    m += pattern;
    // The sample data follows the single pattern directly.
    m += wave;
    return m;
}

}  // namespace

std::string TestModFile(const std::string& title) {
    return ModFile(title, 31);
}

std::string TestSoundtrackerFile(const std::string& title) {
    return ModFile(title, 15);
}

std::string TestXmFile(const std::string& title) {
    std::string x = "Extended Module: ";
    PutText(x, title, 20);
    x += '\x1A';
    PutText(x, "brevimo tests", 20);
    Put16Le(x, 0x0104);
    // The header size counts from this field: 4 bytes, plus eight 2-byte fields, plus the 256-byte
    // order table, gives 276.
    Put32Le(x, 276);
    Put16Le(x, 1);    // song length
    Put16Le(x, 0);    // restart
    Put16Le(x, 2);    // channels
    Put16Le(x, 1);    // patterns
    Put16Le(x, 1);    // instruments
    Put16Le(x, 1);    // linear frequencies
    Put16Le(x, 6);    // speed
    Put16Le(x, 125);  // tempo
    x += std::string(256, '\0');

    // Unpacked cells of 5 bytes: 16 rows × 2 channels × 5 = 160 bytes.
    const int rows = 16;
    std::string data;
    for (int row = 0; row < rows; ++row) {
        for (int ch = 0; ch < 2; ++ch) {
            const bool note = row % 8 == 0;
            data += static_cast<char>(note ? (ch ? 53 : 49) : 0);  // C-4, E-4
            data += static_cast<char>(note ? 1 : 0);
            data += '\0';  // volume column
            data += '\0';  // effect
            data += '\0';
        }
    }
    // A pattern header of 9 bytes: this size field (4), the packing type (1), the row count (2)
    // and the data size (2).
    Put32Le(x, 9);
    x += '\0';
    Put16Le(x, rows);
    Put16Le(x, static_cast<uint32_t>(data.size()));
    x += data;

    std::string inst;
    PutText(inst, "sine", 22);
    inst += '\0';
    Put16Le(inst, 1);   // samples
    // 12 bytes of length and loop fields, 6 single bytes and a 22-byte name make 40.
    Put32Le(inst, 40);  // sample header size
    inst += std::string(96 + 48 + 48, '\0');
    inst += std::string(2 + 3 + 3 + 2 + 4, '\0');
    Put16Le(inst, 0);  // fade-out
    inst += std::string(22, '\0');
    // The instrument size includes its own 4-byte field.
    Put32Le(x, static_cast<uint32_t>(inst.size() + 4));
    x += inst;

    const std::string wave = SineWave8(32);
    Put32Le(x, static_cast<uint32_t>(wave.size()));
    Put32Le(x, 0);
    // The loop covers the whole wave, starting at 0.
    Put32Le(x, static_cast<uint32_t>(wave.size()));
    x += '\x40';  // volume
    x += '\0';    // finetune
    x += '\x01';  // forward loop, 8-bit
    x += '\x80';  // panning
    x += '\0';    // relative note
    x += '\0';
    PutText(x, "sine", 22);
    // Sample data is stored as differences.
    int8_t last = 0;
    // Each byte stores the difference from the previous sample, wrapping in int8, so the samples
    // 0, 19, 38 are stored as 0, 19, 19.
    for (char c : wave) {
        x += static_cast<char>(static_cast<int8_t>(c - last));
        last = static_cast<int8_t>(c);
    }
    return x;
}

}  // namespace brevimo::test
