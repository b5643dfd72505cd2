// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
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

// The longest stretch without any event that a file may hold. A longer one comes from a damaged
// delta time (a 28-bit delta reads as days): the file's music ends at the last event before it.
inline constexpr double kMidiLongestSilence = 10 * 60;

// Seconds from the start to the last event of the tracks the header counts, by the tempo map;
// empty when smf is not a standard MIDI file. A truncated or damaged track counts up to its last
// whole event. Past a silence longer than kMidiLongestSilence nothing counts; a file whose events
// all lie past one has nothing to play and is refused too (empty).
std::optional<double> MidiPlayingSeconds(std::span<const uint8_t> smf);

}  // namespace brevimo::bass::detail
