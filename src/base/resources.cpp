#include "base/resources.h"

#include "base/escape.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace base::resources {
namespace {

std::filesystem::path DefaultRoot() {
    if (const char* env = std::getenv("WATERSORT_ASSETS"); env != nullptr && *env != '\0') {
        return env;
    }
#ifdef WATERSORT_ASSETS_DIR
    return WATERSORT_ASSETS_DIR;
#else
    return "assets";
#endif
}

std::filesystem::path& RootStorage() {
    static std::filesystem::path root = DefaultRoot();
    return root;
}

}  // namespace

void SetRoot(std::filesystem::path root) {
    RootStorage() = std::move(root);
}
const std::filesystem::path& Root() {
    return RootStorage();
}

std::filesystem::path Locate(std::string_view resourcePath) {
    // Resource paths are authored names; never let one climb out of the root.
    std::filesystem::path rel(resourcePath);
    if (rel.is_absolute())
        return {};
    for (const auto& part : rel) {
        if (part == "..")
            return {};
    }
    for (const char* ext : {".json", ".txt", ""}) {
        std::filesystem::path p = Root() / rel;
        p += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    }
    return {};
}

Result<std::string> ReadFile(const std::filesystem::path& file) {
    std::error_code ec;
    // A folder opens as a stream and reads as nothing: say what it is.
    if (std::filesystem::is_directory(file, ec))
        return MakeError(EscapePath(file) + " is a folder, not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return MakeError("cannot open " + EscapePath(file));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return MakeError("cannot read " + EscapePath(file));
    return ss.str();
}

Result<std::string> LoadText(std::string_view resourcePath) {
    std::filesystem::path p = Locate(resourcePath);
    if (p.empty()) {
        return MakeError("no resource \"" + std::string(resourcePath) + "\" under " +
                         Root().string());
    }
    return ReadFile(p);
}

}  // namespace base::resources
