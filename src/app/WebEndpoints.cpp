// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WebEndpoints.h"

#include "base/ProjectAddresses.h"

namespace brevimo::web {

std::string WebAddresses::SiteName() const {
    std::string name = homepage;
    for (const char* scheme : {"https://", "http://"})
        if (name.rfind(scheme, 0) == 0) name.erase(0, std::char_traits<char>::length(scheme));
    if (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

std::string WebAddresses::TellAFriend() const {
    if (homepage.empty()) return {};
    return "mailto:?subject=Brevimo - very COOL application!!!&body=Download from " + homepage;
}

WebAddresses MakeAddresses(const std::string& homepage, const std::string& updatePage,
                           const std::string& supportEmail) {
    WebAddresses web;
    web.homepage = homepage;
    if (!updatePage.empty())
        web.updateCheck = updatePage + (updatePage.find('?') == std::string::npos ? "?" : "&") +
                          "ver=" BREVIMO_VERSION_MAJOR_MINOR "&build=" BREVIMO_BUILD;
    // An empty address leaves supportMail empty, so there is no mail link.
    if (!supportEmail.empty()) web.supportMail = "mailto:" + supportEmail;
    return web;
}

WebAddresses ConfiguredAddresses() {
    return MakeAddresses(configured::kHomepageUrl, configured::kUpdateUrl,
                         configured::kSupportEmail);
}

}  // namespace brevimo::web
