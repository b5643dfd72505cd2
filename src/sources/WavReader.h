// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// RIFF/WAVE parser and sample decoders of our own: the last resort for .wav files that the
// libraries refuse. Delivers 8-bit unsigned PCM for 8-bit integer files, 16-bit otherwise.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sources/AudioSource.h"

namespace brevimo {

class CWavReader : public CAudioSource {
public:
    CWavReader();  // out of line: Impl is complete only in the source file
    ~CWavReader() override;

    void Close() override;
    int Open(const std::string& path, int renderRate) override;

protected:
    int ReadChunk(PcmBlock& block) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace brevimo
