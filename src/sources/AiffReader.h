// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AIFF and AIFF-C parser and sample decoders of our own: the last resort for .aif/.aiff/.aifc/.afc
// files that the libraries refuse. Delivers 8-bit unsigned PCM for integer data of 8 bits or less
// and "raw " data, 16-bit otherwise; of more than two channels, the AIFF left/right pair.
#pragma once

#include <memory>
#include <string>

#include "sources/AudioSource.h"

namespace brevimo {

class CAiffReader : public CAudioSource {
public:
    CAiffReader();  // out of line: Impl is complete only in the source file
    ~CAiffReader() override;

    void Close() override;
    int Open(const std::string& path, int renderRate) override;

protected:
    int ReadChunk(PcmBlock& block) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace brevimo
