#pragma once
// Packed text resources, addressed by path without extension:
// "level/Lv_5" names <assets root>/level/Lv_5.json (or .txt).
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base::resources {

// The assets root: --assets, else $WATERSORT_ASSETS, else the source tree's assets/.
void SetRoot(std::filesystem::path root);
const std::filesystem::path& Root();

// The file a resource path names, or an empty path when none exists.
std::filesystem::path Locate(std::string_view resourcePath);

Result<std::string> LoadText(std::string_view resourcePath);

// Reads a whole file (not a resource path). The error names the file once,
// escaped ("<path> is a folder, not a file", "cannot open <path>").
Result<std::string> ReadFile(const std::filesystem::path& file);

}  // namespace base::resources
