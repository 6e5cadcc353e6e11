/*
 * Turns authored resource names into files under one assets root and reads whole files with a size
 * cap. LoadText passes a name to Locate, which tries the root with a few extensions, and hands the
 * path found to ReadFile. The root is process-wide state, set from the environment or the build on
 * first use and replaceable through SetRoot. Failures come back as error results with a readable
 * message.
 */
#include "base/resources.h"

#include "base/escape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace base::resources {
namespace {

std::filesystem::path DefaultRoot() {
    // An empty variable counts as unset.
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
    // Any ".." part is refused, even one that would stay inside: "a/../b" gives an empty path.
    for (const auto& part : rel) {
        if (part == "..")
            return {};
    }
    // The order decides which file wins: for "level/Lv_5", Lv_5.json comes before Lv_5.txt, and
    // the bare name, for callers that give an extension, comes last.
    for (const char* ext : {".json", ".txt", ""}) {
        std::filesystem::path p = Root() / rel;
        // Appends to the file name instead of replacing an extension, so "a.b" becomes "a.b.json".
        p += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    }
    return {};
}

namespace {

// Uses a larger unit only when it divides evenly: 16777216 gives "16 MiB", 2048 gives "2 KiB", but
// 1536 stays "1536 bytes".
std::string SizeText(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<std::string> ReadFile(const std::filesystem::path& file, size_t maxBytes) {
    // The code is not examined: a path that cannot be checked goes on to open, whose errno
    // explains the failure.
    std::error_code ec;
    // A folder opens as a stream and reads as nothing: say what it is.
    if (std::filesystem::is_directory(file, ec))
        return MakeError(EscapePath(file) + " is a folder, not a file");
    // O_NONBLOCK: opening a FIFO with no writer would wait for one forever;
    // it is refused below once fstat says what it is.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return MakeError("cannot open " + EscapePath(file) + ": " + std::strerror(errno));
    // Closes the descriptor on every return below, errors included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return MakeError("cannot read " + EscapePath(file) + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return MakeError(EscapePath(file) +
                         " is not a regular file (a device, pipe or socket); give a file");
    const auto overCap = [&] {
        return MakeError(EscapePath(file) + " is larger than " + SizeText(maxBytes) +
                         ", far more than any real one; give the right file");
    };
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
        return overCap();
    // Checked again while reading: a file may grow after fstat looked.
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return MakeError("cannot read " + EscapePath(file) + ": " + std::strerror(errno));
        if (n == 0)
            break;
        // Tested before appending, so the text cannot grow past the cap; a file of exactly
        // maxBytes is accepted.
        if (text.size() + static_cast<size_t>(n) > maxBytes)
            return overCap();
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

Result<std::string> LoadText(std::string_view resourcePath) {
    std::filesystem::path p = Locate(resourcePath);
    // Absolute names, names with ".." and names with no matching file all end here with the same
    // message.
    if (p.empty()) {
        return MakeError("no resource \"" + std::string(resourcePath) + "\" under " +
                         Root().string());
    }
    return ReadFile(p);
}

}  // namespace base::resources
