#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "core/settings_store.h"

namespace core {
namespace {

class MemorySettingsStore final : public ISettingsStore {
  public:
    int32_t GetInt(const std::string& key, int32_t def) override {
        std::lock_guard l(m_);
        auto it = ints_.find(key);
        return it == ints_.end() ? def : it->second;
    }
    float GetFloat(const std::string& key, float def) override {
        std::lock_guard l(m_);
        auto it = floats_.find(key);
        return it == floats_.end() ? def : it->second;
    }
    std::string GetString(const std::string& key, const std::string& def) override {
        std::lock_guard l(m_);
        auto it = strings_.find(key);
        return it == strings_.end() ? def : it->second;
    }
    void SetInt(const std::string& key, int32_t v) override {
        std::lock_guard l(m_);
        ints_[key] = v;
    }
    void SetFloat(const std::string& key, float v) override {
        std::lock_guard l(m_);
        floats_[key] = v;
    }
    void SetString(const std::string& key, const std::string& v) override {
        std::lock_guard l(m_);
        strings_[key] = v;
    }
    void Apply(const SettingsBatch& batch) override {
        for (const SettingsWrite& w : batch.writes()) {
            switch (w.op) {
                case SettingsWrite::Op::Set:
                    if (w.type == ValueType::Int)
                        SetInt(w.key, w.intValue);
                    else if (w.type == ValueType::Float)
                        SetFloat(w.key, w.floatValue);
                    else
                        SetString(w.key, w.stringValue);
                    break;
                case SettingsWrite::Op::DeleteTyped:
                    DeleteKey(w.key, w.type);
                    break;
                case SettingsWrite::Op::DeleteKey:
                    DeleteKey(w.key);
                    break;
                case SettingsWrite::Op::DeleteAll:
                    DeleteAll();
                    break;
            }
        }
    }
    bool HasKey(const std::string& key) override {
        std::lock_guard l(m_);
        return ints_.count(key) || floats_.count(key) || strings_.count(key);
    }
    bool HasKey(const std::string& key, ValueType type) override {
        std::lock_guard l(m_);
        switch (type) {
            case ValueType::Int:
                return ints_.count(key) != 0;
            case ValueType::Float:
                return floats_.count(key) != 0;
            case ValueType::String:
                return strings_.count(key) != 0;
        }
        return false;
    }
    void DeleteKey(const std::string& key) override {
        std::lock_guard l(m_);
        ints_.erase(key);
        floats_.erase(key);
        strings_.erase(key);
    }
    void DeleteKey(const std::string& key, ValueType type) override {
        std::lock_guard l(m_);
        switch (type) {
            case ValueType::Int:
                ints_.erase(key);
                break;
            case ValueType::Float:
                floats_.erase(key);
                break;
            case ValueType::String:
                strings_.erase(key);
                break;
        }
    }
    void DeleteAll() override {
        std::lock_guard l(m_);
        ints_.clear();
        floats_.clear();
        strings_.clear();
    }
    std::vector<SettingsEntry> List() override {
        std::lock_guard l(m_);
        std::vector<SettingsEntry> out;
        for (auto& [k, v] : ints_)
            out.push_back({k, ValueType::Int, std::to_string(v)});
        for (auto& [k, v] : floats_)
            out.push_back({k, ValueType::Float, fmt::format("{}", v)});
        for (auto& [k, v] : strings_)
            out.push_back({k, ValueType::String, v});
        std::stable_sort(
            out.begin(), out.end(),
            [](const SettingsEntry& a, const SettingsEntry& b) { return a.key < b.key; });
        return out;
    }
    void Save() override {}

  private:
    std::mutex m_;
    std::map<std::string, int32_t> ints_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::string> strings_;
};

std::unique_ptr<ISettingsStore>& Installed() {
    static std::unique_ptr<ISettingsStore> store = MakeMemorySettingsStore();
    return store;
}

}  // namespace

std::unique_ptr<ISettingsStore> MakeMemorySettingsStore() {
    return std::make_unique<MemorySettingsStore>();
}

ISettingsStore& Settings() {
    return *Installed();
}

void InstallSettings(std::unique_ptr<ISettingsStore> store) {
    Installed() = store ? std::move(store) : MakeMemorySettingsStore();
}

base::Result<void> CloseSettings() {
    auto closed = Installed()->Close();
    Installed() = MakeMemorySettingsStore();
    return closed;
}

std::optional<std::string> ISettingsStore::GetStoredText(const std::string& key, ValueType type) {
    if (!HasKey(key, type))
        return std::nullopt;
    switch (type) {
        case ValueType::Int:
            return std::to_string(GetInt(key, 0));
        case ValueType::Float:
            return fmt::format("{}", GetFloat(key, 0));
        case ValueType::String:
            return GetString(key, "");
    }
    return std::nullopt;
}

std::string ValueTypeName(ValueType type) {
    switch (type) {
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
    }
    return "?";
}

std::optional<ValueType> ParseValueType(const std::string& name) {
    if (name == "int")
        return ValueType::Int;
    if (name == "float")
        return ValueType::Float;
    if (name == "string")
        return ValueType::String;
    return std::nullopt;
}

}  // namespace core
