#pragma once
// The persistent key-value settings store. Values are typed: the same key may
// hold an int, a float and a string at once, each read back only by its type.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace core {

enum class ValueType { Int = 0, Float = 1, String = 2 };

struct SettingsEntry {
    std::string key;
    ValueType type;
    std::string text;  // the value as text, for listing
};

// One write of a batch; also how a store keeps writes that have not landed.
struct SettingsWrite {
    enum class Op { Set, DeleteTyped, DeleteKey, DeleteAll };
    Op op = Op::Set;
    std::string key;
    ValueType type = ValueType::Int;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// Writes that land together or not at all (one transaction), in order.
class SettingsBatch {
  public:
    void SetInt(const std::string& key, int32_t value) {
        writes_.push_back({SettingsWrite::Op::Set, key, ValueType::Int, value, 0, {}});
    }
    void SetFloat(const std::string& key, float value) {
        writes_.push_back({SettingsWrite::Op::Set, key, ValueType::Float, 0, value, {}});
    }
    void SetString(const std::string& key, const std::string& value) {
        writes_.push_back({SettingsWrite::Op::Set, key, ValueType::String, 0, 0, value});
    }
    void DeleteKey(const std::string& key) {
        writes_.push_back({SettingsWrite::Op::DeleteKey, key, ValueType::Int, 0, 0, {}});
    }
    void DeleteKey(const std::string& key, ValueType type) {
        writes_.push_back({SettingsWrite::Op::DeleteTyped, key, type, 0, 0, {}});
    }
    bool empty() const { return writes_.empty(); }
    const std::vector<SettingsWrite>& writes() const { return writes_; }

  private:
    std::vector<SettingsWrite> writes_;
};

class ISettingsStore {
  public:
    virtual ~ISettingsStore() = default;

    virtual int32_t GetInt(const std::string& key, int32_t defaultValue) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;

    // A write is durable when the call returns, or, when the database cannot
    // take it now (locked by another process, a full disk), kept in memory in
    // order, read back from there and retried until it lands (RetryPending).
    virtual void SetInt(const std::string& key, int32_t value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    // Every write of the batch in one transaction: all land or none.
    virtual void Apply(const SettingsBatch& batch) = 0;

    // Any type stored under the key.
    virtual bool HasKey(const std::string& key) = 0;
    virtual bool HasKey(const std::string& key, ValueType type) = 0;
    // Removes every type under the key (or only one).
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key, ValueType type) = 0;
    virtual void DeleteAll() = 0;
    // Every entry, ordered by key and then type.
    virtual std::vector<SettingsEntry> List() = 0;

    // Kept for callers that save explicitly; writes are already durable.
    virtual void Save() = 0;

    // Tries again to store writes kept in memory; cheap when there are none,
    // and at most one attempt a second. The game calls it once a frame.
    virtual void RetryPending() {}
    // Writes kept in memory that have not landed yet.
    virtual size_t PendingWrites() { return 0; }

    // The entry as stored, as text (an int's digits, a string's bytes), also
    // when the typed read refuses it ('abc' or 2^40 under an int): a repair
    // keeps the original. Absent: nullopt.
    virtual std::optional<std::string> GetStoredText(const std::string& key, ValueType type);

    // The end of the store's use (the game's exit): writes still kept in
    // memory get a last attempt and, when that fails, go to a recovery
    // journal beside the database, replayed at the next open. An error says
    // what was lost when even that failed. Later calls do nothing.
    virtual base::Result<void> Close() { return {}; }

    // Game code never checks a write (a failed write is logged and the game
    // carries on); tools that must tell the user take the last failure here.
    // Returns the message of the most recent failed write and forgets it.
    virtual std::optional<std::string> TakeWriteError() { return std::nullopt; }
};

// A store in memory, for tests and tools.
std::unique_ptr<ISettingsStore> MakeMemorySettingsStore();

// The store the game uses. Defaults to an in-memory store until one is installed.
ISettingsStore& Settings();
void InstallSettings(std::unique_ptr<ISettingsStore> store);
// Closes the installed store (ISettingsStore::Close) and installs an empty
// one in its place; the error says what could not be kept.
base::Result<void> CloseSettings();

std::string ValueTypeName(ValueType type);
std::optional<ValueType> ParseValueType(const std::string& name);

}  // namespace core
