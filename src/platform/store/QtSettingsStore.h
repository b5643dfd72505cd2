// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store on disk: a QSettings INI file, by default
// $XDG_CONFIG_HOME/Zornath/Brevimo.conf, groups "Options", "Options/MP3Tag" ...
#pragma once

#include <map>
#include <memory>
#include <string>

#include "settings/Settings.h"

class QSettings;

namespace brevimo {

class QtSettingsStore : public ISettingsStore {
public:
    QtSettingsStore();                                  // the user's file
    explicit QtSettingsStore(const std::string& file);  // a given file
    ~QtSettingsStore() override;

    bool OpenForRead() override;
    bool OpenForWrite() override;
    bool ReadInt(std::string_view group, std::string_view name, int32_t& value) override;
    bool ReadText(std::string_view group, std::string_view name, std::string& value) override;
    void WriteInt(std::string_view group, std::string_view name, int32_t value) override;
    void WriteText(std::string_view group, std::string_view name, std::string_view value) override;
    void Close() override;

    std::string FileName() const;
    // How many values the open file holds, known names or not.
    size_t ValueCount() const { return m_raw.size(); }

private:
    std::string m_file;  // empty: the user's file
    std::unique_ptr<QSettings> m_settings;
    // Each "group/name" of the INI file with its value as written, for texts typed by hand.
    std::map<std::string, std::string> m_raw;
};

}  // namespace brevimo
