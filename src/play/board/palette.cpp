#include "play/board/palette.h"

#include "base/log.h"
#include "core/config.h"

namespace gameplay {

Color Palette::GetColor(int32_t id, TypeLevel typeLevel) const {
    if (id == kHiddenLayer && typeLevel == TypeLevel::Hiden)
        return kHiddenLayerColor;
    if (colors_.empty())
        return Color{};
    if (id < 0 || id >= size())
        return colors_.front();
    return colors_[static_cast<size_t>(id)];
}

Palette BuiltInPalette() {
    // Mirrors assets/config/palette.json. Chosen so every pair stays apart
    // (CIE76 distance) in normal vision and in simulated protan, deutan and
    // tritan vision, with lightness staggered and no colour near black.
    return Palette({
        {200, 200, 200, 255},  // 0 fallback
        {255, 15, 6, 255},     // 1 red
        {0, 55, 218, 255},     // 2 blue
        {240, 255, 0, 255},    // 3 yellow
        {0, 167, 74, 255},     // 4 green
        {255, 187, 47, 255},   // 5 amber
        {170, 96, 165, 255},   // 6 mauve
        {50, 213, 186, 255},   // 7 turquoise
        {255, 101, 255, 255},  // 8 magenta
        {128, 128, 128, 255},  // 9 grey
        {142, 13, 32, 255},    // 10 maroon
        {179, 206, 95, 255},   // 11 olive lime
        {25, 30, 105, 255},    // 12 navy
        {39, 108, 72, 255},    // 13 forest green
        {189, 236, 255, 255},  // 14 ice blue
    });
}

Palette LoadPalette() {
    const base::Json& list = core::config::Find("palette", "/colors");
    if (!list.is_array() || list.empty()) {
        base::log::Warning(
            "palette: assets/config/palette.json has no \"colors\"; built-in palette");
        return BuiltInPalette();
    }
    std::vector<Color> colors;
    for (size_t i = 0; i < list.size(); ++i) {
        const base::Json& e = list[i];
        const base::Json* rgba = e.is_object() && e.contains("rgba") ? &e["rgba"] : &e;
        bool ok = rgba->is_array() && (rgba->size() == 3 || rgba->size() == 4);
        Color c;
        if (ok) {
            int v[4] = {255, 255, 255, 255};
            for (size_t k = 0; k < rgba->size(); ++k) {
                const base::Json& x = (*rgba)[k];
                if (!x.is_number_integer() || x.get<int>() < 0 || x.get<int>() > 255)
                    ok = false;
                else
                    v[k] = x.get<int>();
            }
            c = Color{static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                      static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3])};
        }
        if (!ok) {
            base::log::Error(
                "palette: entry {} of assets/config/palette.json is not [r,g,b(,a)] in 0..255; "
                "using the built-in palette",
                i);
            return BuiltInPalette();
        }
        colors.push_back(c);
    }
    return Palette(std::move(colors));
}

}  // namespace gameplay
