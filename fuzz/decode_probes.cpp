// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz harness of the decode layer's byte parsers: the input is the head of a file, looked at
// the way stream creation does (ID3v2 block, MPEG frame chain, foreign signatures), for the
// format its signature names, as a MIDI file (RMID wrapper, tracks and tempo map), and by each
// plug-in's signature check.
#include <cmath>
#include <cstdint>
#include <span>

#include "platform/bass/FileSignature.h"
#include "platform/bass/MidiFile.h"
#include "platform/bass/MpegProbe.h"
#include "platform/bass/addons/Signatures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace d = brevimo::bass::detail;
    const std::span<const uint8_t> bytes(data, size);
    const uint64_t id3 = d::Id3v2BlockSize(bytes);
    const auto body = id3 < size ? bytes.subspan(static_cast<size_t>(id3)) : bytes;
    d::HasForeignSignature(body);
    if (auto start = d::FindMpegStart(body, body.size(), id3 > 0)) {
        // A start is always a whole, valid header inside the data.
        if (*start + 4 > body.size() || !d::ParseMpegHeader(&body[*start])) __builtin_trap();
    }
    if (auto smf = d::StandardMidiBytes(bytes)) {
        if (smf->data() < data || smf->data() + smf->size() > data + size) __builtin_trap();
        if (auto seconds = d::MidiPlayingSeconds(*smf))
            if (!(*seconds >= 0) || std::isinf(*seconds)) __builtin_trap();
    }
    namespace a = brevimo::addon;
    const a::Head head(data, data + size);
    d::SignatureOf(head, id3 > 0 && id3 < size ? a::Head(body.begin(), body.end()) : a::Head(),
                   size);
    for (bool (*claim)(const a::Head&) :
         {a::IsAdts, a::IsAc3, a::IsMp4, a::IsAsf, a::IsAdx, a::IsApe, a::IsMpc7, a::IsMpc8,
          a::IsTta, a::IsNativeFlac, a::IsOggFlac, a::IsWavPack})
        claim(head);
    a::IsOggWith(head, "Speex   ");
    return 0;
}
