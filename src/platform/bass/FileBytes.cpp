// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bass/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brevimo::bass::detail {

namespace {

// Owns a read-only descriptor and closes it once on destruction; a failed open leaves -1, which
// callers test through get().
class Fd {
public:
    explicit Fd(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads with pread until count bytes arrive, retrying on EINTR; at end of file out is shrunk to
// what arrived and the result is still true, e.g. offset 90 and count 32 in a 100-byte file yield
// 10 bytes.
bool ReadAt(int fd, uint64_t offset, size_t count, std::vector<uint8_t>& out) {
    out.resize(count);
    size_t got = 0;
    while (got < count) {
        const ssize_t r =
            ::pread(fd, out.data() + got, count - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    out.resize(got);
    return true;
}

}  // namespace

std::optional<uint64_t> RegularFileSize(const std::string& path) {
    struct stat st {};
    // Directories, devices and other non-regular files give no size.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool ReadFileRange(const std::string& path, uint64_t offset, size_t count,
                   std::vector<uint8_t>& out) {
    Fd fd(path);
    return fd.get() >= 0 && ReadAt(fd.get(), offset, count, out);
}

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out) {
    Fd fd(path);
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto size = static_cast<uint64_t>(st.st_size);
    // The size limit is checked against fstat before any byte is read, so an oversized file costs
    // no read.
    if (size > maxBytes) return false;
    // A file that shrank after fstat returns fewer bytes than size and so fails.
    return ReadAt(fd.get(), 0, static_cast<size_t>(size), out) && out.size() == size;
}

}  // namespace brevimo::bass::detail
