#include "profile/theme_data.h"

#include <string>

#include "base/log.h"
#include "core/config.h"

namespace meta {
namespace {

base::Result<std::vector<ThemeData>> FromJson(const base::Json& j) {
    if (!j.is_array())
        return base::MakeError("\"themeDatas\" is not a list");
    std::vector<ThemeData> skins;
    try {
        skins = j.get<std::vector<ThemeData>>();
    } catch (const nlohmann::json::exception& e) {
        return base::MakeError(e.what());
    }
    // Positions serve as ids in the lock lists and the shop; a gap or a swap is an authoring fault.
    for (size_t n = 0; n < skins.size(); ++n) {
        if (skins[n].id != static_cast<int32_t>(n)) {
            return base::MakeError("entry " + std::to_string(n) + " has id " +
                                   std::to_string(skins[n].id) +
                                   "; list the skins in id order from 0");
        }
    }
    return skins;
}

}  // namespace

base::Result<std::vector<ThemeData>> ParseThemeDatas(std::string_view text) {
    try {
        const base::Json j = base::Json::parse(text);
        if (!j.is_object() || !j.contains("themeDatas")) {
            return base::MakeError("expected an object with \"themeDatas\"");
        }
        return FromJson(j.at("themeDatas"));
    } catch (const nlohmann::json::exception& e) {
        return base::MakeError(e.what());
    }
}

std::vector<ThemeData> LoadThemeDatas() {
    const base::Json& j = core::config::Find("skins", "/themeDatas");
    auto skins = FromJson(j);
    if (!skins) {
        base::log::Error("skins: assets/config/skins.json: {}; no skins are available",
                         skins.error());
        return {};
    }
    return std::move(*skins);
}

std::vector<engine::SkinPicture> SkinPictures() {
    std::vector<engine::SkinPicture> pictures;
    for (const ThemeData& t : LoadThemeDatas())
        pictures.push_back({t.id, static_cast<int>(t.typeSkin), t.sprite});
    return pictures;
}

}  // namespace meta
