// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MPEG audio layers I-III through libmpg123, gapless, always as 16-bit output.
#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bass/Bass.h"
#include "platform/bass/Decoder.h"

namespace brevimo::bass::detail {

namespace {

// The file as mpg123 sees it: from the first frame on, so that whatever comes before (an
// ID3v2 block, even one whose size is wrong) is already behind it.
struct FileView {
    int fd = -1;
    off_t base = 0;
};

mpg123_ssize_t ViewRead(void* handle, void* buffer, size_t bytes) {
    auto* v = static_cast<FileView*>(handle);
    for (;;) {
        const ssize_t r = ::read(v->fd, buffer, bytes);
        if (r >= 0 || errno != EINTR) return r;
    }
}

off_t ViewSeek(void* handle, off_t offset, int whence) {
    auto* v = static_cast<FileView*>(handle);
    if (whence == SEEK_SET) offset += v->base;
    const off_t r = ::lseek(v->fd, offset, whence);
    return r < v->base ? -1 : r - v->base;
}

void ViewClose(void* handle) {
    auto* v = static_cast<FileView*>(handle);
    if (v->fd >= 0) ::close(v->fd);
    delete v;
}

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

class MpegDecoder : public Decoder {
public:
    bool Open(const std::string& path, int64_t dataStart, int layer) {
        int err = MPG123_OK;
        m_handle.reset(mpg123_new(nullptr, &err));
        if (!m_handle) return false;
        mpg123_handle* h = m_handle.get();
        mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0.0);
        // Every rate and channel count, one encoding: what the channel promises.
        mpg123_format_none(h);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        auto* view = new FileView;
        view->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        view->base = static_cast<off_t>(dataStart);
        if (view->fd < 0 || ::lseek(view->fd, view->base, SEEK_SET) != view->base) {
            ViewClose(view);
            return false;
        }
        if (mpg123_replace_reader_handle(h, &ViewRead, &ViewSeek, &ViewClose) != MPG123_OK) {
            ViewClose(view);
            return false;
        }
        // From here on mpg123 closes the view, also when opening fails.
        if (mpg123_open_handle(h, view) != MPG123_OK) return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
            channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16)
            return false;
        m_format.rate = static_cast<int>(rate);
        m_format.channels = channels;
        m_format.bits = 16;
        m_format.dataStart = dataStart;
        m_format.type = layer == 1   ? BASS_CTYPE_STREAM_MP1
                        : layer == 2 ? BASS_CTYPE_STREAM_MP2
                                     : BASS_CTYPE_STREAM_MP3;
        // Without a scan: the info frame's count, or an estimate from the file size.
        const off_t samples = mpg123_length(h);
        if (samples > 0)
            m_format.lengthBytes = static_cast<uint64_t>(samples) * m_format.FrameBytes();
        return true;
    }

    long Read(uint8_t* out, size_t bytes) override {
        size_t filled = 0;
        while (filled < bytes && !m_ended) {
            size_t done = 0;
            const int r = mpg123_read(m_handle.get(), out + filled, bytes - filled, &done);
            filled += done;
            if (r == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(m_handle.get(), &rate, &channels, &encoding);
                // The channel's format is fixed at creation; a stream that changes it ends.
                if (rate != m_format.rate || channels != m_format.channels) m_ended = true;
            } else if (r == MPG123_DONE) {
                m_ended = true;
            } else if (r != MPG123_OK) {
                m_ended = true;
                if (filled == 0) return -1;
            }
        }
        filled -= filled % static_cast<size_t>(m_format.FrameBytes());
        return static_cast<long>(filled);
    }

private:
    std::unique_ptr<mpg123_handle, HandleDeleter> m_handle;
    bool m_ended = false;
};

}  // namespace

std::unique_ptr<Decoder> OpenMpegDecoder(const std::string& path, int64_t dataStart, int layer) {
    auto decoder = std::make_unique<MpegDecoder>();
    if (!decoder->Open(path, dataStart, layer)) return nullptr;
    return decoder;
}

}  // namespace brevimo::bass::detail
