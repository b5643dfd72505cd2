// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The iTunes-style items of an MP4-family input (.mp4, .m4a, .m4b, .m4v), read apart from the
// audio source, which knows only generic tags.
#pragma once

#include <string>

#include "base/TagRecord.h"

namespace brevimo {

// True when at least one text item was found. Items that are absent leave their fields as they
// were. trackText gets the track number in decimal ("%d", the total is dropped), which alone
// does not count as found; the number field is left to the tag step. copyright is always
// emptied (the items carry none we read).
bool ReadMp4Tags(const std::string& path, TagRecord& tags);

}  // namespace brevimo
