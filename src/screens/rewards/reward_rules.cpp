/*
 * Turns the profile's counters into the two bars of a win and writes rewards back to it. CountWin
 * adds the win and then reads the bars through ReadBars; OpenChest and SettleSkin start their bars
 * over. The chest counts up in currentLevelChest, while the skin bar is worked out from the
 * distance between level and nextLevelSkin.
 */
#include "screens/rewards/reward_rules.h"

#include <algorithm>

#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"

namespace gameplay::rewards {

namespace {

bool StillLocked(const UserDataManager& p, int32_t id) {
    const auto& locked = p.idsLockAll();
    return std::find(locked.begin(), locked.end(), id) != locked.end();
}

ChestBar Chest(const DataUser& u) {
    ChestBar b;
    // A stored total of 0 or less would never fill (or divide by zero).
    b.total = u.numLevelChestUnlock > 0 ? u.numLevelChestUnlock : kChestWins;
    // A stored 5 against a total of 4 shows as 4/4 with a fill of 1 and is still full, since full
    // is tested on the stored number.
    b.count = std::clamp(u.currentLevelChest, 0, b.total);
    b.fill = static_cast<float>(b.count) / static_cast<float>(b.total);
    b.full = u.currentLevelChest >= b.total;
    return b;
}

SkinBar Skin(UserDataManager& p) {
    DataUser& u = p.DataUser();
    // An offer the player has since bought in the shop is drawn again, so the
    // bar never promises a skin already owned.
    if (u.idNextSkin != -1 && !StillLocked(p, u.idNextSkin)) {
        // u is a reference, so the lines below see the offer as the draw left it.
        p.GetNewRandomSkin(true);
        p.SaveData();
    }
    SkinBar b;
    b.offer = u.idNextSkin;
    b.offered = b.offer != -1 && p.dic_themeDatas().count(b.offer) != 0;
    if (!b.offered)
        return b;  // nothing left locked: no bar, no promise
    b.adsGated = u.adsNextSkin;
    // At level 12 with the reward due at 15, 12 - 15 + 5 gives 2 of 5, a fill of 0.4; at level 15
    // the bar is full.
    b.count = std::clamp(u.level - u.nextLevelSkin + kSkinSteps, 0, kSkinSteps);
    b.fill = static_cast<float>(b.count) / kSkinSteps;
    b.full = b.count >= kSkinSteps;
    return b;
}

}  // namespace

// Not a pure read: Skin may draw a new offer and save the profile.
WinBars ReadBars(UserDataManager& profile) {
    return {Chest(profile.DataUser()), Skin(profile)};
}

WinBars CountWin(UserDataManager& profile) {
    profile.DataUser().currentLevelChest += 1;
    profile.SaveData();
    return ReadBars(profile);
}

ChestReward OpenChest(UserDataManager& profile, const std::function<int(int, int)>& randomInt) {
    ChestReward r;
    r.gems = 10 * randomInt(1, 2);
    // Half of the numbers from 0 to 99 are odd, so a uniform draw gives the tube and the undo
    // equal chances.
    if (randomInt(0, 99) % 2 == 1)
        r.addStick = 1;
    else
        r.rollBack = 1;
    DataUser& u = profile.DataUser();
    u.numLevelChestUnlock = kChestWins;
    u.currentLevelChest = 0;
    profile.SaveData();
    return r;
}

void CreditGems(UserDataManager& profile, int32_t gems) {
    if (gems <= 0)
        return;
    profile.SetCoin(gems);
    profile.SaveData();
}

void CreditChestItems(UserDataManager& profile, const ChestReward& reward) {
    namespace ms = meta::settings;
    if (reward.addStick > 0) {
        profile.SetItemAddStick(reward.addStick);
        // A negative stored number counts as 0: -1 plus one tube gives 1, not 0.
        ms::Set(ms::kAmountExtraTube, std::max(0, ms::Get(ms::kAmountExtraTube)) + reward.addStick);
    }
    if (reward.rollBack > 0) {
        profile.SetItemRollBack(reward.rollBack);
        ms::Set(ms::kAmountUndo, std::max(0, ms::Get(ms::kAmountUndo)) + reward.rollBack);
    }
    profile.SaveData();
}

int SettleSkin(UserDataManager& profile, int32_t id, SkinChoice choice) {
    DataUser& u = profile.DataUser();
    // Read before the unlock calls, so the test below uses the gate of the offer being settled.
    const bool adsGated = u.adsNextSkin;
    // The bar moves on first: whatever the unlock does, this reward is spent.
    u.nextLevelSkin = u.level + kSkinSteps;
    int used = -1;
    const auto it = profile.dic_themeDatas().find(id);
    if (it != profile.dic_themeDatas().end() && !(choice == SkinChoice::LostIt && adsGated)) {
        const bool use = choice == SkinChoice::Claim;
        bool unlocked = false;
        switch (it->second.typeSkin) {
            case TypeSkin::Theme:
                unlocked = profile.UnlockTheme(id, true, use);
                break;
            case TypeSkin::Bottle:
                unlocked = profile.UnlockBottle(id, true, use);
                break;
            case TypeSkin::Lid:
                unlocked = profile.UnlockLid(id, true, use);
                break;
        }
        if (unlocked && use)
            used = static_cast<int>(it->second.typeSkin);
    }
    profile.SaveData();
    return used;
}

}  // namespace gameplay::rewards
