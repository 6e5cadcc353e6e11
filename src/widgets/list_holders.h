#pragma once
// Lists that screens keep as one entry of a list of lists: pictures per page,
// tube models per page, integers, and the shop's tiles of one page. Each
// field has a capitalised accessor as well. The two plain-value holders are
// JSON records (layout and config files list them); the others hold handles
// to scene objects, which screens fill when they bind their nodes.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/behaviour.h"
#include "engine/node.h"

namespace meta {

class ItemTubeControl;
class ItemThemeControl;
class ItemWaterControl;

struct ArraySprite {
    std::vector<std::string> sprites;  // picture names, as Image::sprite holds them
    std::vector<std::string>& Sprites() { return sprites; }
    const std::vector<std::string>& Sprites() const { return sprites; }
};
WATERSORT_JSON_RECORD(ArraySprite, sprites)

struct ArrayInt {
    std::vector<int32_t> values;
    std::vector<int32_t>& Values() { return values; }
    const std::vector<int32_t>& Values() const { return values; }
};
WATERSORT_JSON_RECORD(ArrayInt, values)

// Scene objects of one page (the tube models of a board page).
struct ArrayGameObjest {
    std::vector<engine::NodeId> arrayGameObjests;
    std::vector<engine::NodeId>& ArrayGameObjests() { return arrayGameObjests; }
    const std::vector<engine::NodeId>& ArrayGameObjests() const { return arrayGameObjests; }
};

// The shop's tube, theme and lid tiles of one page.
struct ArrayItemTube {
    std::vector<engine::Ref<ItemTubeControl>> itemTubeControls;
    std::vector<engine::Ref<ItemTubeControl>>& ItemTubeControls() { return itemTubeControls; }
    const std::vector<engine::Ref<ItemTubeControl>>& ItemTubeControls() const {
        return itemTubeControls;
    }
};

struct ArrayItemTheme {
    std::vector<engine::Ref<ItemThemeControl>> itemThemeControls;
    std::vector<engine::Ref<ItemThemeControl>>& ItemThemeControls() { return itemThemeControls; }
    const std::vector<engine::Ref<ItemThemeControl>>& ItemThemeControls() const {
        return itemThemeControls;
    }
};

struct ArrayItemLid {
    std::vector<engine::Ref<ItemWaterControl>> itemWaterControls;
    std::vector<engine::Ref<ItemWaterControl>>& ItemWaterControls() { return itemWaterControls; }
    const std::vector<engine::Ref<ItemWaterControl>>& ItemWaterControls() const {
        return itemWaterControls;
    }
};

}  // namespace meta
