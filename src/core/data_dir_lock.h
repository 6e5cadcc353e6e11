#pragma once
// One game at a time on a data folder: two instances would both write
// progress, and the stale one's wins would overwrite the other's. The game
// holds an exclusive lock on a file in the folder while it runs; the lock
// goes with the process (also when it is killed), so it never goes stale.
#include <filesystem>

#include "base/result.h"

namespace core {

inline constexpr const char* kLockFileName = "watersort.lock";

// An exclusive flock on <folder>/watersort.lock, with the holder's pid
// written in the file for the next one to name. Released when dropped.
class DataDirLock {
  public:
    // Fails when another process holds the lock ("... is in use by the game
    // of process 1234 ...") or the lock file cannot be opened.
    static base::Result<DataDirLock> Acquire(const std::filesystem::path& folder);
    DataDirLock(DataDirLock&& other) noexcept;
    DataDirLock& operator=(DataDirLock&& other) noexcept;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock();

  private:
    DataDirLock() = default;
    void Release();
    int fd_ = -1;
};

}  // namespace core
