// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
/* The floor for WAV to AMR: the least work any such converter does. Reads a 16-bit PCM WAV
 * (one or two channels), mixes stereo to mono as (L + R) / 2, resamples with libswresample's
 * default filter and encodes with the same speech encoders into an AMR storage file.
 * Usage: amr-floor nb|wb|pcm8|pcm16 MODE IN.wav OUT
 *   nb: AMR-NB at 8000 Hz, wb: AMR-WB at 16000 Hz; MODE is the mode index.
 *   pcm8, pcm16: mixing and resampling to 8000 or 16000 Hz only (MODE is ignored), the PCM
 *   written raw. */
#include <libswresample/swresample.h>
#include <opencore-amrnb/interf_enc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vo-amrwbenc/enc_if.h>

#define CHUNK 4096

static uint32_t le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Leaves in at the first byte of the data chunk; returns its size, or 0 with *channels 0. */
static uint32_t open_wav(FILE* in, int* channels, int* rate) {
    unsigned char h[12], c[8], fmt[16];
    *channels = 0;
    if (fread(h, 1, 12, in) != 12 || memcmp(h, "RIFF", 4) || memcmp(h + 8, "WAVE", 4)) return 0;
    while (fread(c, 1, 8, in) == 8) {
        uint32_t size = le32(c + 4);
        if (!memcmp(c, "fmt ", 4) && size >= 16) {
            if (fread(fmt, 1, 16, in) != 16) return 0;
            *channels = fmt[2] | fmt[3] << 8;
            *rate = (int)le32(fmt + 4);
            if ((fmt[14] | fmt[15] << 8) != 16) return 0;
            size -= 16;
        } else if (!memcmp(c, "data", 4)) {
            return size;
        }
        if (fseek(in, (long)(size + (size & 1)), SEEK_CUR)) return 0;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: amr-floor nb|wb|pcm8|pcm16 MODE IN.wav OUT\n");
        return 2;
    }
    const int wide = !strcmp(argv[1], "wb") || !strcmp(argv[1], "pcm16");
    const int none = !strncmp(argv[1], "pcm", 3);
    const int mode = atoi(argv[2]);
    const int out_rate = wide ? 16000 : 8000, frame = wide ? 320 : 160;
    FILE* in = fopen(argv[3], "rb");
    FILE* out = fopen(argv[4], "wb");
    if (!in || !out) return 1;
    int channels = 0, rate = 0;
    uint32_t left = open_wav(in, &channels, &rate);
    if (channels < 1 || channels > 2) return 1;

    SwrContext* swr = NULL;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, out_rate, &mono, AV_SAMPLE_FMT_S16,
                            rate, 0, NULL) < 0 || swr_init(swr) < 0)
        return 1;
    void* nb = NULL;
    void* wb = NULL;
    if (!none) {
        if (wide)
            wb = E_IF_init();
        else
            nb = Encoder_Interface_init(0);
        fputs(wide ? "#!AMR-WB\n" : "#!AMR\n", out);
    }

    static int16_t pcm[CHUNK * 2], mixed[CHUNK], resampled[CHUNK + 2048];
    static int16_t pending[CHUNK + 2048 + 320];
    int held = 0, flushing = 0;
    unsigned char bits[64];
    for (;;) {
        int got = 0;
        if (!flushing) {
            size_t want = CHUNK * (size_t)channels * 2;
            if (want > left) want = left;
            got = (int)(fread(pcm, 1, want, in) / (2 * (size_t)channels));
            left -= (uint32_t)got * 2 * (uint32_t)channels;
            for (int i = 0; i < got; ++i)
                mixed[i] = channels == 2 ? (int16_t)((pcm[2 * i] + pcm[2 * i + 1]) >> 1) : pcm[i];
            if (got == 0) flushing = 1;
        }
        uint8_t* dst = (uint8_t*)resampled;
        const uint8_t* src = (const uint8_t*)mixed;
        int n = swr_convert(swr, &dst, CHUNK + 2048, flushing ? NULL : &src, got);
        if (n < 0) return 1;
        const int last = flushing && n == 0;
        if (none) {
            fwrite(resampled, 2, (size_t)n, out);
        } else {
            memcpy(pending + held, resampled, (size_t)n * 2);
            held += n;
            if (last && held % frame) {
                memset(pending + held, 0, (size_t)(frame - held % frame) * 2);
                held += frame - held % frame;
            }
            int at = 0;
            for (; held - at >= frame; at += frame) {
                int bytes = wide ? E_IF_encode(wb, mode, pending + at, bits, 0)
                                 : Encoder_Interface_Encode(nb, (enum Mode)mode, pending + at, bits, 0);
                fwrite(bits, 1, (size_t)bytes, out);
            }
            memmove(pending, pending + at, (size_t)(held - at) * 2);
            held -= at;
        }
        if (last) break;
    }
    if (nb) Encoder_Interface_exit(nb);
    if (wb) E_IF_exit(wb);
    swr_free(&swr);
    fclose(in);
    return fclose(out) ? 1 : 0;
}
