#include "meta/theme_data.h"

#include <string>

#include "core/config.h"
#include "engine/log.h"

namespace meta {
namespace {

engine::Result<std::vector<ThemeData>> FromJson(const engine::Json& j) {
    if (!j.is_array())
        return engine::MakeError("\"themeDatas\" is not a list");
    std::vector<ThemeData> skins;
    try {
        skins = j.get<std::vector<ThemeData>>();
    } catch (const nlohmann::json::exception& e) {
        return engine::MakeError(e.what());
    }
    // Positions serve as ids in the lock lists and the shop; a gap or a swap is an authoring fault.
    for (size_t n = 0; n < skins.size(); ++n) {
        if (skins[n].id != static_cast<int32_t>(n)) {
            return engine::MakeError("entry " + std::to_string(n) + " has id " +
                                     std::to_string(skins[n].id) +
                                     "; list the skins in id order from 0");
        }
    }
    return skins;
}

}  // namespace

engine::Result<std::vector<ThemeData>> ParseThemeDatas(std::string_view text) {
    try {
        const engine::Json j = engine::Json::parse(text);
        if (!j.is_object() || !j.contains("themeDatas")) {
            return engine::MakeError("expected an object with \"themeDatas\"");
        }
        return FromJson(j.at("themeDatas"));
    } catch (const nlohmann::json::exception& e) {
        return engine::MakeError(e.what());
    }
}

std::vector<ThemeData> LoadThemeDatas() {
    const engine::Json& j = core::config::Find("skins", "/themeDatas");
    auto skins = FromJson(j);
    if (!skins) {
        engine::log::Error("skins: assets/config/skins.json: {}; no skins are available",
                           skins.error());
        return {};
    }
    return std::move(*skins);
}

}  // namespace meta
