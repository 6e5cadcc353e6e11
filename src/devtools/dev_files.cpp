#include "devtools/dev_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>

#include "base/escape.h"

namespace gameplay::devtools {

namespace fs = std::filesystem;

base::Result<void> CheckName(std::string_view name, std::string_view what) {
    if (name.empty())
        return base::MakeError(fmt::format("the {} is empty: type one", what));
    if (name == "." || name == "..")
        return base::MakeError(
            fmt::format("the {} \"{}\" names a folder, not a file: type a plain name", what, name));
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return base::MakeError(fmt::format(
                "the {} \"{}\" is not one name (no '/', '\\\\' or ':'): type a plain name", what,
                base::Escape(name)));
    }
    return {};
}

base::Result<fs::path> UnderFolder(const fs::path& root, std::string_view relative) {
    size_t start = 0;
    while (start < relative.size() && (relative[start] == '/' || relative[start] == '\\'))
        ++start;
    fs::path out = root;
    std::string_view rest = relative.substr(start);
    if (rest.empty())
        return base::MakeError("an empty path under the data folder");
    while (!rest.empty()) {
        const size_t cut = rest.find_first_of("/\\");
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        if (part.empty() || part == ".")
            continue;
        if (auto ok = CheckName(part, "path part"); !ok)
            return base::MakeError(
                fmt::format("{} would leave the data folder or is not a path: {}",
                            base::Escape(relative), ok.error()));
        out /= std::string(part);
    }
    return out;
}

base::Result<void> WriteTextFile(const fs::path& file, std::string_view text) {
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    if (ec)
        return base::MakeError(fmt::format("cannot make the folder {}: {}",
                                           base::EscapePath(file.parent_path()), ec.message()));
    // A name of its own per write, so two tools never share a temporary file.
    std::random_device rd;
    fs::path tmp = file;
    tmp += fmt::format(".{:08x}.tmp", rd());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            fs::remove(tmp, ec);
            return base::MakeError(fmt::format("cannot write {}", base::EscapePath(file)));
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return base::MakeError(
            fmt::format("cannot replace {}: {}", base::EscapePath(file), ec.message()));
    }
    return {};
}

std::string MapResourceRoot(std::string_view root) {
    if (root == "Level" || root == "LevelHard" || root == "SpecialLevel")
        return "level";
    return std::string(root);
}

std::string LevelResourcePath(std::string_view root, int n) {
    return fmt::format("{}/Lv_{}", MapResourceRoot(root), n);
}

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie]))
                ++ie;
            while (je < b.size() && digit(b[je]))
                ++je;
            std::string_view na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            while (na.size() > 1 && na.front() == '0')
                na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0')
                nb.remove_prefix(1);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

base::Result<std::vector<std::string>> ListFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return base::MakeError(fmt::format("{} is not a folder", base::EscapePath(folder)));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.is_regular_file() && e.path().extension() != ".meta")
            names.push_back(e.path().filename().string());
    }
    if (ec)
        return base::MakeError(
            fmt::format("cannot read the folder {}: {}", base::EscapePath(folder), ec.message()));
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return NaturalLess(x, y); });
    return names;
}

}  // namespace gameplay::devtools
