#pragma once
// The level map (layouts/map.json): a popup over the play screen with the
// endless list of level tiles, opened by the HUD's map button. It opens
// scrolled to the current level; a tap on an open tile closes the loading
// curtain and starts that level in normal play behind it. It closes by its
// close button, by Escape and by a tap outside its panel, and at once when
// the level under it is won (the win must not hide behind it).
#include "engine/behaviour.h"
#include "engine/layout.h"
#include "screens/game/scene_context.h"

namespace engine {
class Popup;
}

namespace gameplay {

class ScrollViewCustom;

// The map's nodes, by their names in the layout.
struct MapListNodes {
    engine::NodeId popupRoot;      // "MapListControl": the popup (dims the screen)
    engine::NodeId btnOutsideMap;  // the dimming around the panel: a tap there closes
    engine::NodeId panelMap, txtTitleMap;
    engine::NodeId scrollView;   // "ScrollViewCustom": the visible area of the list
    engine::NodeId rowTemplate;  // "RowMapChil" with its one tile "MapChil"
    engine::NodeId btnCloseMap, btnGotoLocation;
};

class MapListControl : public engine::Behaviour, public MapListNodes {
  public:
    using NodeIds = MapListNodes;

    // Binds the map to the nodes of layouts/map.json built into `layout`;
    // null (with the error reported) when one is missing.
    static MapListControl* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                const SceneContext& ctx);

    void Open();
    void Close();
    void CloseIntant();
    // The go-to-current-level button.
    void GotoLocation();
    // Ends of "popupin" and "popupout" (through the popup widget).
    void EndIn();
    void Deactive();
    // A tap on the open tile of tile index `index` (level number - 1).
    void Choose(int index);

    bool shown() const;
    bool choosing() const { return choosing_; }
    ScrollViewCustom* list() const;

    void Update(float dt) override;
    const char* TypeName() const override { return "MapListControl"; }

  private:
    engine::Popup* PopupWidget() const;
    void StartChosen(int level);
    SceneContext ctx_;
    bool choosing_ = false;  // the curtain is closing for a chosen level
};

}  // namespace gameplay
