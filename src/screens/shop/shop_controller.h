#pragma once
// The skins shop (layouts/shop.json): a popup with three tabs (tubes,
// background themes, lids), each a row of pages of tiles that snap to the
// centre, with page dots and the page's description. An open tile is
// selected by a tap; a locked tile of the first page is unlocked by a
// rewarded ad. Selections and unlocks are plain keys of the store; when the
// shop closes, each kind whose selection changed is applied to the board
// (a tube change waits for a running pour, as the board's rebuild does).
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "screens/game/scene_context.h"
#include "screens/shop/shop_catalog.h"

namespace engine {
class Popup;
}

namespace gameplay {

// One tile slot: `index` -1 for a slot without a picture.
struct ShopTile {
    engine::NodeId node, imgItem, objLock, objAds;
    int index = -1;
    int typeObj = 0;
};

class ShopController : public engine::BehaviourOf<ShopController> {
  public:
    // The nodes, by their names in the layout.
    engine::NodeId popupRoot;  // "ShopPopup"
    engine::NodeId panelShop;  // the panel in it
    engine::NodeId txtTile, txtDes;
    std::array<engine::NodeId, shop::kKindCount> toggles;  // toggleTube, toggleTheme, toggleLid
    engine::NodeId panelTube, panelTheme, panelWater;      // the scroll areas
    engine::NodeId objSelectTube, objSelectTheme, objSelectWater;
    engine::NodeId tileTemplate, listPaperControl, dotTemplate;
    engine::NodeId btnCloseShop, btnGallery;

    bool isInit = false;
    std::array<shop::TabCatalog, shop::kKindCount> catalogs;
    // Per tab, per page, the tile slots.
    std::array<std::vector<std::vector<ShopTile>>, shop::kKindCount> tiles;
    std::array<shop::Selection, shop::kKindCount> old;  // at opening
    int tab = 0;

    // Opens the theme gallery over the shop; set by the scene builder (null: no button effect).
    std::function<void()> openGallery;

    static ShopController* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                const SceneContext& ctx);
    static ShopController* Build(const SceneContext& ctx);

    void Open();
    void Close();
    void EndIn();
    void Deactive();
    void ChangeToggleIndex(int index);
    void CallEndLeg(int index);
    // A tap on tile `item` of page `page` of the kind.
    void Select(shop::ShopKind kind, int page, int item);
    bool shown() const;
    // The page of the tab now centred.
    int PageOf(shop::ShopKind kind) const;
    engine::NodeId TileNode(shop::ShopKind kind, int page, int item) const;
    engine::NodeId MarkerOf(shop::ShopKind kind) const;

    const char* TypeName() const override { return "ShopController"; }

  private:
    engine::Popup* PopupWidget() const;
    engine::NodeId PanelOf(shop::ShopKind kind) const;
    void SetUpTiles();
    void BuildTab(shop::ShopKind kind);
    void InitTile(shop::ShopKind kind, ShopTile& t, int index, int page);
    shop::TileState StateOfTile(shop::ShopKind kind, int page, int item) const;
    void PutMarker(shop::ShopKind kind, shop::Selection s);
    void InitDots(int index, int count);
    void AskUnlock(shop::ShopKind kind, int page, int item);
    void ApplyChanges();
    void ApplyTheme(shop::Selection s);

    SceneContext ctx_;
    bool rewardPending_ = false;  // a rewarded ad asked for and not closed yet
};

}  // namespace gameplay
