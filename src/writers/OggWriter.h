// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis output: libvorbisenc at a nominal bit rate with rate management off, Vorbis
// comments from the Tag record, pages written by libogg. Also the choice of rate, channels and
// nominal bit rate from the OGG settings and the open source, and the stream serial numbers.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/TagRecord.h"
#include "settings/Settings.h"

namespace brevimo {

class COggWriter {
public:
    COggWriter();
    COggWriter(const COggWriter&) = delete;
    COggWriter& operator=(const COggWriter&) = delete;
    virtual ~COggWriter();

    // Releases what is open and creates the file.
    bool Open(const std::string& path);
    // Nominal bit rate in bit/s, no minimum or maximum, management off. False when the encoder
    // refuses the combination.
    bool SetEncoding(int sampleRate, int channels, int bitsPerSecond);
    // Vorbis comments from the record; empty fields and texts that are not UTF-8 are skipped,
    // TRACKNUMBER only when the track text's leading number is above 0.
    void SetTags(const TagRecord& tags);
    // Starts the stream with the three header packets on pages of their own, so the audio
    // starts on a fresh page. False when the pages could not be written.
    bool WriteHeaders(int serial);
    // count frames of 16-bit samples (right is read only for two channels); count < 1 ends the
    // stream with its end-of-stream page. False once a page could not be written.
    bool Write(const int16_t* left, const int16_t* right, int count);
    // Closes the file and releases the encoder; false when any page was lost or the close
    // failed. Nothing is flushed here: the stream is ended by Write with count 0. Safe twice.
    bool Close();

private:
    struct State;
    bool WritePage(const void* header, long headerBytes, const void* body, long bodyBytes);

    std::unique_ptr<State> m_state;
    std::FILE* m_file = nullptr;
    int m_sampleRate = 0;
    int m_channels = 0;
    bool m_configured = false;
    bool m_started = false;
    bool m_ended = false;
    bool m_failed = false;
};

// Which stream the comments are for: Opus states gains its own way, FLAC keeps pictures in
// blocks of their own.
enum class CommentStream { kVorbis, kOpus, kFlac };

// The Vorbis comments of a Tag record in the order Ogg output writes them (FLAC and Opus output
// write the same): empty fields and texts that are not UTF-8 are left out, TRACKNUMBER only
// when the track text's leading number is above 0. DATE is the record's full date (extra DATE)
// when that is the year's more precise form. The further fields follow under their own names,
// then (not for FLAC) each picture as METADATA_BLOCK_PICTURE. Opus gets no REPLAYGAIN_* field:
// the track and album gains become R128_TRACK_GAIN and R128_ALBUM_GAIN.
std::vector<std::pair<std::string, std::string>> VorbisComments(
    const TagRecord& tags, CommentStream stream = CommentStream::kVorbis);

// A ReplayGain text ("-6.50 dB") as an Opus R128 gain: Q7.8 decibels towards -23 LUFS where
// ReplayGain aims at -18 LUFS. Empty when the text holds no number.
std::string R128GainFromReplayGain(const std::string& replayGain);

// Nominal bit rates a request snaps to, kbit/s.
inline constexpr std::array<int, 20> kOggBitrates = {
    8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320, 400, 480};

// The nearest list entry; ties and exact matches go to the lower one, 480 and above give 480,
// below 8 gives 8.
int SnapOggBitrate(int kbps);

// The nominal bit rates (kbit/s) allowed at a listed sample rate; false for other rates. Any
// channel count other than 2 counts as mono.
bool OggBitrateRange(int sampleRate, int channels, int& minKbps, int& maxKbps);

// True when libvorbisenc sets up an encoder for this rate, channel count and nominal bit rate
// with management off.
bool OggEncoderAccepts(int sampleRate, int channels, int kbps);

struct OggEncoding {
    int sampleRate = 0;
    int channels = 0;
    int kbps = 0;
};

// The facts of the open source the choice depends on.
struct OggSourceFacts {
    int typeCode = 0;
    int sampleRate = 0;
    int channels = 0;  // channels Read delivers
    int bitrate = 0;   // kbit/s, of MP3 and Ogg input
};

// Rate, channels and nominal bit rate for SetEncoding. The encoder takes a nominal bit rate
// only between 8000 and 50000 Hz: a rate outside that becomes 8000 or 48000 Hz, and at a rate
// the range table does not list, the bit rate is the list entry nearest the request that the
// encoder accepts there.
OggEncoding SelectOggEncoding(const OggOptions& options, const OggSourceFacts& source);

// Serial number of the stream of the file at a 1-based batch position: the position-th value of
// the C library's rand() from its default seed, computed afresh so that files converted side by
// side get the same numbers as in a sequential run.
int OggSerialForPosition(int batchPosition);

}  // namespace brevimo
