#pragma once
// The persistent key-value settings store. Values are typed: the same key may
// hold an int, a float and a string at once, each read back only by its type.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {

enum class ValueType { Int = 0, Float = 1, String = 2 };

struct SettingsEntry {
    std::string key;
    ValueType type;
    std::string text;  // the value as text, for listing
};

class ISettingsStore {
  public:
    virtual ~ISettingsStore() = default;

    virtual int32_t GetInt(const std::string& key, int32_t defaultValue) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;

    // Every write is durable when the call returns.
    virtual void SetInt(const std::string& key, int32_t value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;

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

std::string ValueTypeName(ValueType type);
std::optional<ValueType> ParseValueType(const std::string& name);

}  // namespace core
