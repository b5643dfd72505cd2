// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/AmrWriter.h"

#include <algorithm>
#include <cstring>

#include "platform/amr/AmrEncoder.h"

namespace brevimo {

CAmrWriter::~CAmrWriter() {
    Close();
}

// The result of finishing the earlier file is kept and returned. Close resets the fields first,
// and only then is the band set.
bool CAmrWriter::SetNarrowBand(bool narrowBand) {
    const bool finished = Close();
    m_narrowBand = narrowBand ? 1 : 0;
    m_frameLength = narrowBand ? amr::kNbFrameSamples : amr::kWbFrameSamples;
    return finished;
}

bool CAmrWriter::Open(const std::string& path) {
    // A frame length of 0 means the band is unset, which is what Close leaves behind. So Open
    // after Close needs another SetNarrowBand.
    if (m_encoder || m_frameLength == 0) return false;
    m_encoder = m_narrowBand ? amr::amrnbenc_init(path.c_str(), m_dtx, m_nbMode)
                             : amr::amrwbenc_init(path.c_str(), m_dtx, m_wbMode);
    m_pendingCount = 0;
    m_framesEncoded = 0;
    m_failed = false;
    return m_encoder != nullptr;
}

// Once set, m_failed blocks every later frame. m_framesEncoded counts only frames the encoder
// accepted.
bool CAmrWriter::EncodeFrame(const int16_t* frame) {
    if (m_failed) return false;
    const int bytes = m_narrowBand ? amr::amrnbenc_encode(m_encoder, frame)
                                   : amr::amrwbenc_encode(m_encoder, frame);
    if (bytes < 0) {
        m_failed = true;
        return false;
    }
    ++m_framesEncoded;
    return true;
}

// Example with 320-sample frames: 100 samples pending and count 700. Then 220 samples complete the
// pending frame, one 320-sample frame is encoded straight from the caller's buffer, and 160 are
// kept as pending.
bool CAmrWriter::Write(const int16_t* samples, int count) {
    if (count == 0) return !m_failed;
    if (!m_encoder || count < 0 || !samples || m_failed) return false;
    const int length = m_frameLength;
    // A short chunk is only appended, so the pending samples stay below one frame. A frame of
    // either band fits in the 1024-sample array.
    if (m_pendingCount + count < length) {
        std::copy_n(samples, count, m_pending.data() + m_pendingCount);
        m_pendingCount += count;
        return true;
    }
    int used = 0;
    if (m_pendingCount > 0) {
        used = length - m_pendingCount;
        std::copy_n(samples, used, m_pending.data() + m_pendingCount);
        m_pendingCount = 0;
        if (!EncodeFrame(m_pending.data())) return false;
    }
    for (; count - used >= length; used += length)
        if (!EncodeFrame(samples + used)) return false;
    m_pendingCount = count - used;
    std::copy_n(samples + used, m_pendingCount, m_pending.data());
    return true;
}

bool CAmrWriter::Close() {
    bool ok = true;
    if (m_encoder) {
        // The tail is padded with zeros to a whole frame. A failed encode shows up through
        // m_failed in the result below.
        if (m_pendingCount > 0) {
            std::fill(m_pending.begin() + m_pendingCount, m_pending.begin() + m_frameLength,
                      int16_t{0});
            EncodeFrame(m_pending.data());
        }
        const bool quit =
            m_narrowBand ? amr::amrnbenc_quit(m_encoder) : amr::amrwbenc_quit(m_encoder);
        ok = quit && !m_failed;
    }
    // Every setting returns to its default. A frame length of 0 marks the band as unset.
    m_dtx = 0;
    m_encoder = nullptr;
    m_pendingCount = 0;
    m_frameLength = 0;
    m_narrowBand = 1;
    m_nbMode = 4;
    m_wbMode = 4;
    m_failed = false;
    return ok;
}

// An .awb file ignores AMRType. Any AMRType other than 0 gives wide-band at AMRWBMode, but with
// AMRDTX.
AmrEncoding SelectAmrEncoding(const AmrOptions& s, bool awbFile) {
    if (awbFile) return {false, 16000, s.AWBMode, s.AWBDTX};
    if (s.AMRType == 0) return {true, 8000, s.AMRMode, s.AMRDTX};
    return {false, 16000, s.AMRWBMode, s.AMRDTX};
}

}  // namespace brevimo
