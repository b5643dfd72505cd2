// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
/* The decode layer's plug-in interface: a shared object exports BrevimoDecodePluginEntry, which
 * returns a table of plain C functions. A plug-in claims only the files of its own formats and
 * never lets an exception or a library's error escape through these functions. */
#ifndef BREVIMO_PLATFORM_BASS_PLUGINAPI_H
#define BREVIMO_PLATFORM_BASS_PLUGINAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BREVIMO_DECODE_PLUGIN_ABI 3
#define BREVIMO_DECODE_PLUGIN_ENTRY "BrevimoDecodePluginEntry"

typedef struct BrevimoPcmFormat {
    uint32_t rate;
    uint32_t channels;    /* interleaved in the order the format defines; 0 and 1 are L, R */
    uint32_t bits;        /* 8 (unsigned) or 16 (signed, little-endian); with
                             BREVIMO_DECODE_NATIVE also 24 or 32 (signed, sign-extended in
                             4 bytes) or 32 float */
    uint32_t sourceBits;  /* bits per sample of the file, 0 for a lossy format */
    uint64_t lengthBytes; /* decoded PCM bytes of the whole stream, 0 when not known */
    int64_t dataStart;    /* file offset of the first audio data, -1 when not known */
    uint32_t isFloat;     /* 32-bit IEEE float samples (native delivery only) */
    uint32_t reserved;
    uint64_t channelMask; /* WAVE speaker mask, 0 when the file names none */
} BrevimoPcmFormat;

/* open flags */
#define BREVIMO_DECODE_NATIVE 1u /* the file's own width instead of 8 or 16 bits */

typedef struct BrevimoDecodePlugin {
    uint32_t abi; /* BREVIMO_DECODE_PLUGIN_ABI */
    const char* name;
    /* Opens the file when it is one of the plug-in's formats and fills format; null otherwise.
     * Reads headers only. */
    void* (*open)(const char* path, uint32_t flags, BrevimoPcmFormat* format);
    /* Delivers up to bytes of whole frames; 0 at the end, -1 on a decoding error. */
    int64_t (*read)(void* decoder, void* buffer, uint32_t bytes);
    void (*close)(void* decoder);
    /* Before the first read: makes the next read start at PCM frame `frame` exactly. 1 when it
     * did; 0 when the decoder cannot, the next read then starting at the stream's start. */
    int (*seek)(void* decoder, uint64_t frame);
} BrevimoDecodePlugin;

typedef const BrevimoDecodePlugin* (*BrevimoDecodePluginEntryFn)(void);

#ifdef __cplusplus
}
#endif

#endif
