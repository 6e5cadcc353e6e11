#include "engine/sprites.h"

#include "base/json.h"

namespace engine {

base::Result<void> Sprites::LoadJson(std::string_view text) {
    try {
        base::Json root = base::Json::parse(text);
        const base::Json& list = root.contains("sprites") ? root["sprites"] : root;
        if (!list.is_object())
            return base::MakeError("sprites: expected an object of sizes by name");
        std::unordered_map<std::string, Vec2> loaded;
        for (auto it = list.begin(); it != list.end(); ++it) {
            loaded[it.key()] = Vec2{it.value().at(0).get<float>(), it.value().at(1).get<float>()};
        }
        for (auto& [k, v] : loaded)
            sizes_[k] = v;
    } catch (const nlohmann::json::exception& e) {
        return base::MakeError(std::string("sprites: ") + e.what());
    }
    return {};
}

}  // namespace engine
