// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The AAC encoder as the writers use it: open for a rate and channel count, read and change a
// configuration record, encode 16-bit interleaved samples one frame per call, drain with 0
// samples, and hand out the AudioSpecificConfig for a container. Underneath is libavcodec's
// native AAC encoder; ADTS headers are written here, because that encoder only makes raw frames.
//
// How the record maps onto the encoder:
// - mpegVersion: MPEG4 or MPEG2 sets the ID bit of every ADTS header. MPEG2 also selects the
//   encoder's MPEG-2 low-complexity profile, which leaves out perceptual noise substitution
//   (a tool MPEG-2 decoders do not have).
// - aacObjectType: MAIN, LOW or LTP; anything else is refused by faacEncSetConfiguration.
// - allowMidside: 0 switches mid/side coding off; non-zero lets the encoder choose it per band.
// - useTns: temporal noise shaping on or off.
// - bitRate (bit/s per channel): non-zero asks for that average rate times the channels.
// - quantqual (used while bitRate is 0): variable bit rate through the encoder's global quality,
//   global_quality = quantqual x FF_QP2LAMBDA / 100, so the default 100 is the encoder's own
//   quality scale 1.0. Measured on 44.1 kHz stereo music-like material (tones, pink noise and a
//   sweep) that lands at about 128 kbit/s; see bench/wav_to_aac.sh and the encoder tests.
//   Accepted range 10..500.
// - bandWidth: 0 leaves the encoder's own low-pass; otherwise the cut-off in Hz.
// - outputFormat: RAW_STREAM gives bare frames, ADTS_STREAM a 7-byte header before each.
// - inputFormat: only FAAC_INPUT_16BIT.
// - shortctl: SHORTCTL_NORMAL is what the encoder does. The encoder's psychoacoustic model
//   picks every frame's window sequence itself and has no switch to forbid short or long
//   blocks, so SHORTCTL_NOSHORT and SHORTCTL_NOLONG are accepted and kept in the record but do
//   not change the output.
#pragma once

#include <cstdint>

namespace brevimo::faac {

enum : unsigned int { MPEG4 = 0, MPEG2 = 1 };
enum : unsigned int { MAIN = 1, LOW = 2, SSR = 3, LTP = 4 };
enum : unsigned int { RAW_STREAM = 0, ADTS_STREAM = 1 };
enum : unsigned int { FAAC_INPUT_16BIT = 1 };
enum : int { SHORTCTL_NORMAL = 0, SHORTCTL_NOSHORT = 1, SHORTCTL_NOLONG = 2 };

struct faacEncConfiguration {
    unsigned int mpegVersion = MPEG4;
    unsigned int aacObjectType = LOW;
    unsigned int allowMidside = 1;
    unsigned int useTns = 0;
    unsigned long bitRate = 0;  // per channel; 0 = variable by quantqual
    unsigned int bandWidth = 0;
    unsigned long quantqual = 100;
    unsigned int outputFormat = ADTS_STREAM;
    unsigned int inputFormat = FAAC_INPUT_16BIT;
    int shortctl = SHORTCTL_NORMAL;
};

struct faacEncStruct;
using faacEncHandle = faacEncStruct*;

// Samples per encode call (1024 x channels) and the largest output of one call. Null when the
// encoder takes neither the rate nor the channel count.
faacEncHandle faacEncOpen(unsigned long sampleRate, unsigned int numChannels,
                          unsigned long* inputSamples, unsigned long* maxOutputBytes);
// The record the encoder will use; changes take effect through faacEncSetConfiguration.
faacEncConfiguration* faacEncGetCurrentConfiguration(faacEncHandle handle);
// Checks the record and sets the encoder up with it; 0 when it is refused.
int faacEncSetConfiguration(faacEncHandle handle, const faacEncConfiguration* config);
// samplesInput interleaved samples (at most inputSamples; fewer only for the last call, 0 to
// drain). Returns the bytes of one frame written to outputBuffer, 0 when none is ready, -1 on
// an error (also when the frame does not fit bufferSize).
int faacEncEncode(faacEncHandle handle, const int16_t* inputBuffer, unsigned int samplesInput,
                  unsigned char* outputBuffer, unsigned int bufferSize);
// The stream's AudioSpecificConfig in a buffer the handle owns; 0 when there is none yet.
int faacEncGetDecoderSpecificInfo(faacEncHandle handle, unsigned char** buffer,
                                  unsigned long* size);
int faacEncClose(faacEncHandle handle);

// Index of a rate in the ADTS sampling-frequency table; -1 for a rate without one.
int AdtsRateIndex(unsigned long sampleRate);

}  // namespace brevimo::faac
