#pragma once
// Writing a file so that a reader sees the old content or the new, never a
// part, and a symlink or a file planted at the temporary name is never
// followed or reused: the bytes go to a new file of a unique name beside the
// target (O_CREAT | O_EXCL | O_NOFOLLOW), are synced, and the file is renamed
// over the target (the folder is synced too, so the rename survives a crash).
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base {

// A file being written; nothing is at the target until Commit. Dropped
// without a Commit, the temporary file is removed.
class AtomicFile {
  public:
    // Creates the temporary file beside `target`. The error names the target.
    static Result<AtomicFile> Create(const std::filesystem::path& target, unsigned mode = 0644);
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // The open descriptor, for writers that need one (a PNG encoder).
    int fd() const { return fd_; }
    const std::filesystem::path& tempPath() const { return temp_; }
    Result<void> Write(std::string_view bytes);
    // Syncs, closes and renames over the target.
    Result<void> Commit();

  private:
    AtomicFile() = default;
    void Discard();

    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path temp_;
};

// The whole file in one go: Create, Write, Commit.
Result<void> WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                             unsigned mode = 0644);

}  // namespace base
