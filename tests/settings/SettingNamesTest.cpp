// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The setting names offered to users (brevimo-cli --list-settings, shell completion) against
// what the store really holds.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::MemorySettingsStore;

constexpr int kAllGroups = kSaveWindow | kSaveFolder | kSaveOptions;

// Listed names are exactly the values a full save writes, and each one, set through
// SetSettingByName, changes the value saved under that name.
TEST(SettingNamesTest, NamesAreTheStoredValuesAndEachOneSetsItsValue) {
    MemorySettingsStore full;
    SaveSettings(Settings("/docs"), full, kAllGroups);
    const std::set<std::string> stored(full.writes.begin(), full.writes.end());

    std::set<std::string> listed;
    for (const std::string& name : SettingNames()) {
        EXPECT_TRUE(listed.insert("Options/" + name).second) << name << " listed twice";

        // Set by name, the value passes the same checks as when it is read from the file.
        const std::string key = "Options/" + name;
        const bool isInt = full.ints.count(key) > 0;
        Settings settings("/docs");
        ASSERT_TRUE(SetSettingByName(settings, name, "7")) << name;
        MemorySettingsStore store;
        SaveSettings(settings, store, kAllGroups);
        MemorySettingsStore file;
        if (isInt)
            file.ints[key] = 7;
        else
            file.texts[key] = "7";
        Settings loaded("/docs");
        LoadSettings(loaded, file);
        MemorySettingsStore reloaded;
        SaveSettings(loaded, reloaded, kAllGroups);
        if (isInt)
            EXPECT_EQ(store.ints[key], reloaded.ints[key]) << name;
        else
            EXPECT_EQ(store.texts[key], "7") << name;
    }
    EXPECT_EQ(listed, stored);
    EXPECT_TRUE(listed.count("Options/MP3BitRate") && listed.count("Options/M4ATag/Title"));
}

}  // namespace
}  // namespace brevimo
