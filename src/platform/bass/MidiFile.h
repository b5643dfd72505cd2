// Standard MIDI files read far enough to know how long they play: the header, every track's
// events and the tempo map.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace brevimo::bass::detail {

// The standard MIDI file inside data: data itself, or the "data" chunk of a RIFF RMID file.
// Empty when data is neither.
std::optional<std::span<const uint8_t>> StandardMidiBytes(std::span<const uint8_t> data);

// Seconds from the start to the last track's end, by the tempo map; empty when smf is not a
// standard MIDI file. A truncated or damaged track counts up to its last whole event.
std::optional<double> MidiPlayingSeconds(std::span<const uint8_t> smf);

}  // namespace brevimo::bass::detail
