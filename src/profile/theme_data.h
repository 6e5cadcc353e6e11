#pragma once
// One skin: a background, a tube or a lid. All kinds share one id space.
#include <cstdint>
#include <span>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/picture.h"

enum class TypeSkin : int32_t { Theme = 0, Bottle = 1, Lid = 2 };

// The tag shown on a gallery tile.
enum class TypeTheme : int32_t { None = 0, New = 1, Best = 2 };

struct ThemeData {
    int32_t id = 0;
    TypeTheme typeTheme = TypeTheme::None;
    TypeSkin typeSkin = TypeSkin::Theme;
    engine::Picture sprite;
};
WATERSORT_JSON_RECORD(ThemeData, id, typeTheme, typeSkin, sprite)

namespace meta {

// Reads a skin list: a JSON object {"themeDatas": [...]} whose entry n has id n.
base::Result<std::vector<ThemeData>> ParseThemeDatas(std::string_view text);

// The authored skins of assets/config/skins.json; an empty list (and an error
// line) when the file is missing or broken.
std::vector<ThemeData> LoadThemeDatas();

// The authored skins' pictures, as the renderer takes them.
std::vector<engine::SkinPicture> SkinPictures();

}  // namespace meta
