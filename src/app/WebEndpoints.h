// The program's addresses on the web and the texts built from them.
#pragma once

namespace brevimo::web {

inline constexpr const char* kVersionText = "3.0 build 617";
inline constexpr const char* kSiteAddress = "www.brevimo.example.org";
inline constexpr const char* kHomepage = "https://www.brevimo.example.org/";
inline constexpr const char* kUpdateCheck =
    "https://www.brevimo.example.org/checkforupdates/?ver=3.0&build=617";
inline constexpr const char* kSupportMail = "mailto:support@brevimo.example.org";
inline constexpr const char* kEncoderProject = "https://lame.sourceforge.io/";
inline constexpr const char* kTellAFriend =
    "mailto:?subject=Brevimo - very COOL application!!!&body=Download from "
    "https://www.brevimo.example.org/";

}  // namespace brevimo::web
