// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop around the engine: folders it is handed, the file manager, URLs and questions.
// The window answers with dialogs, the CLI without asking, tests from a script. The engine names
// what it asks; each front end has its own words for it.
#pragma once

#include <string>

namespace brevimo {

// What the engine may ask the user before a run.
enum class Question {
    // MIDI input needs a SoundFont that is missing: fetch it now? It must then be copied into
    // the folder the question is asked with.
    kFetchSoundFont,
    // WMA output needs a runtime that is missing: go to the web address, or read the local
    // file, that tells how to get it?
    kFetchWmaRuntime,
};

class IShell {
public:
    virtual ~IShell() = default;
    // The user's documents folder, created when missing; empty when there is none.
    virtual std::string DocumentsFolder() = 0;
    virtual std::string ProgramFolder() = 0;
    // Shows the file selected in the file manager (or at least opens its folder).
    virtual void ShowInFileManager(const std::string& path) = 0;
    virtual bool OpenUrl(const std::string& target) = 0;
    // Yes or no; `folder` is the folder (or file, or address) a question names, empty for none.
    virtual bool Ask(Question question, const std::string& folder) = 0;
};

}  // namespace brevimo
