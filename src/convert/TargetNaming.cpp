/*
 * Turns a source path into its target's path without the extension, and tells a dry run whether a
 * target folder or file could be made by checking the nearest existing folder with stat and
 * access, creating nothing.
 */
#include "convert/TargetNaming.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/PathUtils.h"

namespace brevimo {

std::string SourceFolderTree(const std::string& source) {
    std::string tree;
    const auto slash = source.rfind('/');
    if (slash == std::string::npos) return tree;
    // Only the folder part is split: "/music/album/x.wav" gives the pieces "", "music" and
    // "album", hence "music/album/".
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
    // customFolder is nonempty here, so back() is defined.
    if (base.back() != '/') base += '/';
    if (keepTree) base += SourceFolderTree(source);
    return base + stem;
}

bool FolderCouldBeCreated(const std::string& folder) {
    std::string at = folder;
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    struct stat st;
    // An existing path passes only when it is a folder.
    if (::stat(at.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Missing: the first level that exists must be a folder we may add to.
    for (;;) {
        const auto slash = at.rfind('/');
        // With no slash left the climb ends at the working folder; "/a" climbs to "/".
        if (slash == std::string::npos)
            at = ".";
        else
            at = slash == 0 ? "/" : at.substr(0, slash);
        if (::stat(at.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && ::access(at.c_str(), W_OK | X_OK) == 0;
        // Neither the root nor the working folder exists, so nothing above could take the folder.
        if (at == "/" || at == ".") return false;
    }
}

bool FileCouldBeCreated(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st;
    // The file needs write and search rights on an existing folder.
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
    return FolderCouldBeCreated(folder);
}

}  // namespace brevimo
