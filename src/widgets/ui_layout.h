#pragma once
// Named layouts of one screen: each configuration lists changes to interface
// elements (an anchored position, a size, shown or hidden); switching to a
// layout applies its changes. Authored in the screen's layout file, on the
// node that carries the switcher:
//   "uiLayout": {"current": "portrait", "layouts": [
//     {"id": "wide", "rects": [{"node": "btnShop", "anchorPosition": [-40, 0]},
//                              {"node": "Banner", "sizeDelta": [900, 120]},
//                              {"node": "Tip", "active": false}]}]}
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/behaviour.h"
#include "engine/layout.h"
#include "engine/math.h"

namespace meta {

struct UILayoutConfig {
    // One change to one element. The three kinds share one record so a
    // configuration copies as a plain value (with its screen, by Instantiate).
    struct RectData {
        enum class Kind { AnchorPosition, SizeDelta, Active };
        Kind kind = Kind::AnchorPosition;
        engine::NodeId transform;  // the element
        engine::Vec2 anchorPosition;
        engine::Vec2 sizeDelta;
        bool active = true;

        void SetUp(engine::Engine& e) const;
    };

    std::string id;
    std::vector<RectData> rectData;
};

class UILayout : public engine::BehaviourOf<UILayout> {
  public:
    std::string m_CurrentLayout;
    std::vector<UILayoutConfig> typeLayout;

    const std::string& CurrentLayout() const { return m_CurrentLayout; }
    void SetCurrentLayout(std::string_view id) { SetUp(id); }
    // The last configuration with this id (ordinal comparison); an unknown id
    // changes nothing, not even the current layout's name.
    void SetUp(std::string_view id);
    // Runs the configuration's changes from the last to the first.
    void SetUp(const UILayoutConfig& config);

    void RemapRefs(engine::NodeRemap& map) override {
        for (UILayoutConfig& c : typeLayout)
            for (UILayoutConfig::RectData& r : c.rectData)
                map(r.transform);
    }
    const char* TypeName() const override { return "UILayout"; }
};

// A UILayout on every node of `layout` whose entry has "uiLayout", switched
// to its "current" layout when one is named. An element name the layout
// lacks, or a change of no known kind, is an error naming the file and node.
[[nodiscard]] base::Result<void> BindUILayouts(engine::Engine& e,
                                               const engine::LayoutInstance& layout);
// Lets the layout schema accept the "uiLayout" key; the scene registrations
// call it before anything is built.
void AllowUILayoutKey(engine::LayoutLibrary& layouts);

}  // namespace meta
