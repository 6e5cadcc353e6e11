#pragma once
// Shared fixtures for every test suite.
#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "support/temp_dir.h"

namespace test_support {

// Installs a fresh in-memory settings store for the duration of a test.
class MemorySettingsFixture : public ::testing::Test {
  protected:
    void SetUp() override { core::InstallSettings(core::MakeMemorySettingsStore()); }
    void TearDown() override { core::InstallSettings(nullptr); }
    core::ISettingsStore& settings() { return core::Settings(); }
};

}  // namespace test_support
