#include "screens/gallery/popup_shop.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/log.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "engine/ui/list_view.h"
#include "engine/ui/popup.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "play/session/play_hooks.h"
#include "profile/user_data_manager.h"
#include "screens/shop/shop_catalog.h"

namespace gameplay {

namespace {

constexpr const char* kNotEnoughGems = "Not enough diamonds!";
constexpr const char* kNothingLeft = "You have every skin of this kind!";
constexpr const char* kAdPlacement = "ra_unlock_theme";
constexpr const char* kKindTitles[] = {"Themes", "Tubes", "Lids"};
constexpr engine::Color kTabOn{0.96f, 0.65f, 0.14f, 1};
constexpr engine::Color kTabOff{0.23f, 0.29f, 0.48f, 1};

void SetText(engine::Engine& e, engine::NodeId n, const std::string& text) {
    if (engine::Node* node = e.Get(n); node && node->text && node->text->text != text)
        node->text->text = text;
}

void SetActive(engine::Engine& e, engine::NodeId n, bool on) {
    if (e.ActiveSelf(n) != on)
        e.SetActive(n, on);
}

// The skin's picture name and its size inside a box of `box` units.
void ShowSkin(engine::Engine& e, engine::NodeId img, int32_t id, float box) {
    engine::Node* n = e.Get(img);
    if (n == nullptr || !n->image)
        return;
    const std::string pic = "skin:" + std::to_string(id);
    if (n->image->sprite != pic)
        n->image->sprite = pic;
    engine::Vec2 size{box, box};
    if (auto own = e.sprites().Size(pic); own && own->x > 0 && own->y > 0) {
        const float k = std::min(box / own->x, box / own->y);
        size = {own->x * k, own->y * k};
    }
    n->size = size;
}

}  // namespace

PopupShop* PopupShop::Build(const SceneContext& ctx) {
    if (ctx.engine == nullptr)
        return nullptr;
    engine::Engine& e = *ctx.engine;
    auto layout = e.layouts().Instantiate(e, "gallery", ctx.canvas);
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    return Bind(e, *layout, ctx);
}

PopupShop* PopupShop::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                           const SceneContext& ctx) {
    engine::NodeId root;
    PopupShop n;
    engine::LayoutBinder bind(layout, "the theme gallery");
    bind.Node("Gallery", root)
        .Node("PopupShop", n.popupRoot)
        .Node("panelGallery", n.panel)
        .Node("m_LoopListViewTheme", n.m_LoopListViewTheme)
        .Node("ThemeItem", n.rowTemplate)
        .Node("goSelected", n.goSelected)
        .Node("buttonSelect", n.buttonSelect)
        .Node("buttonAds", n.buttonAds)
        .Node("buttonUnlock", n.buttonUnlock)
        .Node("btnBack", n.btnBack)
        .Node("btnSwapTheme", n.btnSwapTheme)
        .Node("btnSwapBottle", n.btnSwapBottle)
        .Node("btnSwapLid", n.btnSwapLid)
        .Node("txtGems", n.txtGems)
        .Node("txtKind", n.txtKind)
        .Node("panelBackShop", n.panelBackShop)
        .Node("imgPreview", n.imgPreview)
        .Node("txtPreview", n.txtPreview)
        .Node("btnClosePreview", n.btnClosePreview)
        .Node("popupRewardTheme", n.popupRewardTheme)
        .Node("imgNewTheme", n.imgNewTheme)
        .Node("btnClaimNewSkin", n.btnClaim)
        .Node("btnLaterNewSkin", n.btnLater);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    if (e.GetBehaviour<engine::Popup>(n.popupRoot) == nullptr ||
        e.GetBehaviour<engine::ListView>(n.m_LoopListViewTheme) == nullptr) {
        e.layouts().ReportError(
            "layouts/gallery.json: \"PopupShop\" needs a popup widget and "
            "\"m_LoopListViewTheme\" a list widget (the gallery opens one and scrolls the other)");
        return nullptr;
    }
    auto* g = e.AddBehaviour<PopupShop>(root);
    static_cast<PopupShop&>(*g).popupRoot = n.popupRoot;
    g->panel = n.panel;
    g->m_LoopListViewTheme = n.m_LoopListViewTheme;
    g->rowTemplate = n.rowTemplate;
    g->goSelected = n.goSelected;
    g->buttonSelect = n.buttonSelect;
    g->buttonAds = n.buttonAds;
    g->buttonUnlock = n.buttonUnlock;
    g->btnBack = n.btnBack;
    g->btnSwapTheme = n.btnSwapTheme;
    g->btnSwapBottle = n.btnSwapBottle;
    g->btnSwapLid = n.btnSwapLid;
    g->txtGems = n.txtGems;
    g->txtKind = n.txtKind;
    g->panelBackShop = n.panelBackShop;
    g->imgPreview = n.imgPreview;
    g->txtPreview = n.txtPreview;
    g->btnClosePreview = n.btnClosePreview;
    g->popupRewardTheme = n.popupRewardTheme;
    g->imgNewTheme = n.imgNewTheme;
    g->btnClaim = n.btnClaim;
    g->btnLater = n.btnLater;
    g->ctx_ = ctx;
    UsePlayBlocker(*g->PopupWidget(), ctx.play);
    // Over the open shop the board is blocked already (the shop's dimmer
    // takes every tap under it), so the play blocker is left as it is: shown,
    // it would be a new item under the shop in the draw list, and the shop
    // would be drawn anew in every frame of the gallery's opening and closing.
    engine::Popup* own = g->PopupWidget();
    own->blockInput = e.Bind(root, [g, play = std::move(own->blockInput)](bool block) {
        if (block && g->engine().ActiveInHierarchy(g->coversDim))
            return;
        if (block || g->playBlocked_) {
            g->playBlocked_ = block;
            if (play)
                play(block);
        }
    });
    auto click = [&e, root](engine::NodeId b, std::function<void()> fn) {
        if (auto* button = e.GetBehaviour<engine::Button>(b))
            button->BindClick(root, std::move(fn));
    };
    click(g->buttonSelect, [g] { g->OnClickSelect(); });
    click(g->buttonAds, [g] { g->OnClickAds(); });
    click(g->buttonUnlock, [g] { g->OnClickUnlock(); });
    click(g->btnBack, [g] { g->OnClickBack(); });
    click(g->btnSwapTheme, [g] { g->SwapShop(0); });
    click(g->btnSwapBottle, [g] { g->SwapShop(1); });
    click(g->btnSwapLid, [g] { g->SwapShop(2); });
    click(g->btnClaim, [g] { g->OnClickClaim(); });
    click(g->btnLater, [g] { g->OnClickLater(); });
    click(g->btnClosePreview, [g, &e] { e.SetActive(g->panelBackShop, false); });
    if (auto* list = g->List()) {
        list->fill =
            e.Bind(root, [g](engine::NodeId row, int index) { g->PopulateItem(row, index); });
    }
    SetActive(e, g->panelBackShop, false);
    SetActive(e, g->popupRewardTheme, false);
    // The grid's rows are made and filled now, at the scene's load, so the
    // first opening makes no nodes (it fills the rows again, in place).
    if (auto* list = g->List())
        list->SetRowCount(g->RowCount());
    engine::Popup* popup = g->PopupWidget();
    popup->onOpened = e.Bind(root, [g] {
        engine::Engine& eng = g->engine();
        // Only when wholly under the panel (some window shapes may fit them apart).
        const engine::ScreenRect under = eng.ScreenRectOf(g->covers);
        const engine::ScreenRect over = eng.ScreenRectOf(g->panel);
        const bool hidden = under.x0 >= over.x0 && under.x1 <= over.x1 && under.y0 >= over.y0 &&
                            under.y1 <= over.y1;
        if (g->covers && hidden && eng.ActiveSelf(g->covers)) {
            eng.SetActive(g->covers, false);
            g->covering_ = true;
            engine::Node* dim = eng.Get(g->coversDim);
            engine::Node* own = eng.Get(g->popupRoot);
            if (dim && dim->image && dim->image->enabled && own && own->image) {
                const float a = dim->image->color.a;
                g->ownDim_ = own->image->color.a;
                own->image->color.a = 1 - (1 - a) * (1 - g->ownDim_);
                dim->image->enabled = false;
            }
        }
    });
    popup->onClosed = e.Bind(root, [g] { g->Uncover(); });
    return g;
}

engine::Popup* PopupShop::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(popupRoot);
}

engine::ListView* PopupShop::List() const {
    return engine().GetBehaviour<engine::ListView>(m_LoopListViewTheme);
}

bool PopupShop::shown() const {
    return engine().ActiveSelf(popupRoot);
}

int PopupShop::RowCount() const {
    return kSkinCount / countItemInRow + 1;
}

const ThemeData* PopupShop::Skin(int32_t id) const {
    if (ctx_.profile == nullptr)
        return nullptr;
    const auto& all = ctx_.profile->dic_themeDatas();
    auto it = all.find(id);
    return it == all.end() ? nullptr : &it->second;
}

bool PopupShop::IsUnlocked(int32_t id) const {
    if (ctx_.profile == nullptr)
        return false;
    const auto& ids = ctx_.profile->DataUser().idsSkinUnlocked;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

int32_t PopupShop::CurrentOf(TypeSkin kind) const {
    if (ctx_.profile == nullptr)
        return -1;
    const DataUser& u = ctx_.profile->DataUser();
    switch (kind) {
        case TypeSkin::Theme:
            return u.curTheme;
        case TypeSkin::Bottle:
            return u.curBottle;
        case TypeSkin::Lid:
            return u.curLid;
    }
    return -1;
}

void PopupShop::SetCurrent(TypeSkin kind, int32_t id) {
    if (ctx_.profile == nullptr)
        return;
    DataUser& u = ctx_.profile->DataUser();
    switch (kind) {
        case TypeSkin::Theme:
            u.curTheme = id;
            break;
        case TypeSkin::Bottle:
            u.curBottle = id;
            break;
        case TypeSkin::Lid:
            u.curLid = id;
            break;
    }
    ctx_.profile->SaveData();
}

void PopupShop::ShowMessage(const char* text) {
    if (GameplayManager* gm = ctx_.play.Get())
        gm->ShowMessage(text);
}

void PopupShop::ApplyToBoard(TypeSkin kind) {
    GameplayManager* gm = ctx_.play.Get();
    if (gm == nullptr)
        return;
    if (kind == TypeSkin::Theme) {
        gm->ChangeBg();
        return;
    }
    // The board draws tubes and lids by the shop's keys: the skin in use
    // becomes the shop's choice of the same glass or lid, so the last choice
    // made in either screen is the one on the board.
    const ThemeData* skin = Skin(CurrentOf(kind));
    if (skin == nullptr)
        return;
    if (kind == TypeSkin::Bottle) {
        // The template of this very skin; else (a template table without
        // skins) the first of its shape.
        const auto& pages = gm->tubeTemplates.pages;
        for (bool byShape : {false, true}) {
            for (size_t p = 0; p < pages.size(); ++p) {
                for (size_t i = 0; i < pages[p].size(); ++i) {
                    const TubeTemplate& t = pages[p][i];
                    if (byShape ? t.name != skin->sprite.shape : t.skin != skin->id)
                        continue;
                    shop::WriteSelection(shop::ShopKind::Tube,
                                         {static_cast<int>(p), static_cast<int>(i)});
                    gm->ChangeTube();  // after a running pour, with the board's liquid kept
                    return;
                }
            }
        }
        return;
    }
    const std::string lid = "lid:" + std::to_string(skin->id);
    for (size_t p = 0; p < gm->sprLid.size(); ++p) {
        for (size_t i = 0; i < gm->sprLid[p].size(); ++i) {
            if (gm->sprLid[p][i] != lid)
                continue;
            shop::WriteSelection(shop::ShopKind::Lid, {static_cast<int>(p), static_cast<int>(i)});
            gm->ChangeLid();
            return;
        }
    }
}

// ---------------------------------------------------------------- open and close

void PopupShop::Open() {
    engine::Engine& e = engine();
    if (shown())
        return;
    e.SetAsLastSibling(node());
    PopupWidget()->Open();
    SetUp();
    if (ctx_.hooks != nullptr)
        ctx_.hooks->ShopEvent("_start");
}

void PopupShop::OnClickBack() {
    SetActive(engine(), panelBackShop, false);
    SetActive(engine(), popupRewardTheme, false);
    Uncover();  // seen again while the gallery goes out
    PopupWidget()->Close();
}

void PopupShop::Uncover() {
    if (!covering_)
        return;
    covering_ = false;
    engine::Engine& e = engine();
    if (e.Get(covers) != nullptr)
        e.SetActive(covers, true);
    engine::Node* dim = e.Get(coversDim);
    engine::Node* own = e.Get(popupRoot);
    if (dim && dim->image && !dim->image->enabled && own && own->image) {
        dim->image->enabled = true;
        own->image->color.a = ownDim_;
    }
}

void PopupShop::SetUp() {
    engine::Engine& e = engine();
    // Four tiles a row when the canvas is wide enough for them, else three.
    const float width = e.Size(ctx_.canvas).x;
    const int count = width / kTilePitch >= 4.0f ? 4 : 3;
    const float listWidth = kTilePitch * static_cast<float>(count);
    if (engine::Node* p = e.Get(panel))
        p->size.x = listWidth + 60;
    if (engine::Node* l = e.Get(m_LoopListViewTheme))
        l->size.x = listWidth;
    if (engine::Node* r = e.Get(rowTemplate))
        r->size.x = listWidth;
    countItemInRow = count;
    currentID = CurrentOf(typeSkin);
    engine::ListView* list = List();
    if (list == nullptr)
        return;
    if (list->rowCount() != RowCount())
        list->SetRowCount(RowCount());
    list->ScrollToRow(std::max(0, currentID) / countItemInRow);
    list->Refresh();
    const bool unlocked = IsUnlocked(currentID);
    ShowActions(false, unlocked, false);
    RefreshGems();
    SetText(e, txtKind, kKindTitles[static_cast<int>(typeSkin)]);
    for (int i = 0; i < 3; ++i) {
        const engine::NodeId b = i == 0 ? btnSwapTheme : i == 1 ? btnSwapBottle : btnSwapLid;
        if (engine::Node* n = e.Get(b); n && n->image)
            n->image->color = i == static_cast<int>(typeSkin) ? kTabOn : kTabOff;
    }
}

void PopupShop::RefreshGems() {
    const int coin = ctx_.profile ? ctx_.profile->DataUser().coin : 0;
    SetText(engine(), txtGems, std::to_string(coin));
}

void PopupShop::ShowActions(bool select, bool inUse, bool ads) {
    engine::Engine& e = engine();
    SetActive(e, buttonSelect, select);
    SetActive(e, goSelected, inUse);
    SetActive(e, buttonAds, ads);
}

// ---------------------------------------------------------------- the grid

ThemeItem& PopupShop::RowTiles(engine::NodeId row) {
    for (ThemeItem& r : rows_) {
        if (r.row == row)
            return r;
    }
    // A pool row seen for the first time: find its tiles and bind their taps once.
    engine::Engine& e = engine();
    ThemeItem item;
    item.row = row;
    for (size_t i = 0; i < item.themeControllers.size(); ++i) {
        ThemeShopController& t = item.themeControllers[i];
        t.node = e.FindChild(row, "ThemeShopController" + std::to_string(i));
        t.imageIconSkin = e.FindChild(t.node, "imageIconSkin");
        t.goLock = e.FindChild(t.node, "goLock");
        t.goSelected = e.FindChild(t.node, "goSelectedTile");
        t.goSelectingUnlocked = e.FindChild(t.node, "goSelectingUnlocked");
        t.goSelectingLocked = e.FindChild(t.node, "goSelectingLocked");
        t.iconPreview = e.FindChild(t.node, "iconPreview");
        t.imgTag = e.FindChild(t.node, "imgTag");
        t.imgTagText = e.FindChild(t.imgTag, "imgTagText");
    }
    rows_.push_back(item);
    const size_t at = rows_.size() - 1;
    for (size_t i = 0; i < rows_[at].themeControllers.size(); ++i) {
        if (auto* b = e.GetBehaviour<engine::Button>(rows_[at].themeControllers[i].node)) {
            b->BindClick(node(),
                         [this, at, i] { OnClickTheme(rows_[at].themeControllers[i].skinID); });
        }
    }
    return rows_[at];
}

void PopupShop::PopulateItem(engine::NodeId row, int rowIndex) {
    engine::Engine& e = engine();
    ThemeItem& item = RowTiles(row);
    for (int i = 0; i < static_cast<int>(item.themeControllers.size()); ++i) {
        ThemeShopController& t = item.themeControllers[static_cast<size_t>(i)];
        const int n = rowIndex * countItemInRow + i;
        if (i >= countItemInRow || n >= kSkinCount || ctx_.profile == nullptr ||
            n >= static_cast<int>(ctx_.profile->themeDatas().size())) {
            t.skinID = -1;
            SetActive(e, t.node, false);
            continue;
        }
        SetActive(e, t.node, true);
        e.SetLocalPosition(t.node,
                           {(static_cast<float>(i) - (countItemInRow - 1) * 0.5f) * kTilePitch, 0});
        if (engine::Node* tn = e.Get(t.node)) {
            const std::string name = "themeTile" + std::to_string(n);
            if (tn->name != name)
                tn->name = name;  // `press themeTile7` reaches the tile of skin 7
        }
        SetThemeStatus(t, n);
    }
}

void PopupShop::SetThemeStatus(ThemeShopController& t, int n) {
    engine::Engine& e = engine();
    const ThemeData& skin = ctx_.profile->themeDatas()[static_cast<size_t>(n)];
    t.skinID = skin.id;
    const bool unlocked = IsUnlocked(t.skinID);
    SetActive(e, t.goLock, !unlocked);
    // In use: the current skin of the tile's own kind.
    SetActive(e, t.goSelected, t.skinID == CurrentOf(skin.typeSkin));
    ShowSkin(e, t.imageIconSkin, t.skinID, 150);
    if (engine::Node* img = e.Get(t.imageIconSkin); img && img->image)
        img->image->color =
            unlocked ? engine::Color{1, 1, 1, 1} : engine::Color{0.6f, 0.62f, 0.7f, 1};
    SetActive(e, t.imgTag, skin.typeTheme != TypeTheme::None);
    if (skin.typeTheme != TypeTheme::None)
        SetText(e, t.imgTagText, skin.typeTheme == TypeTheme::New ? "NEW" : "BEST");
    const bool highlighted = t.skinID == currentID;
    SetActive(e, t.goSelectingUnlocked, highlighted && unlocked);
    SetActive(e, t.goSelectingLocked, highlighted && !unlocked);
    SetActive(e, t.iconPreview, highlighted && !unlocked);
}

engine::NodeId PopupShop::TileOf(int32_t id) const {
    for (const ThemeItem& r : rows_) {
        if (!engine().ActiveInHierarchy(r.row))
            continue;
        for (const ThemeShopController& t : r.themeControllers) {
            if (t.skinID == id && engine().ActiveSelf(t.node))
                return t.node;
        }
    }
    return {};
}

void PopupShop::RefeshScrollView(int32_t newId) {
    currentID = newId;
    if (engine::ListView* list = List())
        list->Refresh();
}

// ---------------------------------------------------------------- taps

void PopupShop::OnClickTheme(int32_t skinID) {
    const ThemeData* skin = Skin(skinID);
    if (skin == nullptr)
        return;
    // A tile of another kind makes that kind the one worked on, so a select or
    // an unlock always lands on the skin's own kind.
    if (skin->typeSkin != typeSkin)
        SwapShop(static_cast<int>(skin->typeSkin));
    if (IsUnlocked(skinID)) {
        ShowActions(skinID != CurrentOf(typeSkin), skinID == CurrentOf(typeSkin), false);
        RefeshScrollView(skinID);
        return;
    }
    ShowActions(false, false, typeSkin != TypeSkin::Lid);
    if (skinID == currentID) {
        // The second tap on the highlighted locked skin: a closer look.
        engine::Engine& e = engine();
        ShowSkin(e, imgPreview, skinID, 420);
        SetText(e, txtPreview,
                typeSkin == TypeSkin::Lid ? "Unlock it with diamonds"
                                          : "Unlock it with diamonds or a video");
        e.SetActive(panelBackShop, true);
        return;
    }
    RefeshScrollView(skinID);
}

void PopupShop::SwapShop(int index) {
    if (index < 0 || index > 2)
        return;
    typeSkin = static_cast<TypeSkin>(index);
    currentID = CurrentOf(typeSkin);
    engine::Engine& e = engine();
    SetText(e, txtKind, kKindTitles[index]);
    for (int i = 0; i < 3; ++i) {
        const engine::NodeId b = i == 0 ? btnSwapTheme : i == 1 ? btnSwapBottle : btnSwapLid;
        if (engine::Node* n = e.Get(b); n && n->image)
            n->image->color = i == index ? kTabOn : kTabOff;
    }
    ShowActions(false, IsUnlocked(currentID), false);
    if (engine::ListView* list = List()) {
        list->ScrollToRow(std::max(0, currentID) / countItemInRow);
        list->Refresh();
    }
}

void PopupShop::OnClickSelect() {
    const ThemeData* skin = Skin(currentID);
    if (skin == nullptr || skin->typeSkin != typeSkin || !IsUnlocked(currentID))
        return;  // only an owned skin of the kind shown
    SetCurrent(typeSkin, currentID);
    ShowActions(false, true, false);
    RefeshScrollView(currentID);
    ApplyToBoard(typeSkin);
}

void PopupShop::OnClickUnlock() {
    UserDataManager* p = ctx_.profile;
    if (p == nullptr)
        return;
    const std::vector<int32_t>& locked = typeSkin == TypeSkin::Theme    ? p->idsLockTheme()
                                         : typeSkin == TypeSkin::Bottle ? p->idsLockBottle()
                                                                        : p->idsLockLid();
    if (locked.empty()) {
        ShowMessage(kNothingLeft);  // nothing to buy: nothing is spent
        return;
    }
    if (p->DataUser().coin < kUnlockPrice) {
        ShowMessage(kNotEnoughGems);
        if (openFreeGemPopup)
            openFreeGemPopup();
        return;
    }
    const bool ok = typeSkin == TypeSkin::Theme    ? p->UnlockTheme(-1, true, false)
                    : typeSkin == TypeSkin::Bottle ? p->UnlockBottle(-1, true, false)
                                                   : p->UnlockLid(-1, true, false);
    if (!ok || p->DataUser().idsSkinUnlocked.empty())
        return;  // nothing was unlocked: nothing is spent
    idUnlockNew = p->DataUser().idsSkinUnlocked.back();
    // Paid only now that the skin is the player's; saved with it.
    p->SetCoin(-kUnlockPrice);
    p->SaveData();
    RefreshGems();
    ShowActions(true, false, false);
    engine::Engine& e = engine();
    ShowSkin(e, imgNewTheme, idUnlockNew, 300);
    e.SetActive(popupRewardTheme, true);
    e.SetAsLastSibling(popupRewardTheme);
    e.PlayClip(popupRewardTheme, "popupin");
    RefeshScrollView(idUnlockNew);
}

void PopupShop::OnClickLater() {
    engine().SetActive(popupRewardTheme, false);
}

void PopupShop::OnClickClaim() {
    engine().SetActive(popupRewardTheme, false);
    const ThemeData* skin = Skin(idUnlockNew);
    if (skin == nullptr || !IsUnlocked(idUnlockNew))
        return;
    // Used as a skin of its own kind (a tube never becomes the background).
    SetCurrent(skin->typeSkin, idUnlockNew);
    ShowActions(false, true, false);
    RefeshScrollView(idUnlockNew);
    ApplyToBoard(skin->typeSkin);
}

void PopupShop::OnClickAds() {
    const ThemeData* skin = Skin(currentID);
    if (skin == nullptr || skin->typeSkin != typeSkin || typeSkin == TypeSkin::Lid ||
        IsUnlocked(currentID) || rewardPending_ || ctx_.hooks == nullptr)
        return;
    rewardPending_ = true;
    const int32_t id = currentID;
    const TypeSkin kind = typeSkin;
    auto paid = std::make_shared<bool>(false);
    auto reward = engine().Bind(node(), [this, id, kind, paid] {
        if (*paid || ctx_.profile == nullptr)
            return;
        *paid = true;
        // UnlockTheme / UnlockBottle save the profile before returning.
        const bool ok = kind == TypeSkin::Theme ? ctx_.profile->UnlockTheme(id, true, true)
                                                : ctx_.profile->UnlockBottle(id, true, true);
        if (!ok)
            return;
        if (typeSkin == kind) {
            ShowActions(false, true, false);
            RefeshScrollView(id);
        }
        ApplyToBoard(kind);
    });
    auto closed = engine().Bind(node(), [this] { rewardPending_ = false; });
    ctx_.hooks->ShowRewardAds(closed, reward, kAdPlacement);
}

}  // namespace gameplay
