/*
 * Turns board and profile data into the page lists of the three shop tabs and answers which tile
 * is open and which is selected. Each Make function reads its tab's config first, because the slot
 * count decides how themes split into pages, then fills the pages, then fits one description to
 * each page. StateOf, ReadSelection and WriteSelection work on the settings store through the keys
 * KeysOf gives, so a caller never builds a key itself. Stored and configured numbers are checked
 * or clamped here before anything uses them as an index or a divisor.
 */
#include "screens/shop/shop_catalog.h"

#include <algorithm>

#include "base/log.h"
#include "core/config.h"
#include "core/settings_store.h"

namespace gameplay::shop {

namespace ms = meta::settings;

namespace {

// Rows follow the ShopKind values, since KeysOf indexes this table with them: reordering one
// without the other would read and write another tab's keys. The lid row uses the keys and tile
// name that say Water.
const KindKeys kKeys[kKindCount] = {
    {"Tube", ms::kIndexTubeSelect, ms::kTypeTubeSelect, ms::kUnlockTubePrefix, "ra_unlock_tube",
     "itemTube"},
    {"Theme", ms::kIndexThemeSelect, ms::kTypeThemeSelect, ms::kUnlockThemePrefix,
     "ra_unlock_theme", "itemTheme"},
    {"Lid", ms::kIndexWaterSelect, ms::kTypeWaterSelect, ms::kUnlockWaterPrefix, "ra_unlock_lid",
     "itemWater"},
};

// The authored texts and slot counts of one tab ("tube", "theme", "lid").
void ReadConfig(std::string_view tab, TabCatalog& c) {
    const base::Json& j = core::config::Find("shop", "/" + std::string(tab));
    // A tab missing from the config keeps the defaults of TabCatalog: 6 slots, 3 columns and no
    // authored texts.
    if (!j.is_object())
        return;
    if (auto d = j.find("descriptions"); d != j.end() && d->is_array()) {
        for (const base::Json& t : *d) {
            if (t.is_string())
                c.descriptions.push_back(t.get<std::string>());
        }
    }
    // The lower bound of 1 matters: MakeThemeCatalog takes a remainder by slotsPerPage and the
    // tile layout divides by columns, so a configured 0 would divide by zero.
    c.slotsPerPage = std::clamp(j.value("slotsPerPage", c.slotsPerPage), 1, 24);
    c.columns = std::clamp(j.value("columns", c.columns), 1, 6);
}

// One description a page: the authored ones, then a plain one for each page
// the config did not describe (a missing text must not shift the dots).
void FitDescriptions(TabCatalog& c, const char* title) {
    // Needs the pages in place, as it resizes to their count: surplus texts are cut and missing
    // ones added empty. With 3 theme pages and one text, the other two become "Theme set 2" and
    // "Theme set 3".
    c.descriptions.resize(static_cast<size_t>(c.PageCount()));
    for (size_t p = 0; p < c.descriptions.size(); ++p) {
        if (c.descriptions[p].empty())
            c.descriptions[p] = std::string(title) + " set " + std::to_string(p + 1);
    }
}

}  // namespace

const KindKeys& KeysOf(ShopKind kind) {
    // A number outside the enum is clamped to the nearest row, so the table is never read past its
    // ends.
    return kKeys[std::clamp(static_cast<int>(kind), 0, kKindCount - 1)];
}

int TabCatalog::PicturesOn(int page) const {
    if (page < 0 || page >= PageCount())
        return 0;
    // Pictures beyond the slots do not count: 8 pictures on a page of 6 slots give 6, and the last
    // two can be neither shown nor selected.
    return std::min(static_cast<int>(pages[static_cast<size_t>(page)].size()), slotsPerPage);
}

const std::string& TabCatalog::Description(int page) const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::string kNone;
    if (page < 0 || page >= static_cast<int>(descriptions.size()))
        return kNone;
    return descriptions[static_cast<size_t>(page)];
}

std::string UnlockKey(ShopKind kind, int page, int item) {
    return ms::UnlockItemKey(KeysOf(kind).unlockPrefix, item, page);
}

TileState StateOf(ShopKind kind, int page, int item, bool hasPicture) {
    if (!hasPicture || item < 0)
        return TileState::Empty;
    // Decided before the store is read, so item 0 of page 0, the fallback of ReadSelection, is
    // open whenever it has a picture.
    if (page == 0 && item < 2)
        return TileState::Open;
    if (core::Settings().GetInt(UnlockKey(kind, page, item), 0) == 1)
        return TileState::Open;
    return page == 0 ? TileState::LockedAd : TileState::Locked;
}

Selection ReadSelection(ShopKind kind, const TabCatalog& tab) {
    const KindKeys& k = KeysOf(kind);
    const Selection s{ms::Get(k.type), ms::Get(k.index)};
    if (s.page >= 0 && s.page < tab.PageCount() && s.item >= 0 && s.item < tab.PicturesOn(s.page))
        return s;
    // The bad pair stays in the store, so each later read warns again until a new choice is
    // written. A tab without pages also ends here, so the returned item 0 of page 0 may name no
    // tile and callers must cope with that.
    base::log::Warning(
        "shop: stored {} selection \"{}\" {} / \"{}\" {} names no tile; using item 0 of page 0",
        k.title, k.type.key, s.page, k.index.key, s.item);
    return {};
}

void WriteSelection(ShopKind kind, Selection s) {
    const KindKeys& k = KeysOf(kind);
    ms::Set(k.index, s.item);
    ms::Set(k.type, s.page);
}

TabCatalog MakeTubeCatalog(const std::vector<std::vector<std::string>>& tubeNamesByPage,
                           const std::vector<std::vector<int32_t>>& tubeSkinsByPage) {
    TabCatalog c;
    ReadConfig("tube", c);
    for (size_t p = 0; p < tubeNamesByPage.size(); ++p) {
        std::vector<std::string> pics;
        std::vector<int32_t> skins;
        for (size_t i = 0; i < tubeNamesByPage[p].size(); ++i) {
            // The skin table may be shorter than the names, or empty as by default; a tube without
            // an entry gets -1 and is shown by its glass. Skin 12 gives "skin:12", and -1 gives
            // "tube/glass:" with the template's name.
            const int32_t skin = p < tubeSkinsByPage.size() && i < tubeSkinsByPage[p].size()
                                     ? tubeSkinsByPage[p][i]
                                     : -1;
            pics.push_back(skin >= 0 ? "skin:" + std::to_string(skin)
                                     : "tube/glass:" + tubeNamesByPage[p][i]);
            skins.push_back(skin);
        }
        c.pages.push_back(std::move(pics));
        c.skinIds.push_back(std::move(skins));
    }
    FitDescriptions(c, "Tube");
    return c;
}

TabCatalog MakeThemeCatalog(const std::vector<int32_t>& backgroundSkinIds) {
    TabCatalog c;
    ReadConfig("theme", c);
    for (size_t i = 0; i < backgroundSkinIds.size(); ++i) {
        // A new page starts at each multiple of the slot count: with 6 slots, 8 skins start pages
        // at 0 and 6 and give pages of 6 and 2. An empty list makes no page at all.
        if (i % static_cast<size_t>(c.slotsPerPage) == 0) {
            c.pages.emplace_back();
            c.skinIds.emplace_back();
        }
        // The small picture of the skin (the board draws "bg:" at full size).
        c.pages.back().push_back("skin:" + std::to_string(backgroundSkinIds[i]));
        c.skinIds.back().push_back(backgroundSkinIds[i]);
    }
    FitDescriptions(c, "Theme");
    return c;
}

TabCatalog MakeLidCatalog(const std::vector<std::vector<std::string>>& lidPicturesByPage) {
    TabCatalog c;
    ReadConfig("lid", c);
    // Lids come already split into pages and get no skinIds, so no profile skin is tied to a lid
    // tile.
    c.pages = lidPicturesByPage;
    FitDescriptions(c, "Lid");
    return c;
}

}  // namespace gameplay::shop
