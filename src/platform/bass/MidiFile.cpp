#include "platform/bass/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace brevimo::bass::detail {

namespace {

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t Le32(const uint8_t* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

struct TempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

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

// Walks one track; returns the tick of its last whole event and collects its tempo changes.
uint64_t WalkTrack(std::span<const uint8_t> track, std::vector<TempoChange>& tempos) {
    Reader r(track);
    uint64_t tick = 0, last = 0;
    uint8_t running = 0;
    while (!r.AtEnd()) {
        uint32_t delta;
        if (!r.VarLen(delta)) break;
        tick += delta;
        uint8_t status;
        if (!r.Peek(status)) break;
        if (status & 0x80) {
            r.Byte(status);
        } else if (running) {
            status = running;
        } else {
            break;
        }
        if (status == 0xFF) {
            uint8_t type;
            uint32_t len;
            if (!r.Byte(type) || !r.VarLen(len)) break;
            const uint8_t* data = r.Here();
            if (!r.Skip(len)) break;
            running = 0;
            if (type == 0x51 && len >= 3)
                tempos.push_back(
                    {tick, (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2]});
            last = tick;
            if (type == 0x2F) break;  // end of track
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t len;
            if (!r.VarLen(len) || !r.Skip(len)) break;
            running = 0;
            last = tick;
        } else if (status >= 0xF0) {
            break;  // not allowed in a file
        } else {
            running = status;
            if (!r.Skip((status & 0xE0) == 0xC0 ? 1 : 2)) break;
            last = tick;
        }
    }
    return last;
}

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
    const uint16_t division = static_cast<uint16_t>((smf[12] << 8) | smf[13]);
    if (division == 0) return std::nullopt;

    std::vector<TempoChange> tempos;
    uint64_t endTick = 0;
    int tracks = 0;
    size_t pos = headerLen > smf.size() - 8 ? smf.size() : 8 + headerLen;
    while (smf.size() - pos >= 8) {
        const uint32_t len = Be32(smf.data() + pos + 4);
        const size_t body = pos + 8;
        const size_t avail = std::min<size_t>(len, smf.size() - body);
        if (std::memcmp(smf.data() + pos, "MTrk", 4) == 0) {
            ++tracks;
            endTick = std::max(endTick, WalkTrack(smf.subspan(body, avail), tempos));
        }
        pos = body + avail;
    }
    if (tracks == 0) return std::nullopt;

    if (division & 0x8000) {
        // SMPTE time: frames per second and ticks per frame, no tempo.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0) return std::nullopt;
        const double rate = (fps == 29 ? 29.97 : fps) * perFrame;
        return static_cast<double>(endTick) / rate;
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    double seconds = 0;
    uint64_t tick = 0;
    uint32_t tempo = 500000;  // 120 beats per minute until the file says otherwise
    for (const TempoChange& t : tempos) {
        if (t.tick >= endTick) break;
        seconds += static_cast<double>(t.tick - tick) * tempo / (1e6 * division);
        tick = t.tick;
        tempo = t.microsPerQuarter;
    }
    seconds += static_cast<double>(endTick - tick) * tempo / (1e6 * division);
    return seconds;
}

}  // namespace brevimo::bass::detail
