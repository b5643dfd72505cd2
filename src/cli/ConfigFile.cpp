// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConfigFile.h"

namespace brevimo {

namespace {

// The group a hand-written file would use: "Options" at the top, "Options/MP3Tag" as "MP3Tag".
std::string_view TopLevel(std::string_view group) {
    if (group == kOptionsGroup) return {};
    if (group.size() > kOptionsGroup.size() &&
        group.substr(0, kOptionsGroup.size()) == kOptionsGroup &&
        group[kOptionsGroup.size()] == '/')
        return group.substr(kOptionsGroup.size() + 1);
    return group;
}

}  // namespace

bool ConfigFileStore::ReadInt(std::string_view group, std::string_view name, int32_t& value) {
    const bool found = m_store.ReadInt(group, name, value) ||
                       (TopLevel(group) != group && m_store.ReadInt(TopLevel(group), name, value));
    m_found += found;
    return found;
}

bool ConfigFileStore::ReadText(std::string_view group, std::string_view name, std::string& value) {
    const bool found = m_store.ReadText(group, name, value) ||
                       (TopLevel(group) != group && m_store.ReadText(TopLevel(group), name, value));
    m_found += found;
    return found;
}

}  // namespace brevimo
