// Behaviour every settings store shares, run on the in-memory store and on
// the SQLite store (which must also keep it across a reopen).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "support/test_support.h"

namespace {

using core::ISettingsStore;
using core::ValueType;

struct StoreKind {
    const char* name;
    bool persistent;
};

class SettingsStoreTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    std::unique_ptr<ISettingsStore> Open() {
        if (!GetParam().persistent)
            return core::MakeMemorySettingsStore();
        auto store = core::OpenSqliteSettingsStore(dir_.path() / "settings.db");
        EXPECT_TRUE(store.ok()) << store.error();
        return std::move(store).value();
    }
    // The same store again: a reopened database, or the same memory store.
    std::unique_ptr<ISettingsStore> Reopen(std::unique_ptr<ISettingsStore> store) {
        if (!GetParam().persistent)
            return store;
        store.reset();
        return Open();
    }

    test_support::TempDir dir_;
};

TEST_P(SettingsStoreTest, TypedEntriesUnderOneKeyAreKeptApart) {
    auto store = Open();
    EXPECT_EQ(store->GetInt("total_time_play", 7), 7);
    EXPECT_FALSE(store->HasKey("total_time_play"));

    store->SetInt("total_time_play", 42);
    store->SetFloat("total_time_play", 2.5f);
    store->SetString("total_time_play", std::string("a\0b\nc", 5));
    store->SetInt("other", -2147483647 - 1);
    store->SetFloat("tiny", 1e-30f);
    store = Reopen(std::move(store));

    EXPECT_EQ(store->GetInt("total_time_play", 0), 42);
    EXPECT_EQ(store->GetFloat("total_time_play", 0), 2.5f);
    EXPECT_EQ(store->GetString("total_time_play", ""), std::string("a\0b\nc", 5));
    EXPECT_EQ(store->GetInt("other", 0), -2147483647 - 1);
    EXPECT_EQ(store->GetFloat("tiny", 0), 1e-30f);
    // A type never written reads as the caller's default.
    EXPECT_EQ(store->GetString("other", "def"), "def");
    EXPECT_EQ(store->GetFloat("other", 9.f), 9.f);

    // Overwrite keeps one entry per (key, type).
    store->SetInt("total_time_play", 43);
    const auto list = store->List();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].key, "other");
    EXPECT_EQ(list[0].text, "-2147483648");
    EXPECT_EQ(list[2].key, "total_time_play");
    EXPECT_EQ(list[2].type, ValueType::Int);
    EXPECT_EQ(list[2].text, "43");
    EXPECT_EQ(list[3].type, ValueType::Float);
    EXPECT_EQ(list[3].text, "2.5");
    EXPECT_EQ(list[4].type, ValueType::String);
}

TEST_P(SettingsStoreTest, HasKeyAndDelete) {
    auto store = Open();
    store->SetInt("k", 1);
    store->SetFloat("k", 1.f);
    store->SetString("s", "x");
    EXPECT_TRUE(store->HasKey("k"));
    EXPECT_TRUE(store->HasKey("k", ValueType::Float));
    EXPECT_FALSE(store->HasKey("k", ValueType::String));

    store->DeleteKey("k", ValueType::Int);
    store = Reopen(std::move(store));
    EXPECT_FALSE(store->HasKey("k", ValueType::Int));
    EXPECT_TRUE(store->HasKey("k", ValueType::Float));
    EXPECT_EQ(store->GetInt("k", 5), 5);

    store->DeleteKey("k");
    store = Reopen(std::move(store));
    EXPECT_FALSE(store->HasKey("k"));
    EXPECT_TRUE(store->HasKey("s"));

    store->DeleteAll();
    store = Reopen(std::move(store));
    EXPECT_TRUE(store->List().empty());
    EXPECT_FALSE(store->TakeWriteError().has_value());
}

// SQL text in keys and values is data, never a statement.
TEST_P(SettingsStoreTest, QuotesInKeysAndValuesAreData) {
    auto store = Open();
    const std::string key = "x'); DROP TABLE settings; --";
    store->SetString(key, "'\"");
    store->SetInt("plain", 1);
    store = Reopen(std::move(store));
    EXPECT_EQ(store->GetString(key, ""), "'\"");
    EXPECT_EQ(store->GetInt("plain", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreTest,
                         ::testing::Values(StoreKind{"Memory", false}, StoreKind{"Sqlite", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
