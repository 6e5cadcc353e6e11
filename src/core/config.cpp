/*
 * Loads JSON configuration files on first request, keeps them parsed in a process-wide cache and
 * looks values up by JSON pointer. Find reads through the cache; the two warning functions share a
 * set of keys already reported, so repeated lookups do not flood the log. One mutex guards both
 * containers.
 */
#include "core/config.h"

#include <map>
#include <mutex>
#include <set>

#include "base/log.h"
#include "base/resources.h"

namespace core::config {
namespace {

struct Cache {
    std::mutex mutex;
    std::map<std::string, base::Json, std::less<>> files;
    std::set<std::string> warned;
};

Cache& GetCache() {
    static Cache cache;
    return cache;
}

// A single static null gives Find something to return by reference when nothing matches.
const base::Json& NullJson() {
    static const base::Json null;
    return null;
}

}  // namespace

// The result refers into the cache. Map nodes do not move when other files are added, so it stays
// valid until Reload clears them.
const base::Json& Find(std::string_view file, std::string_view pointer) {
    Cache& c = GetCache();
    std::lock_guard lock(c.mutex);
    auto it = c.files.find(file);
    if (it == c.files.end()) {
        // Stays null if loading or parsing fails, and is cached all the same: the failure is
        // logged once and the file is not tried again before Reload.
        base::Json doc;
        auto text = base::resources::LoadText("config/" + std::string(file));
        if (!text) {
            base::log::Warning("config: {} (using built-in defaults)", text.error());
        } else {
            try {
                doc = base::Json::parse(*text);
            } catch (const nlohmann::json::exception& e) {
                base::log::Error("config: assets/config/{}.json does not parse: {}", file,
                                 e.what());
            }
        }
        it = c.files.emplace(std::string(file), std::move(doc)).first;
    }
    // A malformed pointer, such as one without a leading slash, throws and is treated as absent.
    try {
        const base::Json::json_pointer ptr{std::string(pointer)};
        if (!it->second.contains(ptr))
            return NullJson();
        return it->second.at(ptr);
    } catch (const nlohmann::json::exception&) {
        return NullJson();
    }
}

void WarnOnce(std::string_view file, std::string_view pointer, std::string_view why) {
    Cache& c = GetCache();
    std::string key = std::string(file) + std::string(pointer);
    {
        std::lock_guard lock(c.mutex);
        // insert reports false for a key already present, so a second warning about the same value
        // is dropped whatever its reason.
        if (!c.warned.insert(key).second)
            return;
    }
    base::log::Warning("config: assets/config/{}.json {} {}; using the built-in default", file,
                       pointer, why);
}

void WarnOutOfRange(std::string_view file, std::string_view pointer, double value, double lo,
                    double hi, double defaultValue) {
    Cache& c = GetCache();
    {
        std::lock_guard lock(c.mutex);
        // Same key as in WarnOnce: a value already reported there gets no range warning.
        if (!c.warned.insert(std::string(file) + std::string(pointer)).second)
            return;
    }
    base::log::Warning(
        "config: assets/config/{}.json {}: {:g} is outside {:g} to {:g}; using the built-in "
        "default {:g}",
        file, pointer, value, lo, hi, defaultValue);
}

void Reload() {
    Cache& c = GetCache();
    std::lock_guard lock(c.mutex);
    c.files.clear();
    c.warned.clear();
}

}  // namespace core::config
