// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AMR output: 16-bit mono PCM at 8000 Hz (narrow-band) or 16000 Hz (wide-band) cut into the
// 20 ms frames the speech encoders take. Whole frames go to the encoder straight from the
// caller's buffer; only a chunk's tail waits in `pending` for the next call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/Settings.h"

namespace brevimo {

namespace amr {
struct AmrEncoder;
}

class CAmrWriter {
public:
    static constexpr int kPendingSamples = 1024;

    CAmrWriter() = default;
    CAmrWriter(const CAmrWriter&) = delete;
    CAmrWriter& operator=(const CAmrWriter&) = delete;
    virtual ~CAmrWriter();

    // Finishes an open file as Close does, then starts over for the band: DTX off, both modes
    // back to 4 (7.40 and 15.85 kbit/s), frames of 160 (narrow-band) or 320 samples. False only
    // when the file it finished could not be completed.
    bool SetNarrowBand(bool narrowBand);
    // Stores only; set them after SetNarrowBand, which resets them.
    void SetDtx(int flag) { m_dtx = flag; }
    void SetNbMode(int index) { m_nbMode = index; }  // 0..7
    void SetWbMode(int index) { m_wbMode = index; }  // 0..8

    // Creates the file and the encoder of the band. False when the band was never set, a file is
    // already open, the band's mode index is out of range or the file cannot be created.
    bool Open(const std::string& path);
    // count mono samples (0 allowed). False once an encode or a write has failed.
    bool Write(const int16_t* samples, int count);
    // Pads a partial last frame with zeros, encodes it and closes the file; then resets as
    // SetNarrowBand does and the band is unset again. False when anything of the file could not
    // be written. Safe twice and without Open.
    bool Close();

    int PendingCount() const { return m_pendingCount; }
    int FrameLength() const { return m_frameLength; }
    // Frames handed to the encoder since Open.
    int64_t FramesEncoded() const { return m_framesEncoded; }

private:
    bool EncodeFrame(const int16_t* frame);

    int m_narrowBand = 1;
    std::array<int16_t, kPendingSamples> m_pending{};
    int m_pendingCount = 0;
    int m_dtx = 0;
    int m_nbMode = 4;
    int m_wbMode = 4;
    amr::AmrEncoder* m_encoder = nullptr;
    int m_frameLength = 0;
    int64_t m_framesEncoded = 0;
    bool m_failed = false;
};

struct AmrEncoding {
    bool narrowBand = true;
    int sampleRate = 8000;  // 8000 narrow-band, 16000 wide-band
    int mode = 4;           // of the band
    int dtx = 0;
};

// The band, mode and DTX of a file: an .awb file takes the AWB values; an .amr file is
// narrow-band or, as AMRType asks, wide-band at AMRWBMode.
AmrEncoding SelectAmrEncoding(const AmrOptions& options, bool awbFile);

}  // namespace brevimo
