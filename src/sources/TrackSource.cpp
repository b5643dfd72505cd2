// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/TrackSource.h"

#include <algorithm>
#include <cstring>

namespace brevimo {

CTrackSource::CTrackSource(std::unique_ptr<CAudioSource> inner, int64_t start, int64_t end,
                           TagRecord tags)
    : m_inner(std::move(inner)),
      m_start(std::max<int64_t>(start, 0)),
      m_end(end),
      m_tags(std::move(tags)) {
    SetDelivery(m_inner->Delivery());
    // Blocks come in the inner source's format, whatever was asked of it.
    m_deliveredFormat = m_inner->BlockFormat();
}

int CTrackSource::Open(const std::string&, int) {
    return 0;  // made over a source that is already open
}

uint64_t CTrackSource::GetLength() {
    // In frames: the inner source's own unit may be another (bytes of its decoder).
    const int64_t whole = int64_t{m_inner->GetDuration()} * m_inner->GetSampleRate();
    const int64_t end = m_end >= 0 ? m_end : whole;
    return static_cast<uint64_t>(std::max<int64_t>(end - m_start, 0));
}

uint64_t CTrackSource::GetPosition() {
    return m_delivered;
}

int CTrackSource::GetDuration() {
    const int rate = GetSampleRate();
    return rate > 0 ? static_cast<int>(GetLength() / static_cast<uint64_t>(rate)) : 0;
}

bool CTrackSource::GetTags(TagRecord& tags) {
    TagRecord own;
    const bool hasOwn = m_inner->GetTags(own);
    bool any = hasOwn;
    for (auto field : kTagRecordTexts) {
        if (!(m_tags.*field).empty()) {
            own.*field = m_tags.*field;
            any = true;
        }
    }
    if (m_tags.track > 0) own.track = m_tags.track;
    for (const auto& [key, values] : m_tags.extra)
        if (!values.empty()) own.extra[key] = values;
    if (any) tags = std::move(own);
    return any;
}

int CTrackSource::ReadChunk(PcmBlock& block) {
    // Straight to the start where the source can seek to the sample; else decode and drop.
    if (!m_sought) {
        m_sought = true;
        if (m_start > 0 && m_inner->SeekFrame(static_cast<uint64_t>(m_start)))
            m_at = m_skipped = m_start;
    }
    for (;;) {
        if (m_end >= 0 && m_at >= m_end) return 0;
        const int n = m_inner->Read(block);
        if (n < 1) return n;
        const int64_t from = m_at;
        m_at += n;
        if (m_at <= m_start) {
            m_skipped = m_at;
            continue;
        }
        // The part of this block inside the track.
        const int64_t first = std::max<int64_t>(m_start - from, 0);
        const int64_t last = m_end >= 0 ? std::min<int64_t>(m_end - from, n) : n;
        m_skipped = std::max(m_skipped, std::min(m_start, m_at));
        const int count = static_cast<int>(last - first);
        if (count <= 0) return 0;
        if (first > 0) {
            const size_t width = static_cast<size_t>(BytesPerSample(block.Samples()));
            for (int c = 0; c < block.Channels(); ++c) {
                auto* plane = static_cast<uint8_t*>(block.planes[static_cast<size_t>(c)]);
                if (plane)
                    std::memmove(plane, plane + static_cast<size_t>(first) * width,
                                 static_cast<size_t>(count) * width);
            }
        }
        m_delivered += static_cast<uint64_t>(count);
        return count;
    }
}

}  // namespace brevimo
