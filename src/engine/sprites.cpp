#include "engine/sprites.h"

#include "engine/json.h"

namespace engine {

Result<void> Sprites::LoadJson(std::string_view text) {
    try {
        Json root = Json::parse(text);
        const Json& list = root.contains("sprites") ? root["sprites"] : root;
        if (!list.is_object())
            return MakeError("sprites: expected an object of sizes by name");
        std::unordered_map<std::string, Vec2> loaded;
        for (auto it = list.begin(); it != list.end(); ++it) {
            loaded[it.key()] = Vec2{it.value().at(0).get<float>(), it.value().at(1).get<float>()};
        }
        for (auto& [k, v] : loaded)
            sizes_[k] = v;
    } catch (const nlohmann::json::exception& e) {
        return MakeError(std::string("sprites: ") + e.what());
    }
    return {};
}

}  // namespace engine
