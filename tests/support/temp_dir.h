#pragma once
// Temporary folders and test data paths: plain file helpers that every suite
// can use, the solver's and the level record's too (they link no engine).
#include <filesystem>
#include <string>

namespace test_support {

// A fresh temporary folder, removed at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// tests/<relative>
std::filesystem::path TestData(const std::string& relative);

}  // namespace test_support
