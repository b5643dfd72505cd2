// Where a source's output goes, before the extension and the exists rule are applied.
#pragma once

#include <string>

namespace brevimo {

// The source's own folders as a relative path with a trailing separator ("music/album/" for
// "/music/album/x.wav"): the root and empty pieces dropped, every other character kept, since
// on Linux ':' is an ordinary character of file and folder names. Empty for a file at the root.
std::string SourceFolderTree(const std::string& source);

// The target path without its extension. With an empty customFolder it sits beside the source;
// otherwise in customFolder, and below it the source's folder tree when keepTree is set.
std::string TargetBase(const std::string& source, const std::string& customFolder, bool keepTree);

// What a dry run asks instead of creating: a folder exists, or the nearest existing folder above
// it lets us make entries; a file's folder could be made and lets us add the file.
bool FolderCouldBeCreated(const std::string& folder);
bool FileCouldBeCreated(const std::string& path);

}  // namespace brevimo
