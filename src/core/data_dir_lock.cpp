#include "core/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/escape.h"

namespace core {

namespace fs = std::filesystem;

namespace {

// The pid the holder wrote, as text of digits only (the file is outside input).
std::string ReadHolder(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    std::string pid;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i)
        pid += buf[i];
    return pid;
}

}  // namespace

base::Result<DataDirLock> DataDirLock::Acquire(const fs::path& folder) {
    const fs::path file = folder / kLockFileName;
    // Never through a link: the lock file is written to.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return base::MakeError(fmt::format("cannot open the lock file {}: {}",
                                           base::EscapePath(file), std::strerror(errno)));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        const std::string holder = ReadHolder(fd);
        ::close(fd);
        if (err == EWOULDBLOCK) {
            return base::MakeError(fmt::format(
                "the data folder {} is in use by the game of process {}; close that one first "
                "(or give another --data-dir)",
                base::EscapePath(folder), holder.empty() ? std::string("(unknown)") : holder));
        }
        return base::MakeError(
            fmt::format("cannot lock {}: {}", base::EscapePath(file), std::strerror(err)));
    }
    DataDirLock lock;
    lock.fd_ = fd;
    const std::string pid = fmt::format("{}\n", ::getpid());
    // Only a message reads it: a failure to write the pid does not stop the game.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) > 0)
        ::fdatasync(fd);
    return lock;
}

DataDirLock::DataDirLock(DataDirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DataDirLock::~DataDirLock() {
    Release();
}

void DataDirLock::Release() {
    if (fd_ < 0)
        return;
    // The file stays (removing it would race a process opening it); its pid goes.
    if (::ftruncate(fd_, 0) != 0) {
        // Nothing to do: the next holder overwrites it.
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace core
