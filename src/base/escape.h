#pragma once
// Text from outside (file names, stored values) printed on one line for a
// person: a backslash, control characters and bytes that are not valid UTF-8
// are escaped (\\, \n, \r, \t, \xNN); valid UTF-8 is kept as it is.
#include <filesystem>
#include <string>
#include <string_view>

namespace base {

std::string Escape(std::string_view text);
inline std::string EscapePath(const std::filesystem::path& path) {
    return Escape(std::string_view(path.native()));
}

}  // namespace base
