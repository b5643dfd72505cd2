// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis through libvorbisfile, which honours the granule positions at both ends of each
// stream: a trimmed start and a short last page decode to exactly the length the file states.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <fcntl.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/bass/Bass.h"
#include "platform/bass/Decoder.h"

namespace brevimo::bass::detail {

namespace {

// The file through its descriptor; vorbisfile reads in large blocks of its own.
size_t FdRead(void* out, size_t size, size_t count, void* source) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(source));
    if (size == 0) return 0;
    for (;;) {
        const ssize_t r = ::read(fd, out, size * count);
        if (r >= 0) return static_cast<size_t>(r) / size;
        if (errno != EINTR) return 0;  // errno tells vorbisfile it was an error
    }
}

int FdSeek(void* source, ogg_int64_t offset, int whence) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(source));
    return ::lseek(fd, static_cast<off_t>(offset), whence) < 0 ? -1 : 0;
}

int FdClose(void* source) {
    return ::close(static_cast<int>(reinterpret_cast<intptr_t>(source)));
}

long FdTell(void* source) {
    return static_cast<long>(
        ::lseek(static_cast<int>(reinterpret_cast<intptr_t>(source)), 0, SEEK_CUR));
}

// Up to eight channels come in Vorbis order (L C R ..., LFE last); delivered in the WAVE order
// the rest of the program expects (L R C LFE ...), as libavcodec lays them out. kToWave[n-1][i]
// is where Vorbis channel i goes; beyond eight the order is not defined and stays as it is.
constexpr int kToWave[8][8] = {
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 5, 3, 4},
    {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4},
};

void ToWaveOrder(int16_t* pcm, size_t frames, int channels) {
    if (channels < 3 || channels > 8) return;
    const int* to = kToWave[channels - 1];
    int16_t frame[8];
    const auto n = static_cast<size_t>(channels);
    for (size_t f = 0; f < frames; ++f, pcm += n) {
        for (size_t i = 0; i < n; ++i) frame[to[i]] = pcm[i];
        std::memcpy(pcm, frame, n * sizeof(int16_t));
    }
}

class VorbisDecoder : public Decoder {
public:
    ~VorbisDecoder() override {
        if (m_open) ov_clear(&m_file);
    }

    bool Open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const ov_callbacks callbacks = {&FdRead, &FdSeek, &FdClose, &FdTell};
        // On failure vorbisfile leaves the descriptor to the caller.
        if (ov_open_callbacks(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), &m_file, nullptr,
                              0, callbacks) != 0) {
            ::close(fd);
            return false;
        }
        m_open = true;
        // Opening a chained file leaves its first stream positioned so that, when all its audio
        // lies on one page, that page is dropped unplayed; a seek to the start decodes it.
        if (ov_streams(&m_file) > 1 && ov_pcm_seek(&m_file, 0) != 0) return false;
        const vorbis_info* info = ov_info(&m_file, 0);
        if (!info || info->rate <= 0 || info->rate > INT_MAX || info->channels <= 0) return false;
        m_format.rate = static_cast<int>(info->rate);
        m_format.channels = info->channels;
        m_format.bits = 16;
        m_format.dataStart = 0;
        m_format.type = BASS_CTYPE_STREAM_VORBIS;
        // The links that decode as one stream: those of the first link's rate and channels.
        ogg_int64_t frames = 0;
        for (int link = 0; link < ov_streams(&m_file) && Fits(link); ++link) {
            const ogg_int64_t n = ov_pcm_total(&m_file, link);
            if (n < 0) {
                frames = 0;  // not seekable: not known
                break;
            }
            frames += n;
        }
        m_format.lengthBytes =
            static_cast<uint64_t>(frames) * static_cast<uint64_t>(m_format.FrameBytes());
        return true;
    }

    long Read(uint8_t* out, size_t bytes) override {
        const auto frameBytes = static_cast<size_t>(m_format.FrameBytes());
        bytes -= bytes % frameBytes;
        size_t filled = 0;
        bool failed = false;
        while (filled < bytes && !m_ended) {
            const int want = static_cast<int>(std::min<size_t>(bytes - filled, 1 << 20));
            int link = 0;
            auto* at = reinterpret_cast<char*>(out + filled);
            const long r = ov_read(&m_file, at, want, 0, 2, 1, &link);
            if (r == 0) {
                m_ended = true;
            } else if (r < 0) {
                // A hole or a damaged page is skipped, as players do; reading goes on while the
                // file moves forward.
                const ogg_int64_t where = ov_raw_tell(&m_file);
                if ((r != OV_HOLE && r != OV_EBADLINK) || where <= m_lastErrorAt)
                    m_ended = failed = true;
                m_lastErrorAt = where;
            } else if (link != m_link && !Fits(link)) {
                // A later link of another rate or channel count ends the stream.
                m_ended = true;
            } else {
                m_link = link;
                const size_t got = static_cast<size_t>(r) - static_cast<size_t>(r) % frameBytes;
                ToWaveOrder(reinterpret_cast<int16_t*>(at), got / frameBytes, m_format.channels);
                filled += got;
            }
        }
        if (filled == 0 && failed) return -1;
        return static_cast<long>(filled);
    }

private:
    bool Fits(int link) {
        const vorbis_info* info = ov_info(&m_file, link);
        return info && info->rate == m_format.rate && info->channels == m_format.channels;
    }

    OggVorbis_File m_file{};
    bool m_open = false;
    bool m_ended = false;
    int m_link = 0;
    ogg_int64_t m_lastErrorAt = -1;
};

}  // namespace

std::unique_ptr<Decoder> OpenVorbisDecoder(const std::string& path) {
    auto decoder = std::make_unique<VorbisDecoder>();
    if (!decoder->Open(path)) return nullptr;
    return decoder;
}

}  // namespace brevimo::bass::detail
