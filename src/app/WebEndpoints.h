// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's addresses on the web and the texts built from them.
#pragma once

#include "base/Version.h"

namespace brevimo::web {

inline constexpr const char* kVersionText = BREVIMO_VERSION_MAJOR_MINOR " build " BREVIMO_BUILD;
inline constexpr const char* kSiteAddress = "www.brevimo.example.org";
inline constexpr const char* kHomepage = "https://www.brevimo.example.org/";
inline constexpr const char* kUpdateCheck =
    "https://www.brevimo.example.org/checkforupdates/?ver=" BREVIMO_VERSION_MAJOR_MINOR
    "&build=" BREVIMO_BUILD;
inline constexpr const char* kSupportMail = "mailto:support@brevimo.example.org";
inline constexpr const char* kEncoderProject = "https://lame.sourceforge.io/";
// Behind the MP3 page's "Joint Stereo vs. Stereo" link.
inline constexpr const char* kJointStereoSearch =
    "https://www.google.com/search?q=joint+stereo+vs+stereo";
inline constexpr const char* kTellAFriend =
    "mailto:?subject=Brevimo - very COOL application!!!&body=Download from "
    "https://www.brevimo.example.org/";

}  // namespace brevimo::web
