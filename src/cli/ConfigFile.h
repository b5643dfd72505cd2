// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// --config FILE: a settings file as the window writes it (values under [Options], tag values
// under [Options/MP3Tag] ...) or as a person writes one: the same names at the top of the file,
// which an INI file keeps under [General] (MP3BitRate=192, MP3Tag/Title=...). Where a name is
// in both places, the window's place wins.
#pragma once

#include <string>

#include "platform/store/QtSettingsStore.h"

namespace brevimo {

class ConfigFileStore : public ISettingsStore {
public:
    explicit ConfigFileStore(const std::string& file) : m_store(file) {}

    bool OpenForRead() override {
        const bool open = m_store.OpenForRead();
        m_values = open ? m_store.ValueCount() : 0;
        return open;
    }
    bool OpenForWrite() override { return false; }  // a run never writes the file it was given
    bool ReadInt(std::string_view group, std::string_view name, int32_t& value) override;
    bool ReadText(std::string_view group, std::string_view name, std::string& value) override;
    void WriteInt(std::string_view, std::string_view, int32_t) override {}
    void WriteText(std::string_view, std::string_view, std::string_view) override {}
    void Close() override { m_store.Close(); }

    // The file holds values, and none under a name the settings read (a misspelt group or name).
    bool NoneKnown() const { return m_values > 0 && m_found == 0; }

private:
    QtSettingsStore m_store;
    size_t m_values = 0;
    int m_found = 0;
};

}  // namespace brevimo
