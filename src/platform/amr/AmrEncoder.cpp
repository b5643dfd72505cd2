// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/amr/AmrEncoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern "C" {
#include <opencore-amrnb/interf_enc.h>
#include <vo-amrwbenc/enc_if.h>
}

namespace brevimo::amr {

namespace {

// The storage format's header, which Init writes before any frame; the narrow and wide bands each
// get their own.
constexpr char kNbMagic[] = "#!AMR\n";
constexpr char kWbMagic[] = "#!AMR-WB\n";
// Largest frames with their header byte: 32 bytes at 12.2 kbit/s, 61 at 23.85 kbit/s.
constexpr int kMaxFrameBytes = 64;

}  // namespace

// One open output file and one encoder state. `failed` is sticky: after one bad frame, Encode
// refuses every later call and Quit reports failure.
struct AmrEncoder {
    bool wide = false;
    int dtx = 0;
    int mode = 0;
    void* state = nullptr;
    std::FILE* file = nullptr;
    bool failed = false;
    // Scratch copy of one narrow-band frame; the wide-band path never uses it.
    int16_t speech[kNbFrameSamples] = {};
};

namespace {

// Clearing `state` makes a second call harmless.
void FreeState(AmrEncoder* e) {
    if (!e->state) return;
    if (e->wide)
        E_IF_exit(e->state);
    else
        Encoder_Interface_exit(e->state);
    e->state = nullptr;
}

// The mode must lie within the band's mode count. Narrow-band takes DTX once, at init; wide-band
// takes it with every frame.
AmrEncoder* Init(const char* path, int dtx, int mode, bool wide) {
    if (!path || mode < 0 || mode >= (wide ? kWbModes : kNbModes)) return nullptr;
    auto* e = new AmrEncoder;
    e->wide = wide;
    e->dtx = dtx ? 1 : 0;
    e->mode = mode;
    e->state = wide ? E_IF_init() : Encoder_Interface_init(e->dtx);
    if (!e->state) {
        delete e;
        return nullptr;
    }
    e->file = std::fopen(path, "wbe");
    const char* magic = wide ? kWbMagic : kNbMagic;
    const size_t magicBytes = std::strlen(magic);
    // A failed open or a short header write undoes everything, so the caller gets either a ready
    // encoder or nothing.
    if (!e->file || std::fwrite(magic, 1, magicBytes, e->file) != magicBytes) {
        if (e->file) {
            // Only a regular file this call created or truncated is taken away again.
            struct stat st {};
            // A device or pipe named by `path` is closed but never unlinked.
            const bool regular = ::fstat(::fileno(e->file), &st) == 0 && S_ISREG(st.st_mode);
            std::fclose(e->file);
            if (regular) ::unlink(path);
        }
        FreeState(e);
        delete e;
        return nullptr;
    }
    return e;
}

// Returns the bytes of the frame written, or -1. `samples` must hold one whole frame of the band.
int Encode(AmrEncoder* e, const int16_t* samples) {
    if (!e || !e->file || !samples || e->failed) return -1;
    unsigned char frame[kMaxFrameBytes];
    int bytes = 0;
    if (e->wide) {
        bytes = E_IF_encode(e->state, e->mode, samples, frame, e->dtx);
    } else {
        // The narrow-band encoder filters its input in place; the caller's samples stay as
        // they are.
        std::memcpy(e->speech, samples, sizeof e->speech);
        bytes = Encoder_Interface_Encode(e->state, static_cast<enum Mode>(e->mode), e->speech,
                                         frame, 0);
    }
    // A byte count outside 1..kMaxFrameBytes is counted as a failure, like a short write.
    if (bytes <= 0 || bytes > kMaxFrameBytes ||
        std::fwrite(frame, 1, static_cast<size_t>(bytes), e->file) != static_cast<size_t>(bytes)) {
        e->failed = true;
        return -1;
    }
    return bytes;
}

// Flush and close run even after an earlier failure, and all their results are combined. `e` is
// deleted, so the pointer is dead afterwards.
bool Quit(AmrEncoder* e) {
    if (!e) return true;
    bool ok = !e->failed;
    if (e->file) {
        ok = std::fflush(e->file) == 0 && ok;
        ok = std::fclose(e->file) == 0 && ok;
        e->file = nullptr;
    }
    FreeState(e);
    delete e;
    return ok;
}

}  // namespace

AmrEncoder* amrnbenc_init(const char* path, int dtx, int mode) {
    return Init(path, dtx, mode, false);
}

AmrEncoder* amrwbenc_init(const char* path, int dtx, int mode) {
    return Init(path, dtx, mode, true);
}

// A band mismatch returns -1 but leaves `failed` unset.
int amrnbenc_encode(AmrEncoder* encoder, const int16_t* samples) {
    return encoder && !encoder->wide ? Encode(encoder, samples) : -1;
}

int amrwbenc_encode(AmrEncoder* encoder, const int16_t* samples) {
    return encoder && encoder->wide ? Encode(encoder, samples) : -1;
}

bool amrnbenc_quit(AmrEncoder* encoder) {
    return Quit(encoder);
}

bool amrwbenc_quit(AmrEncoder* encoder) {
    return Quit(encoder);
}

}  // namespace brevimo::amr
