// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AMR storage files, narrow-band ("#!AMR\n", .amr) and wide-band ("#!AMR-WB\n", .awb), and
// their multi-channel variants ("#!AMR_MC1.0\n", "#!AMR-WB_MC1.0\n"), read by our own parser and
// decoded frame by frame. Every 20 ms frame gives 20 ms of sound: comfort noise for silence
// descriptors, what the decoder makes of "no data" frames, and concealment for frames marked
// bad, so the pauses of a recording made with discontinuous transmission keep their length.
// Delivers 16-bit PCM at 8000 or 16000 Hz, the first two channels of a multi-channel file. The
// stream ends before a frame cut short or one of a reserved type, whose length cannot be known.
#pragma once

#include <string>

#include "sources/OwnReaders.h"

namespace brevimo {

class CAmrReader final : public COwnReader {
public:
    int Open(const std::string& path, int renderRate) override;
};

}  // namespace brevimo
