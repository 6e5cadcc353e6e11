#pragma once
// Where the developer tools read and write: files go under the data folder,
// at relative paths the tools build from their patterns and from names the
// developer types. A typed name is one path component; a path that would
// leave the data folder is refused, never written. Resource roots named
// with other capitals ("Level/", "LevelHard/") map to the shipped folders.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace gameplay::devtools {

// A typed name (file, "Matrix_" or folder name): not empty, not "." or
// "..", no separator, no drive or NUL. The error says what to type instead.
base::Result<void> CheckName(std::string_view name, std::string_view what = "name");

// `relative` joined under `root`: leading separators stripped (the tools'
// patterns start with "/"), each component checked, ".." refused, so the
// result always lies inside `root`.
base::Result<std::filesystem::path> UnderFolder(const std::filesystem::path& root,
                                                std::string_view relative);

// Writes `text` atomically (temporary file in the same folder, then
// rename), creating missing folders. The error names the file.
base::Result<void> WriteTextFile(const std::filesystem::path& file, std::string_view text);

// The shipped folder a resource root of the tools names: "Level",
// "LevelHard" and "SpecialLevel" are all the one shipped pack "level"
// (this build ships no hard or special pack); other roots are themselves.
std::string MapResourceRoot(std::string_view root);

// "{root}/Lv_{n}" as a packed resource path, the root mapped.
std::string LevelResourcePath(std::string_view root, int n);

// The file names of a folder, sorted with digit runs as numbers, skipping
// ".meta" files and sub-folders. The error names the folder.
base::Result<std::vector<std::string>> ListFolder(const std::filesystem::path& folder);

// "Lv_2" before "Lv_10".
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace gameplay::devtools
