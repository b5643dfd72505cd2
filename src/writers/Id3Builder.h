// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// ID3 tag blocks rendered in memory from the texts of a tag record: a 128-byte ID3v1 block to
// end an MP3 file, or an ID3v2.3 block to start one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/TagRecord.h"

namespace brevimo {

inline constexpr size_t kId3v1Size = 128;

// Index of a genre name in the ID3v1 genre list (148 names), ignoring letter case; 12 ("Other")
// when the name is not in the list. Every published spelling of an entry ("Psychadelic" and
// "Psychedelic", "Trash Metal" and "Thrash Metal" ...) gives its index.
int Id3v1GenreIndex(std::string_view name);
int Id3v1GenreCount();
// The name a genre list shows for an index (the one tag editors offer); empty outside the list.
std::string_view Id3v1GenreName(int index);

// version 1: the ID3v1 block (always 128 bytes), whose track byte holds a track of 1..255 (a
// larger one is left out); version 2: an ID3v2.3 block with, in this order, TIT2, TPE1, TALB,
// TYER, TCON (the genre text unchanged), TCOM and TCOP when not empty, COMM, and TRCK with the
// whole number when the record's track is above 0 ("track/total" when trackTotal, or else the
// record's TRACKTOTAL, is above 0); then the record's further fields (TPE2, TPOS, TDAT/TIME
// from the full date, TBPM, TSRC, TCMP, the sort names, UFID and TXXX for MusicBrainz
// identifiers, TXXX for ReplayGain and fields with no frame, USLT) and an APIC per picture.
// Texts are UTF-8; a text that is not is taken as Latin-1 bytes, as the ID3 formats' own
// default encoding. The record's trackText is not used. Empty for any other version.
std::vector<uint8_t> BuildId3Tag(int version, const TagRecord& tags, int trackTotal);

}  // namespace brevimo
