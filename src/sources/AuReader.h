// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sun/NeXT AU (.au, .snd) parser and sample decoders of our own, tried first for those
// extensions: both byte orders, linear PCM, float, G.711 and G.721/G.723 ADPCM, mono and
// stereo. Always delivers 16-bit PCM.
#pragma once

#include <memory>
#include <string>

#include "sources/AudioSource.h"

namespace brevimo {

class CAuReader : public CAudioSource {
public:
    CAuReader();  // out of line: Impl is complete only in the source file
    ~CAuReader() override;

    void Close() override;
    int Open(const std::string& path, int renderRate) override;

protected:
    int ReadChunk(PcmBlock& block) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace brevimo
