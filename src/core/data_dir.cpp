/*
 * Chooses the folder for stored data and checks that it can be used. A given folder wins over the
 * default taken from the environment. Read-only callers just need the folder to exist; for others
 * it is created and then tested by writing and removing a small probe file. Success gives an
 * absolute path where one can be formed, failure a message for the user.
 */
#include "core/data_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "base/escape.h"

namespace core {
namespace fs = std::filesystem;

fs::path DefaultDataDir() {
    // Relative values are invalid by the XDG rules and are ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "watersort";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return fs::path(home) / ".local" / "share" / "watersort";
    return {};
}

// An empty path means "not given" here, so def.given stays unset and the default applies. The
// other overload refuses a given but empty path.
base::Result<fs::path> ResolveDataDir(const fs::path& override) {
    DataDirDef def;
    if (!override.empty())
        def.given = override;
    return ResolveDataDir(def);
}

base::Result<fs::path> ResolveDataDir(const DataDirDef& def) {
    if (def.given && def.given->empty()) {
        return base::MakeError(
            "--data-dir is empty: give a folder, or leave the option out for the default one");
    }
    const fs::path dir = def.given ? *def.given : DefaultDataDir();
    if (dir.empty()) {
        return base::MakeError(
            "no data folder: neither XDG_DATA_HOME nor HOME is set (give --data-dir DIR)");
    }
    std::error_code ec;
    // Returns before anything below can create a folder or file.
    if (def.readOnly) {
        if (!fs::is_directory(dir, ec)) {
            return base::MakeError(
                fmt::format("there is no data folder {}{}", base::EscapePath(dir),
                            fs::exists(dir, ec) ? " (a file of that name is there)"
                                                : " (nothing is stored there)"));
        }
        fs::path absolute = fs::absolute(dir, ec);
        return ec ? dir : absolute;
    }
    // A folder that already exists is not an error.
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        return base::MakeError(
            fmt::format("cannot create the data folder {}: {}", base::EscapePath(dir),
                        ec ? ec.message() : std::string("a file of that name is in the way")));
    }
    // Permission bits do not tell the whole story (read-only mounts, ACLs):
    // write a probe file.
    const fs::path probe = dir / fmt::format(".write-probe-{}", ::getpid());
    // A nonzero errno from the hook stands in for a failed open. With EROFS, for example, fd
    // becomes -1, the retry is skipped and the message reports EROFS.
    const int faked = def.probeFault ? def.probeFault(probe) : 0;
    // Created new, never through a link; a probe left by a killed process of
    // the same pid is removed (unlink takes a link itself, not its target).
    const auto openProbe = [&] {
        // O_EXCL makes the open fail with EEXIST if the name is taken, which triggers the single
        // retry below.
        return ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    };
    int fd = faked != 0 ? -1 : openProbe();
    if (fd < 0 && faked == 0 && errno == EEXIST) {
        ::unlink(probe.c_str());
        fd = openProbe();
    }
    // Opening alone is not enough proof: writing one byte also catches failures that appear on
    // write, such as a full disk.
    if (fd < 0 || ::write(fd, "x", 1) != 1) {
        // Saved first, because close and unlink may change errno.
        const int err = faked != 0 ? faked : errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
        return base::MakeError(fmt::format("the data folder {} is not writable: {}",
                                           base::EscapePath(dir), std::strerror(err)));
    }
    ::close(fd);
    ::unlink(probe.c_str());
    // If no absolute form can be made, the path is returned as it was chosen.
    fs::path absolute = fs::absolute(dir, ec);
    return ec ? dir : absolute;
}

}  // namespace core
