// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bass/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace brevimo::bass::detail {

namespace {

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t Le32(const uint8_t* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

class Reader {
public:
    explicit Reader(std::span<const uint8_t> d) : m_d(d) {}
    bool AtEnd() const { return m_pos >= m_d.size(); }
    bool Byte(uint8_t& b) {
        if (AtEnd()) return false;
        b = m_d[m_pos++];
        return true;
    }
    bool Peek(uint8_t& b) const {
        if (AtEnd()) return false;
        b = m_d[m_pos];
        return true;
    }
    // A variable-length quantity of at most four bytes.
    bool VarLen(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Skip(uint32_t n) {
        if (n > m_d.size() - m_pos) return false;
        m_pos += n;
        return true;
    }
    const uint8_t* Here() const { return m_d.data() + m_pos; }

private:
    std::span<const uint8_t> m_d;
    size_t m_pos = 0;
};

// One track's whole events in order, one at a time. It ends at its end-of-track event, at the
// end of its bytes, or before the first event it cannot read whole.
class TrackWalker {
public:
    explicit TrackWalker(std::span<const uint8_t> track) : m_r(track) {}

    // Moves to the next event; false when there is none.
    bool Next() {
        m_tempo = 0;
        if (m_ended || !Step()) m_ended = true;
        return !m_ended;
    }
    uint64_t Tick() const { return m_tick; }
    // Microseconds per quarter note set by the current event; 0 when it sets none.
    uint32_t Tempo() const { return m_tempo; }

private:
    bool Step() {
        if (m_sawEnd) return false;
        uint32_t delta;
        if (!m_r.VarLen(delta)) return false;
        uint8_t status;
        if (!m_r.Peek(status)) return false;
        if (status & 0x80) {
            m_r.Byte(status);
        } else if (m_running) {
            status = m_running;
        } else {
            return false;
        }
        if (status == 0xFF) {
            uint8_t type;
            uint32_t len;
            if (!m_r.Byte(type) || !m_r.VarLen(len)) return false;
            const uint8_t* data = m_r.Here();
            if (!m_r.Skip(len)) return false;
            m_running = 0;
            if (type == 0x51 && len >= 3)
                m_tempo = (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2];
            m_sawEnd = type == 0x2F;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t len;
            if (!m_r.VarLen(len) || !m_r.Skip(len)) return false;
            m_running = 0;
        } else if (status >= 0xF0) {
            return false;  // not allowed in a file
        } else {
            m_running = status;
            if (!m_r.Skip((status & 0xE0) == 0xC0 ? 1 : 2)) return false;
        }
        m_tick += delta;
        return true;
    }

    Reader m_r;
    uint64_t m_tick = 0;
    uint32_t m_tempo = 0;
    uint8_t m_running = 0;
    bool m_sawEnd = false;
    bool m_ended = false;
};

}  // namespace

std::optional<std::span<const uint8_t>> StandardMidiBytes(std::span<const uint8_t> data) {
    if (data.size() >= 4 && std::memcmp(data.data(), "MThd", 4) == 0) return data;
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
        std::memcmp(data.data() + 8, "RMID", 4) != 0)
        return std::nullopt;
    size_t pos = 12;
    while (data.size() - pos >= 8) {
        const uint32_t size = Le32(data.data() + pos + 4);
        const size_t body = pos + 8;
        const size_t avail = std::min<size_t>(size, data.size() - body);
        if (std::memcmp(data.data() + pos, "data", 4) == 0) {
            auto smf = data.subspan(body, avail);
            if (smf.size() >= 4 && std::memcmp(smf.data(), "MThd", 4) == 0) return smf;
            return std::nullopt;
        }
        if (size > data.size() - body) break;
        pos = body + size + (size & 1);
        if (pos > data.size()) break;
    }
    return std::nullopt;
}

std::optional<double> MidiPlayingSeconds(std::span<const uint8_t> smf) {
    if (smf.size() < 14 || std::memcmp(smf.data(), "MThd", 4) != 0) return std::nullopt;
    const uint32_t headerLen = Be32(smf.data() + 4);
    if (headerLen < 6) return std::nullopt;
    const unsigned trackCount = (smf[10] << 8) | smf[11];
    const uint16_t division = static_cast<uint16_t>((smf[12] << 8) | smf[13]);
    if (division == 0) return std::nullopt;

    // The tracks the header counts, as the synthesiser plays them: further chunks are not music.
    std::vector<TrackWalker> tracks;
    size_t pos = headerLen > smf.size() - 8 ? smf.size() : 8 + headerLen;
    while (smf.size() - pos >= 8 && tracks.size() < trackCount) {
        const uint32_t len = Be32(smf.data() + pos + 4);
        const size_t body = pos + 8;
        const size_t avail = std::min<size_t>(len, smf.size() - body);
        if (std::memcmp(smf.data() + pos, "MTrk", 4) == 0)
            tracks.emplace_back(smf.subspan(body, avail));
        pos = body + avail;
    }
    if (tracks.empty()) return std::nullopt;

    double secondsPerTick;
    const bool smpte = division & 0x8000;
    if (smpte) {
        // Frames per second and ticks per frame; no tempo.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0) return std::nullopt;
        secondsPerTick = 1.0 / ((fps == 29 ? 29.97 : fps) * perFrame);
    } else {
        secondsPerTick = 500000 / (1e6 * division);  // 120 beats per minute until told otherwise
    }

    // Every track's events merged in time order, each timed by the tempo in force.
    using Next = std::pair<uint64_t, size_t>;  // tick, track
    std::priority_queue<Next, std::vector<Next>, std::greater<>> queue;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].Next()) queue.emplace(tracks[i].Tick(), i);
    uint64_t tick = 0;
    double seconds = 0;  // at tick, which is that of the last event taken
    while (!queue.empty()) {
        const auto [at, i] = queue.top();
        queue.pop();
        const double when = seconds + static_cast<double>(at - tick) * secondsPerTick;
        if (when - seconds > kMidiLongestSilence) {
            // A damaged delta time: what follows would play hours or days later.
            if (seconds == 0) return std::nullopt;
            return seconds;
        }
        tick = at;
        seconds = when;
        if (!smpte && tracks[i].Tempo()) secondsPerTick = tracks[i].Tempo() / (1e6 * division);
        if (tracks[i].Next()) queue.emplace(tracks[i].Tick(), i);
    }
    return seconds;
}

}  // namespace brevimo::bass::detail
