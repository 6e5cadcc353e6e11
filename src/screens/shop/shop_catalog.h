#pragma once
// What the skins shop offers, as plain data: per tab its pages of pictures
// and page descriptions, the stored keys of each kind, the state of a tile
// and the stored selection read back safely. No nodes here, so the rules are
// tested without a scene.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/settings_keys.h"

namespace gameplay::shop {

// The three tabs, in toggle order.
enum class ShopKind : int32_t { Tube = 0, Theme = 1, Lid = 2 };
inline constexpr int kKindCount = 3;

struct KindKeys {
    const char* title;  // "Tube", "Theme", "Lid"
    meta::settings::IntSetting index, type;
    std::string_view unlockPrefix;
    const char* placement;  // the rewarded ad that unlocks a tile
    const char* tileName;   // "itemTube": tiles are "itemTube_<page>_<item>"
};
const KindKeys& KeysOf(ShopKind kind);

// One tab's content. `pages[p]` lists the pictures of page p (its open
// pictures; a locked tile shows the same picture dimmed under a lock).
// `skinIds[p][i]`, when given, is the profile skin that tile stands for
// (themes: the background the board draws; tubes: the glass, -1 for none).
struct TabCatalog {
    std::vector<std::vector<std::string>> pages;
    std::vector<std::vector<int32_t>> skinIds;
    std::vector<std::string> descriptions;  // one per page: the dots follow this count
    int slotsPerPage = 6;
    int columns = 3;
    int PageCount() const { return static_cast<int>(pages.size()); }
    int PicturesOn(int page) const;
    // The page's description; an empty text for a page the config did not describe.
    const std::string& Description(int page) const;
};

enum class TileState { Empty, Open, LockedAd, Locked };

// The tile's state by the stored unlock key: page 0 items 0 and 1 always
// open; page 0 items from 2 open once unlocked, else locked with the ad
// badge; later pages open once unlocked, else locked without a badge.
TileState StateOf(ShopKind kind, int page, int item, bool hasPicture);
std::string UnlockKey(ShopKind kind, int page, int item);

struct Selection {
    int page = 0;
    int item = 0;
    bool operator==(const Selection&) const = default;
};
// The stored selection of the kind when it names a tile with a picture;
// otherwise item 0 of page 0, with one log line (a damaged store must not
// index past the tiles).
Selection ReadSelection(ShopKind kind, const TabCatalog& tab);
void WriteSelection(ShopKind kind, Selection s);

// The tabs' pages and descriptions from assets/config/shop.json over the
// pictures the board uses: tube templates by page, the background skins in
// id order split into pages, the lid pictures by page.
// A tube whose template names its skin shows that skin's picture (glass and
// decoration, as on the board), else the glass of its shape.
TabCatalog MakeTubeCatalog(const std::vector<std::vector<std::string>>& tubeNamesByPage,
                           const std::vector<std::vector<int32_t>>& tubeSkinsByPage = {});
TabCatalog MakeThemeCatalog(const std::vector<int32_t>& backgroundSkinIds);
TabCatalog MakeLidCatalog(const std::vector<std::vector<std::string>>& lidPicturesByPage);

}  // namespace gameplay::shop
