// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The decode layer: the calls the engine makes to decode files, under the names it uses. Only
// decode-only channels exist here (nothing is ever played): a channel turns one file into
// frame-interleaved 8- or 16-bit PCM (or the file's own width when asked), its length and position
// counted in bytes of that PCM.
//
// Built in: MPEG audio, Ogg Vorbis, WAV/AIFF integer and float PCM, the MOD family and MIDI.
// Further formats come from plug-ins (PluginApi.h) loaded with BASS_PluginLoad.
//
// Every call may be made from any thread; one channel is used by one thread at a time.
#pragma once

#include <cstdint>

#include "base/TagRecord.h"

namespace brevimo::bass {

using BOOL = int;
using DWORD = uint32_t;
using QWORD = uint64_t;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HCHANNEL = DWORD;
using HPLUGIN = DWORD;
using HSOUNDFONT = DWORD;

inline constexpr DWORD BASSVERSION = 0x204;  // the major and minor version in the upper 16 bits

// Error codes, as BASS_ErrorGetCode reports them for the calling thread.
enum : int {
    BASS_OK = 0,
    BASS_ERROR_MEM = 1,
    BASS_ERROR_FILEOPEN = 2,
    BASS_ERROR_HANDLE = 5,
    BASS_ERROR_FORMAT = 6,
    BASS_ERROR_INIT = 8,
    BASS_ERROR_ALREADY = 14,
    BASS_ERROR_ILLPARAM = 20,
    BASS_ERROR_DEVICE = 23,
    BASS_ERROR_NOTAVAIL = 37,
    BASS_ERROR_DECODE = 38,
    BASS_ERROR_FILEFORM = 41,
    BASS_ERROR_ENDED = 45,
    BASS_ERROR_UNKNOWN = -1,
};

inline constexpr DWORD BASS_CONFIG_UPDATEPERIOD = 1;

// Channel flags. BASS_SAMPLE_8BITS in the information record marks 8-bit unsigned delivery,
// BASS_SAMPLE_FLOAT 32-bit float.
inline constexpr DWORD BASS_SAMPLE_8BITS = 1;
inline constexpr DWORD BASS_SAMPLE_FLOAT = 0x100;
inline constexpr DWORD BASS_MUSIC_RAMP = 0x200;
inline constexpr DWORD BASS_MUSIC_PRESCAN = 0x20000;
inline constexpr DWORD BASS_STREAM_DECODE = 0x200000;
inline constexpr DWORD BASS_MUSIC_DECODE = BASS_STREAM_DECODE;
// This layer's own: a stream delivers the file's own width where its decoder knows it (WAV,
// AIFF and the lossless plug-ins): 8-bit unsigned, 16-bit, 24- and 32-bit integer in 4 bytes
// (BASS_CHANNELINFO::bits says which), 32-bit float. Others deliver 8 or 16 bits as ever.
inline constexpr DWORD BASS_STREAM_NATIVE = 0x80000000;

inline constexpr DWORD BASS_POS_BYTE = 0;

inline constexpr DWORD BASS_FILEPOS_CURRENT = 0;
inline constexpr DWORD BASS_FILEPOS_END = 2;
inline constexpr DWORD BASS_FILEPOS_START = 3;

inline constexpr DWORD BASS_TAG_ID3 = 0;    // the 128-byte ID3v1 block
inline constexpr DWORD BASS_TAG_ID3V2 = 1;  // the whole ID3v2 block, header included

// Channel types reported in BASS_CHANNELINFO::ctype.
inline constexpr DWORD BASS_CTYPE_STREAM = 0x10000;
inline constexpr DWORD BASS_CTYPE_STREAM_VORBIS = 0x10002;
inline constexpr DWORD BASS_CTYPE_STREAM_MP1 = 0x10003;
inline constexpr DWORD BASS_CTYPE_STREAM_MP2 = 0x10004;
inline constexpr DWORD BASS_CTYPE_STREAM_MP3 = 0x10005;
inline constexpr DWORD BASS_CTYPE_STREAM_WAV_PCM = 0x50001;
inline constexpr DWORD BASS_CTYPE_STREAM_WAV_FLOAT = 0x50003;
inline constexpr DWORD BASS_CTYPE_STREAM_AIFF = 0x10006;
inline constexpr DWORD BASS_CTYPE_STREAM_MIDI = 0x10d00;
inline constexpr DWORD BASS_CTYPE_STREAM_PLUGIN = 0x10f00;  // a plug-in's stream
inline constexpr DWORD BASS_CTYPE_MUSIC = 0x20000;

struct BASS_CHANNELINFO {
    DWORD freq;     // sample rate in Hz
    DWORD chans;    // channels, interleaved in this order
    DWORD flags;    // BASS_SAMPLE_8BITS: 8-bit unsigned samples, else 16-bit signed
    DWORD ctype;    // BASS_CTYPE_*
    DWORD origres;  // bits per sample of the file, 0 when it has none
    HPLUGIN plugin;
    DWORD sample;
    const char* filename;
    DWORD bits;      // this layer's own: bits of each delivered sample (8, 16, 24, 32)
    QWORD chanmask;  // this layer's own: WAVE speaker mask of the channels, 0 when none
};

struct BASS_MIDI_FONT {
    HSOUNDFONT font;
    int preset;  // -1: every preset of the font
    int bank;
};

DWORD BASS_GetVersion();
int BASS_ErrorGetCode();
BOOL BASS_SetConfig(DWORD option, DWORD value);
// device 0 is the only device: no sound output. freq is the rate MOD music and MIDI render at
// when their own call asks for 0.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
// Frees every channel and SoundFont; plug-ins stay loaded until BASS_PluginFree.
BOOL BASS_Free();

HPLUGIN BASS_PluginLoad(const char* file, DWORD flags);
BOOL BASS_PluginFree(HPLUGIN handle);  // 0 frees all

// File-based channels only (mem FALSE, offset 0, length 0 = the whole file); file is a UTF-8 path.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags,
                      DWORD freq);
HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   DWORD flags, DWORD freq);
BOOL BASS_StreamFree(HSTREAM handle);
BOOL BASS_MusicFree(HMUSIC handle);

// Bytes of decoded PCM; -1 on error or when the length is not known.
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
// Before the first read only: the next read starts at byte `pos` of the decoded stream (a whole
// frame). Fails (BASS_ERROR_NOTAVAIL, nothing changed) where the decoder cannot seek exactly.
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
// Offsets in the file: BASS_FILEPOS_START (start of the audio data), BASS_FILEPOS_END (the file
// size). -1 on error; music and MIDI channels have none.
QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode);
// Fills buffer with up to length bytes of whole frames; returns the bytes delivered, or
// (DWORD)-1 at the end of the stream or on error.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
// The raw tag block of the file, owned by the channel; null when the file has none.
const char* BASS_ChannelGetTags(DWORD handle, DWORD tags);

// SoundFonts for MIDI streams. Setting the fonts of stream 0 sets the default of every MIDI
// stream created afterwards.
HSOUNDFONT BASS_MIDI_FontInit(const void* file, DWORD flags);
BOOL BASS_MIDI_FontFree(HSOUNDFONT handle);
BOOL BASS_MIDI_StreamSetFonts(HSTREAM handle, const void* fonts, DWORD count);

// The channel file's text tags, UTF-8, the track as the file writes it ("3/12" stays so) in
// trackText and the number left at 0. FALSE, with tags left as they were, when the file carries
// no text tag (a MIDI file never does).
BOOL TAGS_Read(DWORD handle, TagRecord& tags);

}  // namespace brevimo::bass
