#pragma once
// What a win gives, as plain rules on the profile: the two bars of the win
// popup (decided once, when the popup opens), the chest's draw, and the
// settling of a skin reward. Every change is saved when it is made, so a
// kill right after a claim loses nothing.
#include <cstdint>
#include <functional>

class UserDataManager;

namespace gameplay::rewards {

inline constexpr int kSkinSteps = 5;  // wins from one skin reward to the next
inline constexpr int kChestWins = 4;  // wins from one chest to the next

struct ChestBar {
    int count = 0;  // shown, 1..total
    int total = kChestWins;
    float fill = 0;
    bool full = false;
};

struct SkinBar {
    bool offered = false;  // false: nothing of any kind is left to offer
    int32_t offer = -1;    // the skin id on offer
    bool adsGated = false;
    int count = 0;  // 0..kSkinSteps
    float fill = 0;
    bool full = false;
};

struct WinBars {
    ChestBar chest;
    SkinBar skin;
    // What the popup hands over to: the chest wins when both are full (the
    // skin waits for the next win, its bar still full).
    bool openChest() const { return chest.full; }
    bool openSkin() const { return skin.full && !chest.full; }
};

// Counts this win towards the chest and decides both bars (saved at once).
WinBars CountWin(UserDataManager& profile);
// The bars as they stand, counting nothing (a popup shown again).
WinBars ReadBars(UserDataManager& profile);

struct ChestReward {
    int32_t gems = 0;      // 10 or 20
    int32_t rollBack = 0;  // one undo, or
    int32_t addStick = 0;  // one extra tube
};

// The chest opens: draws its reward and starts the next chest's count
// (saved). `randomInt(lo, hi)` includes both ends.
ChestReward OpenChest(UserDataManager& profile, const std::function<int(int, int)>& randomInt);

// Gems received: added to the balance and saved.
void CreditGems(UserDataManager& profile, int32_t gems);
// The chest's items after the claim-all ad: to the profile's items and to the
// boosters that spend them (an undo to the undo booster's count, an extra
// tube to the stored extra tubes the extra-tube button spends first), saved.
void CreditChestItems(UserDataManager& profile, const ChestReward& reward);

enum class SkinChoice { Claim, LostIt };
// Settles the skin reward for `id`: a claim unlocks it by its own kind and
// puts it in use; "lost it" keeps a free skin (not in use) and gives an
// ad-gated one nothing. Either way the bar moves on to the next reward.
// Returns the kind's number (0 background, 1 tube, 2 lid) of what was put in
// use, -1 when nothing was.
int SettleSkin(UserDataManager& profile, int32_t id, SkinChoice choice);

}  // namespace gameplay::rewards
