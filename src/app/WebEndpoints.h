// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's addresses on the web and the texts built from them.
#pragma once

#include <string>

#include "base/Version.h"

namespace brevimo::web {

inline constexpr const char* kVersionText = BREVIMO_VERSION_MAJOR_MINOR " build " BREVIMO_BUILD;
inline constexpr const char* kEncoderProject = "https://lame.sourceforge.io/";
// Behind the MP3 page's "Joint Stereo vs. Stereo" link.
inline constexpr const char* kJointStereoSearch =
    "https://www.google.com/search?q=joint+stereo+vs+stereo";
inline constexpr const char* kLicenceText =
    "Licensed under the GNU General Public License, version 3 or later";

// The project's own addresses, as the windows open them. Each is empty when the build has none,
// and what would lead to it is left out.
struct WebAddresses {
    std::string homepage;     // "https://www.example.org/"
    std::string updateCheck;  // the update-check page with this version's query
    std::string supportMail;  // "mailto:support@example.org"

    // The home page as the main window's foot shows it: "www.example.org".
    std::string SiteName() const;
    // The Tell a Friend mail: it names the home page, so there is none without one.
    std::string TellAFriend() const;
};

// From the configured values: a home page, an update-check page (the version's query is added)
// and a mail address (mailto: is put before it).
WebAddresses MakeAddresses(const std::string& homepage, const std::string& updatePage,
                           const std::string& supportEmail);
// The addresses this build was configured with.
WebAddresses ConfiguredAddresses();

}  // namespace brevimo::web
