/*
 * Builds the shop's tabs, pages and tiles from the catalogs, handles taps on them, and passes
 * changed choices on when the shop closes. The first Open creates the tiles; each Open also
 * records the stored selections in old. A tap on an open tile only moves the marker and writes the
 * store; Close then compares the store with old and applies just the kinds that differ. Catalogs,
 * tiles, selections and toggles are arrays indexed by the ShopKind value, and tab holds the index
 * of the one in view. The three tabs share one title, one description and one row of dots, which
 * follow tab.
 */
#include "screens/shop/shop_controller.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "core/settings_store.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/toggle.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "play/session/play_hooks.h"
#include "profile/user_data_manager.h"

namespace gameplay {

using shop::ShopKind;
using shop::TileState;

namespace {

// In enum order, so kKinds[i], toggles[i] and catalogs[i] all speak of the same tab.
constexpr ShopKind kKinds[] = {ShopKind::Tube, ShopKind::Theme, ShopKind::Lid};
constexpr engine::Color kDotOn{1.0f, 0.78f, 0.2f, 1.0f};
constexpr engine::Color kDotOff{1.0f, 1.0f, 1.0f, 0.35f};
constexpr engine::Color kPictureOpen{1, 1, 1, 1};
constexpr engine::Color kPictureLocked{0.72f, 0.74f, 0.82f, 0.9f};
constexpr const char* kLaterPageMessage = "Find more skins in the Gallery!";

int KindIndex(ShopKind k) {
    return static_cast<int>(k);
}

// An equal text is not written again, so repeated calls leave the node untouched.
void SetText(engine::Engine& e, engine::NodeId n, const std::string& text) {
    if (engine::Node* node = e.Get(n); node && node->text && node->text->text != text)
        node->text->text = text;
}

void SetColor(engine::Engine& e, engine::NodeId n, engine::Color c) {
    if (engine::Node* node = e.Get(n); node && node->image)
        node->image->color = c;
}

}  // namespace

// Creates the shop's layout under the canvas and hands it to Bind. Null means there was no engine,
// the layout failed, or Bind refused it; the last two are reported.
ShopController* ShopController::Build(const SceneContext& ctx) {
    if (ctx.engine == nullptr)
        return nullptr;
    engine::Engine& e = *ctx.engine;
    auto layout = e.layouts().Instantiate(e, "shop", ctx.canvas);
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    return Bind(e, *layout, ctx);
}

ShopController* ShopController::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                     const SceneContext& ctx) {
    engine::NodeId root;
    // A local object used only to hold the ids while the names are looked up. It is attached to no
    // node, so nothing that needs engine() or node() may be called on it.
    ShopController probe;
    engine::LayoutBinder bind(layout, "the skins shop");
    bind.Node("Shop", root)
        .Node("ShopPopup", probe.popupRoot)
        .Node("panelShop", probe.panelShop)
        .Node("txtTile", probe.txtTile)
        .Node("txtDes", probe.txtDes)
        .Node("toggleTube", probe.toggles[0])
        .Node("toggleTheme", probe.toggles[1])
        .Node("toggleLid", probe.toggles[2])
        .Node("panelTube", probe.panelTube)
        .Node("panelTheme", probe.panelTheme)
        .Node("panelWater", probe.panelWater)
        .Node("objSelectTube", probe.objSelectTube)
        .Node("objSelectTheme", probe.objSelectTheme)
        .Node("objSelectWater", probe.objSelectWater)
        .Node("shopTile", probe.tileTemplate)
        .Node("listPaperControl", probe.listPaperControl)
        .Node("shopDot", probe.dotTemplate)
        .Node("btnCloseShop", probe.btnCloseShop)
        .Node("btnGallery", probe.btnGallery);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    // Checked before the behaviour is added: BuildTab gives up on a panel without a scroll area,
    // which would leave that tab empty with no message.
    for (engine::NodeId scroll : {probe.panelTube, probe.panelTheme, probe.panelWater}) {
        if (e.GetBehaviour<engine::ScrollArea>(scroll) == nullptr) {
            e.layouts().ReportError(
                "layouts/shop.json: the tab panels need a scroll widget (the pages move in it)");
            return nullptr;
        }
    }
    // PopupWidget's result is used without a null test in Open, Close and elsewhere, so a popup
    // root lacking the widget has to be refused here.
    if (e.GetBehaviour<engine::Popup>(probe.popupRoot) == nullptr) {
        e.layouts().ReportError(
            "layouts/shop.json: node \"ShopPopup\" needs a popup widget (the shop opens it)");
        return nullptr;
    }
    auto* s = e.AddBehaviour<ShopController>(root);
    // The ids are carried over one by one; the rest of the probe stays behind. A node added to the
    // list above must be added here too, or it stays unset in the real controller.
    s->popupRoot = probe.popupRoot;
    s->panelShop = probe.panelShop;
    s->txtTile = probe.txtTile;
    s->txtDes = probe.txtDes;
    s->toggles = probe.toggles;
    s->panelTube = probe.panelTube;
    s->panelTheme = probe.panelTheme;
    s->panelWater = probe.panelWater;
    s->objSelectTube = probe.objSelectTube;
    s->objSelectTheme = probe.objSelectTheme;
    s->objSelectWater = probe.objSelectWater;
    s->tileTemplate = probe.tileTemplate;
    s->listPaperControl = probe.listPaperControl;
    s->dotTemplate = probe.dotTemplate;
    s->btnCloseShop = probe.btnCloseShop;
    s->btnGallery = probe.btnGallery;
    s->ctx_ = ctx;
    // The templates serve only to be copied and stay hidden; InitTile and InitDots decide for each
    // copy whether it shows.
    e.SetActive(s->tileTemplate, false);
    e.SetActive(s->dotTemplate, false);
    UsePlayBlocker(*s->PopupWidget(), ctx.play);
    if (auto* b = e.GetBehaviour<engine::Button>(s->btnCloseShop))
        b->BindClick(root, [s] { s->Close(); });
    if (auto* b = e.GetBehaviour<engine::Button>(s->btnGallery)) {
        b->BindClick(root, [s] {
            // Tested at the tap, not at binding, so openGallery may be set after Bind has
            // returned.
            if (s->openGallery)
                s->openGallery();
        });
    }
    for (int i = 0; i < shop::kKindCount; ++i) {
        if (auto* t = e.GetBehaviour<engine::Toggle>(s->toggles[static_cast<size_t>(i)])) {
            // Radio tabs: turning one on shows it; tapping the tab in use keeps it on.
            t->onValueChanged = e.Bind(root, [s, i, t](bool on) {
                // A tap on the current tab would switch it off and leave no tab lit, so it is put
                // back on. ChangeToggleIndex sets all toggles with false as the second argument;
                // if this callback ran there as well, the tab being left would turn itself on
                // again.
                if (!on) {
                    t->SetIsOn(true, false);
                    return;
                }
                s->ChangeToggleIndex(i);
            });
        }
        if (auto* area = e.GetBehaviour<engine::ScrollArea>(s->PanelOf(kKinds[i]))) {
            area->onPageChanged = e.Bind(root, [s, i](int page) {
                // A page change in a panel that is not in view must not touch the dots and
                // description, which belong to the current tab.
                if (s->tab == i)
                    s->CallEndLeg(page);
            });
        }
    }
    return s;
}

engine::Popup* ShopController::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(popupRoot);
}

bool ShopController::shown() const {
    return engine().ActiveSelf(popupRoot);
}

engine::NodeId ShopController::PanelOf(ShopKind kind) const {
    switch (kind) {
        case ShopKind::Tube:
            return panelTube;
        case ShopKind::Theme:
            return panelTheme;
        case ShopKind::Lid:
            return panelWater;
    }
    // Reached only by a value outside the enum; the tube panel stands in for it.
    return panelTube;
}

engine::NodeId ShopController::MarkerOf(ShopKind kind) const {
    switch (kind) {
        case ShopKind::Tube:
            return objSelectTube;
        case ShopKind::Theme:
            return objSelectTheme;
        case ShopKind::Lid:
            return objSelectWater;
    }
    return objSelectTube;
}

// Reports 0 for a panel without a scroll area.
int ShopController::PageOf(ShopKind kind) const {
    const auto* area = engine().GetBehaviour<engine::ScrollArea>(PanelOf(kind));
    return area ? area->page() : 0;
}

// Gives an empty id for anything out of range, and for every tile before the first Open, when the
// lists are still empty. PutMarker relies on this to ignore selections that name no tile.
engine::NodeId ShopController::TileNode(ShopKind kind, int page, int item) const {
    const auto& pages = tiles[static_cast<size_t>(KindIndex(kind))];
    if (page < 0 || page >= static_cast<int>(pages.size()) || item < 0 ||
        item >= static_cast<int>(pages[static_cast<size_t>(page)].size()))
        return {};
    return pages[static_cast<size_t>(page)][static_cast<size_t>(item)].node;
}

// ---------------------------------------------------------------- popup

void ShopController::Open() {
    engine::Engine& e = engine();
    // A second Open while shown would record the selections again and hide changes made since the
    // first one from ApplyChanges.
    if (shown())
        return;
    e.SetAsLastSibling(node());
    e.SetActive(node(), true);
    PopupWidget()->Open();
    // Must come before the selections are read: with empty catalogs every stored pair would be
    // refused and item 0 of page 0 recorded instead.
    if (!isInit)
        SetUpTiles();
    // The starting point for ApplyChanges, taken afresh at each opening.
    for (ShopKind k : kKinds)
        old[static_cast<size_t>(KindIndex(k))] = shop::ReadSelection(k, catalogs[KindIndex(k)]);
    ChangeToggleIndex(tab);
}

void ShopController::EndIn() {
    PopupWidget()->EndIn();
}

void ShopController::Close() {
    // Calls on a closed shop stop here, so changes are not applied without an opening before them.
    if (!shown())
        return;
    PopupWidget()->Close();
    ApplyChanges();
}

void ShopController::Deactive() {
    PopupWidget()->Deactive();
}

// Runs once, at the first Open, and the catalogs stay as they were gathered then. Without a game
// manager the tube and lid tabs have no pages; without a profile the theme tab has none.
void ShopController::SetUpTiles() {
    isInit = true;
    GameplayManager* gm = ctx_.play.Get();
    std::vector<std::vector<std::string>> tubeNames;
    std::vector<std::vector<int32_t>> tubeSkins;
    std::vector<std::vector<std::string>> lids;
    if (gm != nullptr) {
        // Names and skins are filled side by side, page for page, because MakeTubeCatalog matches
        // them by position.
        for (const auto& page : gm->tubeTemplates.pages) {
            tubeNames.emplace_back();
            tubeSkins.emplace_back();
            for (const TubeTemplate& t : page) {
                tubeNames.back().push_back(t.name);
                tubeSkins.back().push_back(t.skin);
            }
        }
        lids = gm->sprLid;
    }
    std::vector<int32_t> backgrounds;
    if (ctx_.profile != nullptr) {
        for (const ThemeData& t : ctx_.profile->themeDatas()) {
            // The profile's list holds skins of other types too; only backgrounds belong in the
            // theme tab.
            if (t.typeSkin == TypeSkin::Theme)
                backgrounds.push_back(t.id);
        }
    }
    catalogs[0] = shop::MakeTubeCatalog(tubeNames, tubeSkins);
    catalogs[1] = shop::MakeThemeCatalog(backgrounds);
    catalogs[2] = shop::MakeLidCatalog(lids);
    // Enough dots for the tab with the most pages; each tab shows its own count.
    engine::Engine& e = engine();
    // Starts at 1 so that a shop with no pages still has a dot. Tabs of 2, 3 and 1 pages give 3
    // dots, and InitDots hides those a tab does not need.
    int most = 1;
    for (const shop::TabCatalog& c : catalogs)
        most = std::max(most, c.PageCount());
    for (int i = 0; i < most; ++i) {
        engine::NodeId d = e.Instantiate(dotTemplate, listPaperControl);
        e.Get(d)->name = "shopDot" + std::to_string(i);
    }
    // After the dots and all the catalogs, since BuildTab reads its catalog for the sizes, the
    // pictures and the marker.
    for (ShopKind k : kKinds)
        BuildTab(k);
}

// Lays out one tab: its pages side by side in the scroll content, a grid of slots on each, and the
// marker on the stored choice. It creates nodes each time it runs, so a second call would add a
// second set.
void ShopController::BuildTab(ShopKind kind) {
    engine::Engine& e = engine();
    const int k = KindIndex(kind);
    const shop::TabCatalog& cat = catalogs[static_cast<size_t>(k)];
    auto* area = e.GetBehaviour<engine::ScrollArea>(PanelOf(kind));
    engine::Node* view = e.Get(PanelOf(kind));
    engine::Node* content = area ? e.Get(area->content) : nullptr;
    if (area == nullptr || view == nullptr || content == nullptr)
        return;
    const float w = view->size.x, h = view->size.y;
    // The scroll area gets at least one page even when the catalog has none; the loops below use
    // the real count and then create nothing.
    const int pages = std::max(1, cat.PageCount());
    area->pageWidth = w;
    area->pageCount = pages;
    content->size = {w * static_cast<float>(pages), h};
    // The content moves right by half its extra width and the pages start left by the same amount,
    // so page 0 sits in the middle of the view. With w 600 and 3 pages, the content is 1800 wide
    // at x 600 and its pages are at -600, 0 and 600, so page 0 ends at 0.
    content->position = {w * static_cast<float>(pages - 1) * 0.5f, 0};
    const int cols = cat.columns;
    // Rounds up so a partly filled last row still gets its space: 6 slots in 3 columns make 2
    // rows, 7 make 3.
    const int rows = (cat.slotsPerPage + cols - 1) / cols;
    const float cellW = w / static_cast<float>(cols), cellH = h / static_cast<float>(rows);
    // Tiles are square and take the shorter side of the cell, less 14 units of space. A 600 by 500
    // view with 3 columns and 2 rows has cells of 200 by 250, so the side is 186.
    const float side = std::min(cellW, cellH) - 14.0f;
    auto& pagesOut = tiles[static_cast<size_t>(k)];
    pagesOut.assign(static_cast<size_t>(cat.PageCount()), {});
    const std::string base = shop::KeysOf(kind).tileName;
    for (int p = 0; p < cat.PageCount(); ++p) {
        engine::NodeDef pd;
        pd.name = base + "Page" + std::to_string(p);
        pd.parent = area->content;
        pd.size = {w, h};
        pd.position = {-w * static_cast<float>(pages - 1) * 0.5f + w * static_cast<float>(p), 0};
        const engine::NodeId pageNode = e.CreateNode(pd);
        // A tile is made for each slot, with or without a picture, so that the position in the
        // list equals the item number that taps, names and stored keys use.
        for (int j = 0; j < cat.slotsPerPage; ++j) {
            ShopTile t;
            t.node = e.Instantiate(tileTemplate, pageNode);
            engine::Node* n = e.Get(t.node);
            n->name = base + "_" + std::to_string(p) + "_" + std::to_string(j);
            n->size = {side, side};
            // Slots run left to right, then down, measured from the top left corner to the cell
            // centre. Slot 4 of 3 columns is column 1, row 1; with cells of 200 by 250 in a 600 by
            // 500 view it lies at (0, -125).
            const int c = j % cols, r = j / cols;
            n->position = {-w * 0.5f + cellW * (static_cast<float>(c) + 0.5f),
                           h * 0.5f - cellH * (static_cast<float>(r) + 0.5f)};
            t.imgItem = e.FindChild(t.node, "shopTileImg");
            t.objLock = e.FindChild(t.node, "shopTileLock");
            t.objAds = e.FindChild(t.node, "shopTileAds");
            // A slot past the page's pictures gets index -1, which InitTile turns into a hidden
            // tile.
            InitTile(kind, t, j < cat.PicturesOn(p) ? j : -1, p);
            // The numbers are captured, not the ShopTile, which is a local that is copied into the
            // list only afterwards.
            if (auto* b = e.GetBehaviour<engine::Button>(t.node))
                b->BindClick(node(), [this, kind, p, j] { Select(kind, p, j); });
            pagesOut[static_cast<size_t>(p)].push_back(t);
        }
    }
    // Comes last because the marker is hung on a tile, which TileNode can find only once the lists
    // are filled.
    PutMarker(kind, shop::ReadSelection(kind, cat));
}

TileState ShopController::StateOfTile(ShopKind kind, int page, int item) const {
    const shop::TabCatalog& cat = catalogs[static_cast<size_t>(KindIndex(kind))];
    // An item of -1 counts as having no picture and gives Empty. That also keeps it out of the
    // lookup below, which would otherwise index with it.
    TileState s = shop::StateOf(kind, page, item, item >= 0 && item < cat.PicturesOn(page));
    // A background or a tube the player owns in the gallery is open here as well.
    if ((s == TileState::Locked || s == TileState::LockedAd) && kind != ShopKind::Lid &&
        ctx_.profile != nullptr && page < static_cast<int>(cat.skinIds.size()) &&
        item < static_cast<int>(cat.skinIds[static_cast<size_t>(page)].size())) {
        const int32_t id = cat.skinIds[static_cast<size_t>(page)][static_cast<size_t>(item)];
        // Ownership only lifts a lock for this answer; no unlock key is written, so the tile is
        // open as long as the id is in the profile's list.
        const auto& owned = ctx_.profile->DataUser().idsSkinUnlocked;
        if (std::find(owned.begin(), owned.end(), id) != owned.end())
            s = TileState::Open;
    }
    return s;
}

// Sets everything a tile shows from its current state. BuildTab uses it for the first drawing, and
// a paid unlock calls it again to remove the lock and the dimming.
void ShopController::InitTile(ShopKind kind, ShopTile& t, int index, int page) {
    engine::Engine& e = engine();
    t.index = index;
    t.typeObj = page;
    const TileState s = StateOfTile(kind, page, index);
    e.SetActive(t.objAds, s == TileState::LockedAd);
    // An ad tile carries both the lock and the ad badge; a tile locked without an ad carries the
    // lock alone.
    e.SetActive(t.objLock, s == TileState::Locked || s == TileState::LockedAd);
    e.SetActive(t.imgItem, s != TileState::Empty);
    // A slot without a picture is not shown: a page never looks unfinished.
    e.SetActive(t.node, s != TileState::Empty);
    // Must stay before the picture lookup, where an index of -1 would read outside the page.
    if (s == TileState::Empty)
        return;
    const shop::TabCatalog& cat = catalogs[static_cast<size_t>(KindIndex(kind))];
    const std::string& pic = cat.pages[static_cast<size_t>(page)][static_cast<size_t>(index)];
    engine::Node* img = e.Get(t.imgItem);
    const engine::Node* tile = e.Get(t.node);
    if (img == nullptr || tile == nullptr || !img->image)
        return;
    img->image->sprite = pic;
    img->image->color = s == TileState::Open ? kPictureOpen : kPictureLocked;
    // The picture at its own proportions, inside the tile; a skin's own size
    // fits 150 units (copied pixel for pixel there).
    const float box = std::min(150.0f, tile->size.x * 0.81f);
    engine::Vec2 size{box, box};
    if (auto own = e.sprites().Size(pic); own && own->x > 0 && own->y > 0) {
        // The smaller ratio makes both sides fit. In a box of 150, a 300 by 150 picture scales by
        // 0.5 to 150 by 75, and a 50 by 100 one grows by 1.5 to 75 by 150. A picture of unknown
        // size keeps the square box.
        const float k = std::min(box / own->x, box / own->y);
        size = {own->x * k, own->y * k};
    }
    img->size = size;
}

// Each kind has a single marker that moves from tile to tile, so choosing a new tile clears the
// old one by itself. If the selection names no tile, the marker stays as it was.
void ShopController::PutMarker(ShopKind kind, shop::Selection s) {
    engine::Engine& e = engine();
    const engine::NodeId tile = TileNode(kind, s.page, s.item);
    const engine::NodeId marker = MarkerOf(kind);
    if (!tile)
        return;
    e.SetParent(marker, tile, false);
    e.SetLocalPosition(marker, {0, 0});
    // The extra 10 units leave a rim of 5 on each side of the tile: 186 becomes 196.
    if (engine::Node* m = e.Get(marker); m && e.Get(tile))
        m->size = e.Get(tile)->size + engine::Vec2{10, 10};
    e.SetActive(marker, true);
}

// ---------------------------------------------------------------- tabs and pages

void ShopController::ChangeToggleIndex(int index) {
    engine::Engine& e = engine();
    if (index < 0 || index >= shop::kKindCount)
        return;
    // Set before the scrolling and CallEndLeg below: CallEndLeg takes its catalog from tab, and
    // the page callback drops reports that do not match it.
    tab = index;
    for (int i = 0; i < shop::kKindCount; ++i) {
        e.SetActive(PanelOf(kKinds[i]), i == index);
        if (auto* t = e.GetBehaviour<engine::Toggle>(toggles[static_cast<size_t>(i)]))
            t->SetIsOn(i == index, false);
    }
    SetText(e, txtTile, shop::KeysOf(kKinds[index]).title);
    const int pages = std::max(1, catalogs[static_cast<size_t>(index)].PageCount());
    auto* area = e.GetBehaviour<engine::ScrollArea>(PanelOf(kKinds[index]));
    // Each tab comes back at the page it was left on, held within its pages. The count is at least
    // 1, so the upper bound is never below 0.
    const int page = area ? std::clamp(area->page(), 0, pages - 1) : 0;
    if (area != nullptr)
        area->ScrollToPage(page, false);
    InitDots(page, pages);
    CallEndLeg(page);
}

// Refreshes the dots and the description for a page of the current tab; it runs when the scroll
// area reports a page and whenever a tab is shown.
void ShopController::CallEndLeg(int index) {
    engine::Engine& e = engine();
    const shop::TabCatalog& cat = catalogs[static_cast<size_t>(tab)];
    InitDots(index, std::max(1, cat.PageCount()));
    SetText(e, txtDes, cat.Description(index));
}

void ShopController::InitDots(int index, int count) {
    engine::Engine& e = engine();
    constexpr float kGap = 34;
    const auto& dots = e.Children(listPaperControl);
    int n = 0;
    for (engine::NodeId d : dots) {
        // The template may lie in the same list as its copies; counting it would shift each dot by
        // one.
        if (d == dotTemplate)
            continue;
        const bool used = n < count;
        e.SetActive(d, used);
        if (used) {
            // Centres the row on its parent with 34 units between dots: 3 dots lie at -34, 0 and
            // 34, and 2 at -17 and 17.
            e.SetLocalPosition(d, {(static_cast<float>(n) - (count - 1) * 0.5f) * kGap, 0});
            SetColor(e, d, n == index ? kDotOn : kDotOff);
        }
        ++n;
    }
}

// ---------------------------------------------------------------- taps

void ShopController::Select(ShopKind kind, int page, int item) {
    engine::Engine& e = engine();
    const shop::TabCatalog& cat = catalogs[static_cast<size_t>(KindIndex(kind))];
    if (page < 0 || page >= cat.PageCount() || item < 0 || item >= cat.PicturesOn(page))
        return;  // an empty slot
    // Worked out at each tap, so a tile unlocked or bought since it was drawn answers by its
    // present state.
    const TileState s = StateOfTile(kind, page, item);
    if (s == TileState::Locked) {
        if (GameplayManager* gm = ctx_.play.Get())
            gm->ShowMessage(kLaterPageMessage);
        return;
    }
    if (s == TileState::LockedAd) {
        AskUnlock(kind, page, item);
        return;
    }
    e.audio().Play("sfx/button");
    PutMarker(kind, {page, item});
    // Only the store changes now. The board and the profile follow at Close, so trying several
    // tiles costs one change at most per kind.
    shop::WriteSelection(kind, {page, item});
}

void ShopController::AskUnlock(ShopKind kind, int page, int item) {
    if (rewardPending_ || ctx_.hooks == nullptr)
        return;  // one ad at a time: a second tap while one shows asks for nothing
    // Set before the request is made, so that a closed callback arriving during the call is not
    // overwritten afterwards.
    rewardPending_ = true;
    // Each request pays at most once, whenever the network reports it earned.
    auto paid = std::make_shared<bool>(false);
    // Reward and closed are independent and may come in either order: this one pays, the other
    // only allows the next request. The paid flag is shared, so copies of the callback see the
    // same value and it lasts after this function returns.
    auto reward = engine().Bind(node(), [this, kind, page, item, paid] {
        if (*paid)
            return;
        *paid = true;
        // The unlock is stored (durably) before anything shows it.
        core::Settings().SetInt(shop::UnlockKey(kind, page, item), 1);
        // The unlocked tile is also selected at once, so the player need not tap it again, and
        // Close applies it like any other choice.
        shop::WriteSelection(kind, {page, item});
        engine().audio().Play("sfx/button");
        // Taken by reference from the list, since InitTile writes into the entry. Select has
        // already checked page and item against the catalog.
        auto& t = tiles[static_cast<size_t>(KindIndex(kind))][static_cast<size_t>(page)]
                       [static_cast<size_t>(item)];
        InitTile(kind, t, item, page);
        PutMarker(kind, {page, item});
    });
    // Closing without a reward leaves the tile locked and just lets the player ask again.
    auto closed = engine().Bind(node(), [this] { rewardPending_ = false; });
    ctx_.hooks->ShowRewardAds(closed, reward, shop::KeysOf(kind).placement);
}

// ---------------------------------------------------------------- applying

void ShopController::ApplyChanges() {
    GameplayManager* gm = ctx_.play.Get();
    std::array<shop::Selection, shop::kKindCount> now;
    for (ShopKind k : kKinds)
        now[static_cast<size_t>(KindIndex(k))] =
            shop::ReadSelection(k, catalogs[static_cast<size_t>(KindIndex(k))]);
    // Ahead of the manager test because a theme is kept in the profile and can be changed without
    // a running game; tubes and lids exist only on the board.
    if (now[1] != old[1])
        ApplyTheme(now[1]);
    if (gm == nullptr)
        return;
    if (now[0] != old[0])
        gm->ChangeTube();  // a running pour finishes first; the board keeps its liquid
    if (now[2] != old[2])
        gm->ChangeLid();
    // What was just applied becomes the new point of comparison, so the same change is not applied
    // twice.
    old = now;
}

void ShopController::ApplyTheme(shop::Selection s) {
    // The theme tile is a background skin: it becomes the profile's
    // background in use (owned from now on, as in the gallery), which is
    // what the board draws.
    const shop::TabCatalog& cat = catalogs[1];
    // Also catches the fallback selection of an empty theme tab, where item 0 of page 0 has no
    // skin behind it.
    if (ctx_.profile == nullptr || s.page >= static_cast<int>(cat.skinIds.size()) ||
        s.item >= static_cast<int>(cat.skinIds[static_cast<size_t>(s.page)].size()))
        return;
    const int32_t id = cat.skinIds[static_cast<size_t>(s.page)][static_cast<size_t>(s.item)];
    UserDataManager& p = *ctx_.profile;
    // When UnlockTheme returns false, the theme is put in use and saved here directly, so the
    // choice takes effect in both cases.
    if (!p.UnlockTheme(id, true, true)) {
        p.DataUser().curTheme = id;
        p.SaveData();
    }
    // Called after the profile holds the new theme, because the board draws its background from
    // there.
    if (GameplayManager* gm = ctx_.play.Get())
        gm->ChangeBg();
}

}  // namespace gameplay
