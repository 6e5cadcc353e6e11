#include "core/move_aside.h"

#include <fmt/format.h>

#include <ctime>
#include <string>
#include <system_error>

#include "base/escape.h"

namespace core {

namespace fs = std::filesystem;

namespace {

std::string TimestampSuffix() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
    return buf;
}

// The error_code forms only: a folder we may not read must not throw.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

base::Result<fs::path> MoveAsideUnreadable(const fs::path& path, std::string_view what) {
    const std::string stem = path.string() + ".unreadable-" + TimestampSuffix();
    fs::path target = stem;
    for (int n = 2; Exists(target) || Exists(target.string() + "-wal"); ++n)
        target = stem + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        return base::MakeError(fmt::format("cannot move the unreadable {} {} aside to {}: {}", what,
                                           base::EscapePath(path), base::EscapePath(target),
                                           ec.message()));
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path journal = path.string() + suffix;
        if (!Exists(journal))
            continue;
        fs::rename(journal, target.string() + suffix, ec);
        if (ec) {
            // A stale journal next to a fresh database would be read back into it.
            fs::remove(journal, ec);
            if (ec) {
                return base::MakeError(fmt::format("cannot move {} aside: {}",
                                                   base::EscapePath(journal), ec.message()));
            }
        }
    }
    return target;
}

}  // namespace core
