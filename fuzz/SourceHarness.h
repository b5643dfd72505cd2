// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The body shared by the fuzz harnesses of the readers: the input is a whole file, written to
// an in-memory file, opened by path and read to the end while the Read contract is checked.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "sources/AudioSource.h"

namespace brevimo::fuzz {

template <class Reader>
void OpenAndReadAll(const uint8_t* data, size_t size) {
    // The readers open paths; an in-memory file keeps the disk out of the loop.
    int fd = memfd_create("input", MFD_CLOEXEC);
    if (fd < 0) return;
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    if (written == size) {
        Reader reader;
        if (reader.Open("/proc/self/fd/" + std::to_string(fd), 0)) {
            alignas(int16_t) uint8_t left[2304];
            alignas(int16_t) uint8_t right[2304 + 1];
            const bool stereo = reader.GetOutputChannels() == 2;
            const int bits = reader.GetBitsPerSample();
            if (bits != 8 && bits != 16) __builtin_trap();
            for (;;) {
                std::memset(right, 0x5A, sizeof right);
                // Right is offered even to a mono source, which must leave it alone.
                PcmBlock block = WrapPlanes(reader.BlockFormat(), 0, left, right);
                block.planes[1] = right;
                int frames = reader.Read(block);
                if (frames <= 0) break;
                // A chunk at most, progress within the length, and a mono source leaves right
                // alone.
                if (frames > CAudioSource::kChunkFrames) __builtin_trap();
                if (reader.GetPosition() > reader.GetLength()) __builtin_trap();
                if (!stereo)
                    for (uint8_t b : right)
                        if (b != 0x5A) __builtin_trap();
            }
            reader.Close();
            reader.Close();
        }
    }
    close(fd);
}

}  // namespace brevimo::fuzz
