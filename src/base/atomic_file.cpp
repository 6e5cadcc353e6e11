#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "base/escape.h"

namespace base {

namespace fs = std::filesystem;

namespace {

std::string TempSuffix() {
    // Unique within the process by the counter, across processes by the pid
    // and a random part (a name left by a crash, or planted, is not reused).
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 rng{
        std::random_device{}() ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return fmt::format(".tmp-{}-{}-{:08x}", ::getpid(), counter.fetch_add(1), rng());
}

std::string Why(int err) {
    return std::strerror(err);
}

// Syncs the folder so the rename itself is on disk.
void SyncFolder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<AtomicFile> AtomicFile::Create(const fs::path& target, unsigned mode) {
    if (target.empty() || !target.has_filename())
        return MakeError(fmt::format("cannot write {}: not a file name", EscapePath(target)));
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(target, ec)))
        return MakeError(fmt::format("cannot write {}: it is a folder", EscapePath(target)));
    AtomicFile f;
    f.target_ = target;
    for (int attempt = 0; attempt < 8; ++attempt) {
        f.temp_ = target;
        f.temp_ += TempSuffix();
        f.fd_ = ::open(f.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       static_cast<mode_t>(mode));
        if (f.fd_ >= 0)
            return f;
        if (errno != EEXIST)
            break;
    }
    const int err = errno;
    f.temp_.clear();
    return MakeError(fmt::format("cannot write {}: {}", EscapePath(target), Why(err)));
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        Discard();
        fd_ = std::exchange(other.fd_, -1);
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
    }
    return *this;
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

Result<void> AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0)
        return MakeError(fmt::format("cannot write {}: the file is closed", EscapePath(target_)));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            return MakeError(fmt::format("cannot write {}: {}", EscapePath(target_), Why(err)));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Result<void> AtomicFile::Commit() {
    if (fd_ < 0)
        return MakeError(fmt::format("cannot write {}: the file is closed", EscapePath(target_)));
    // A full disk may only show at the sync or the close.
    if (::fsync(fd_) != 0) {
        const int err = errno;
        Discard();
        return MakeError(fmt::format("cannot write {}: {}", EscapePath(target_), Why(err)));
    }
    const int closed = ::close(fd_);
    const int closeErr = errno;
    fd_ = -1;
    if (closed != 0) {
        Discard();
        return MakeError(fmt::format("cannot write {}: {}", EscapePath(target_), Why(closeErr)));
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        Discard();
        return MakeError(fmt::format("cannot replace {}: {}", EscapePath(target_), Why(err)));
    }
    temp_.clear();
    SyncFolder(target_.parent_path());
    return {};
}

Result<void> WriteFileAtomic(const fs::path& target, std::string_view bytes, unsigned mode) {
    auto f = AtomicFile::Create(target, mode);
    if (!f)
        return MakeError(f.error());
    if (auto ok = f->Write(bytes); !ok)
        return ok;
    return f->Commit();
}

}  // namespace base
