#include "convert/TargetNaming.h"

#include "base/PathUtils.h"

namespace brevimo {

std::string SourceFolderTree(const std::string& source) {
    std::string tree;
    const auto slash = source.rfind('/');
    if (slash == std::string::npos) return tree;
    for (const std::string& piece : SplitText(std::string_view(source).substr(0, slash), '/')) {
        // ".." would climb out of the custom folder.
        if (piece.empty() || piece == "." || piece == "..") continue;
        tree += piece;
        tree += '/';
    }
    return tree;
}

std::string TargetBase(const std::string& source, const std::string& customFolder, bool keepTree) {
    const std::string name = FileNameOf(source);
    const std::string stem = name.substr(0, name.size() - ExtensionOf(name).size());
    if (customFolder.empty()) return source.substr(0, source.size() - name.size()) + stem;
    std::string base = customFolder;
    if (base.back() != '/') base += '/';
    if (keepTree) base += SourceFolderTree(source);
    return base + stem;
}

}  // namespace brevimo
