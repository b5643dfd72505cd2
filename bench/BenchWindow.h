// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks that drive the real main window share: a shell that answers nothing and a
// store of the defaults.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/WindowShell.h"
#include "settings/Settings.h"

namespace brevimo::bench {

// Answers nothing and opens nothing: no dialog may wait for a user here.
class BenchShell : public IWindowShell {
public:
    explicit BenchShell(std::string documents) : m_documents(std::move(documents)) {}
    std::string DocumentsFolder() override { return m_documents; }
    std::string ProgramFolder() override { return {}; }
    void ShowInFileManager(const std::string&) override {}
    bool OpenUrl(const std::string&) override { return false; }
    bool AskYesNo(const std::string& text) override {
        std::fprintf(stderr, "bench: asked: %s\n", text.c_str());
        return false;
    }
    void SetOwner(QWidget*) override {}
    void ShowMessage(const std::string& text, MessageIcon, const std::string&) override {
        std::fprintf(stderr, "bench: message: %s\n", text.c_str());
    }
    std::vector<std::string> ChooseFiles(const std::string&) override { return {}; }
    std::string ChooseFolder(const std::string&, const std::string&) override { return {}; }
    int OpenLink(const std::string&) override { return 0; }
    int OpenFile(const std::string&) override { return 0; }
    int RunModal(QDialog&) override { return 0; }
    void Notify(const std::string&, const std::string&) override {}

private:
    std::string m_documents;
};

// The defaults, and no first start (which would open the help).
class DefaultsStore : public ISettingsStore {
public:
    bool OpenForRead() override { return false; }
    bool OpenForWrite() override { return true; }
    bool ReadInt(std::string_view, std::string_view name, int32_t& value) override {
        if (name != "FirstRun") return false;
        value = 0;
        return true;
    }
    bool ReadText(std::string_view, std::string_view, std::string&) override { return false; }
    void WriteInt(std::string_view, std::string_view, int32_t) override {}
    void WriteText(std::string_view, std::string_view, std::string_view) override {}
    void Close() override {}
};

}  // namespace brevimo::bench
