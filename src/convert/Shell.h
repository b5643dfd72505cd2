// The desktop around the engine: folders it is handed, the file manager, URLs and questions.
// The window answers with dialogs, the CLI without asking, tests from a script.
#pragma once

#include <string>

namespace brevimo {

class IShell {
public:
    virtual ~IShell() = default;
    // The user's documents folder, created when missing; empty when there is none.
    virtual std::string DocumentsFolder() = 0;
    virtual std::string ProgramFolder() = 0;
    // Shows the file selected in the file manager (or at least opens its folder).
    virtual void ShowInFileManager(const std::string& path) = 0;
    virtual bool OpenUrl(const std::string& target) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
};

}  // namespace brevimo
