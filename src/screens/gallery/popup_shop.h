#pragma once
// The theme gallery (layouts/gallery.json): the 36 skins of the profile in a
// vertically scrolling grid of rows (ThemeItem) of tiles
// (ThemeShopController), with the unlocked and in-use marks; select an
// unlocked skin, unlock a random locked skin of the kind shown for 150 gems,
// or unlock the highlighted skin by a rewarded ad. Everything it changes is
// in the profile; a background change reaches the board at once.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "profile/theme_data.h"
#include "screens/game/scene_context.h"

namespace engine {
class Popup;
class ListView;
}  // namespace engine

namespace gameplay {

// One tile of a row, and the skin it shows (-1: hidden).
struct ThemeShopController {
    engine::NodeId node, imageIconSkin, goLock, goSelected, goSelectingUnlocked, goSelectingLocked,
        iconPreview, imgTag, imgTagText;
    int32_t skinID = -1;
};

// One row of the grid: its tiles, four slots.
struct ThemeItem {
    engine::NodeId row;
    std::array<ThemeShopController, 4> themeControllers;
};

class PopupShop : public engine::BehaviourOf<PopupShop> {
  public:
    static constexpr int32_t kUnlockPrice = 150;
    static constexpr int kSkinCount = 36;
    // Tile pitch in canvas units: four tiles a row when the canvas holds four.
    static constexpr float kTilePitch = 200;

    engine::NodeId popupRoot;  // "PopupShop"
    engine::NodeId panel, m_LoopListViewTheme, rowTemplate;
    engine::NodeId goSelected, buttonSelect, buttonAds, buttonUnlock, btnBack;
    engine::NodeId btnSwapTheme, btnSwapBottle, btnSwapLid, txtGems, txtKind;
    engine::NodeId panelBackShop, imgPreview, txtPreview, btnClosePreview;
    engine::NodeId popupRewardTheme, imgNewTheme, btnClaim, btnLater;

    TypeSkin typeSkin = TypeSkin::Theme;
    int32_t currentID = 0;
    int countItemInRow = 3;
    int32_t idUnlockNew = -1;

    // Opens the free-gem popup when gems are short; set by the scene builder (null-safe).
    std::function<void()> openFreeGemPopup;
    // What the open gallery hides wholly (the shop's panel under it): hidden
    // once the gallery is in, shown again as it starts to close, so a frame
    // does not draw a screen nobody sees. Set by the scene builder (null: none).
    engine::NodeId covers;
    // The dimming under it (the shop's): folded into the gallery's own while
    // covered, so the screen is dimmed once, as dark as before.
    engine::NodeId coversDim;

    static PopupShop* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                           const SceneContext& ctx);
    static PopupShop* Build(const SceneContext& ctx);

    void Open();
    void OnClickBack();
    bool shown() const;

    void RefeshScrollView(int32_t newId);
    void SwapShop(int index);
    void OnClickAds();
    void OnClickUnlock();
    void OnClickLater();
    void OnClickClaim();
    void OnClickSelect();
    // A tap on the tile showing `skinID`.
    void OnClickTheme(int32_t skinID);
    int RowCount() const;
    // The tile node showing skin `id` now, or null when its row is not shown.
    engine::NodeId TileOf(int32_t id) const;

    const char* TypeName() const override { return "PopupShop"; }

  private:
    engine::Popup* PopupWidget() const;
    engine::ListView* List() const;
    void SetUp();
    void PopulateItem(engine::NodeId row, int rowIndex);
    ThemeItem& RowTiles(engine::NodeId row);
    void SetThemeStatus(ThemeShopController& t, int n);
    void ShowActions(bool select, bool inUse, bool ads);
    void RefreshGems();
    void ApplyToBoard(TypeSkin kind);
    bool IsUnlocked(int32_t id) const;
    const ThemeData* Skin(int32_t id) const;
    int32_t CurrentOf(TypeSkin kind) const;
    void SetCurrent(TypeSkin kind, int32_t id);
    void ShowMessage(const char* text);

    void Uncover();

    SceneContext ctx_;
    std::vector<ThemeItem> rows_;
    bool rewardPending_ = false;
    bool covering_ = false;  // `covers` hidden by us
    bool playBlocked_ = false;  // the play blocker shown by us
    float ownDim_ = 0;       // the gallery's dimming alpha while not covering
};

}  // namespace gameplay
