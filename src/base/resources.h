#pragma once
// Packed text resources, addressed by path without extension:
// "level/Lv_5" names <assets root>/level/Lv_5.json (or .txt).
#include <cstddef>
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

// Far above any real input (levels, scripts, configuration are kilobytes).
inline constexpr size_t kMaxInputBytes = size_t{16} << 20;

// Reads a whole file (not a resource path): every file the game and the
// tools are given goes through it. Only a regular file is read (a folder, a
// device such as /dev/zero or a FIFO is refused at once, without blocking),
// and at most `maxBytes`. The error names the file once, escaped ("<path> is
// a folder, not a file", "<path> is not a regular file ...", "<path> is
// larger than 16 MiB ...", "cannot open <path>").
Result<std::string> ReadFile(const std::filesystem::path& file, size_t maxBytes = kMaxInputBytes);

}  // namespace base::resources
