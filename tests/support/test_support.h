#pragma once
// Shared fixtures for every test suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/settings_store.h"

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

// Installs a fresh in-memory settings store for the duration of a test.
class MemorySettingsFixture : public ::testing::Test {
protected:
    void SetUp() override { core::InstallSettings(core::MakeMemorySettingsStore()); }
    void TearDown() override { core::InstallSettings(nullptr); }
    core::ISettingsStore& settings() { return core::Settings(); }
};

// tests/<relative>
std::filesystem::path TestData(const std::string& relative);

}  // namespace test_support
