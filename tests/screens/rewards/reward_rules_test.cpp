/*
 * Checks the rules that turn wins into chests, skins, gems and items, without a scene. Each test
 * launches a profile manager over in-memory settings, sets the profile fields it needs and calls
 * one rule after another. Results are compared with what the rule returns and, where a change has
 * to last, with the profile parsed again from its stored record, so a change left only in memory
 * fails. Random draws are passed in as functions, which makes every outcome exact.
 */
#include "screens/rewards/reward_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/json.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"
#include "support/test_support.h"

namespace {

namespace ms = meta::settings;
using gameplay::rewards::SkinChoice;

// Skins 0..5: two of each kind (0, 3 backgrounds; 1, 4 tubes; 2, 5 lids).
std::vector<ThemeData> SixSkins() {
    std::vector<ThemeData> out;
    for (int32_t id = 0; id < 6; ++id) {
        ThemeData t;
        t.id = id;
        t.typeSkin = static_cast<TypeSkin>(id % 3);
        out.push_back(t);
    }
    return out;
}

class RewardRules : public test_support::MemorySettingsFixture {
  protected:
    // The fixed draw of 0 makes whatever the manager draws repeatable. Init runs on the settings
    // as they are at that moment, so a test that clears them must do so first.
    std::unique_ptr<UserDataManager> Launch() {
        UserDataManagerDef def;
        def.draw0To999 = [] { return 0; };
        def.themeDatas = SixSkins();
        auto m = std::make_unique<UserDataManager>(std::move(def));
        m->Init();
        return m;
    }
    // The profile as stored, read back as a later launch would.
    DataUser Stored() {
        auto p =
            base::ParseRecord<DataUser>(settings().GetString(std::string(ms::kProfile.key), ""));
        // An EXPECT with a fallback, since ASSERT can't be used in a function that returns a
        // value; a broken record fails the test without dereferencing an error.
        EXPECT_TRUE(p.ok());
        return p.ok() ? *p : DataUser{};
    }
};

TEST_F(RewardRules, TheChestCountsFourWinsOpensAndStartsAgainEachStepStored) {
    auto p = Launch();
    for (int win = 1; win <= 4; ++win) {
        const auto bars = gameplay::rewards::CountWin(*p);
        EXPECT_EQ(bars.chest.count, win);
        EXPECT_EQ(bars.chest.total, 4);
        EXPECT_EQ(bars.openChest(), win == 4) << win;
        EXPECT_EQ(Stored().currentLevelChest, win) << "saved when counted";
    }
    // Drawing the low end gives the 10 gems. OpenChest sets the count back to 0 itself, so the
    // next win reads 1 again.
    const auto reward = gameplay::rewards::OpenChest(*p, [](int lo, int) { return lo; });
    EXPECT_EQ(Stored().currentLevelChest, 0);
    EXPECT_EQ(reward.gems, 10);
    EXPECT_EQ(gameplay::rewards::CountWin(*p).chest.count, 1);

    // A kill between the full bar and the chest: the next win still opens it.
    p->DataUser().currentLevelChest = 4;
    // The count is already 4 when this win arrives; it is held at 4 and still reports an open
    // chest.
    const auto late = gameplay::rewards::CountWin(*p);
    EXPECT_TRUE(late.openChest());
    EXPECT_EQ(late.chest.count, 4) << "the text never reads 5/4";
}

TEST_F(RewardRules, TheChestGivesTenOrTwentyGemsAndExactlyOneItem) {
    auto p = Launch();
    struct Case {
        int gemDraw, itemDraw, gems, rollBack, addStick;
    };
    // A gem draw of 1 gives 10 gems and 2 gives 20. Among these item draws the even ones, 0 and
    // 42, give a rollBack, the odd ones, 7 and 99, an addStick.
    for (const Case c : {Case{1, 0, 10, 1, 0}, Case{2, 7, 20, 0, 1}, Case{1, 99, 10, 0, 1},
                         Case{2, 42, 20, 1, 0}}) {
        // OpenChest uses one function for both draws; they are told apart by the upper bound,
        // which is 2 for the gems.
        auto draw = [&](int, int hi) { return hi == 2 ? c.gemDraw : c.itemDraw; };
        const auto r = gameplay::rewards::OpenChest(*p, draw);
        EXPECT_EQ(r.gems, c.gems);
        EXPECT_EQ(r.rollBack, c.rollBack) << c.itemDraw;
        EXPECT_EQ(r.addStick, c.addStick) << c.itemDraw;
    }
}

TEST_F(RewardRules, TheSkinBarStaysWithinZeroToFiveAndAFullOneMovesOnOnceSettled) {
    auto p = Launch();
    struct Case {
        // The count is 5 - (next - level), held within 0 to 5: level 5 with next 8 gives 2, level
        // 0 gives -3 and so 0, level 9 gives 6 and so 5.
        int level, next, count;
    };
    // A new profile (-3/5 unclamped), part-way, exactly full, and past full (6/5, 7/5).
    for (const Case c : {Case{0, 8, 0}, Case{3, 8, 0}, Case{5, 8, 2}, Case{8, 8, 5}, Case{9, 8, 5},
                         Case{40, 8, 5}}) {
        p->DataUser().level = c.level;
        p->DataUser().nextLevelSkin = c.next;
        const auto bars = gameplay::rewards::ReadBars(*p);
        EXPECT_EQ(bars.skin.count, c.count) << c.level;
        EXPECT_EQ(bars.skin.full, c.count == 5) << c.level;
    }
    p->DataUser().level = 9;
    p->DataUser().nextLevelSkin = 8;
    // The new target is counted from the current level, 9 + 5 = 14, not from the old target of 8.
    // That puts the bar at 5 - (14 - 9) = 0 even after it was overfull.
    gameplay::rewards::SettleSkin(*p, p->DataUser().idNextSkin, SkinChoice::LostIt);
    EXPECT_EQ(Stored().nextLevelSkin, 14);
    EXPECT_EQ(gameplay::rewards::ReadBars(*p).skin.count, 0) << "the next win is not a reward";
}

TEST_F(RewardRules, NothingLeftLockedOffersNothingAndTheBarPromisesNothing) {
    auto p = Launch();
    // -1 stands for no skin left to offer. Level 20 is well past a first target, so the bar has to
    // stay unfilled for that reason alone.
    p->DataUser().idNextSkin = -1;
    p->DataUser().level = 20;
    const auto bars = gameplay::rewards::CountWin(*p);
    EXPECT_FALSE(bars.skin.offered);
    EXPECT_FALSE(bars.skin.full);
    EXPECT_FALSE(bars.openSkin());
}

TEST_F(RewardRules, AClaimUnlocksBySkinKindAndLostItNeverGivesAnAdGatedSkin) {
    struct Case {
        int32_t id;
        SkinChoice choice;
        bool adsGated;
        bool unlocked;
        int used;  // kind put in use, -1 none
    };
    const Case cases[] = {
        {3, SkinChoice::Claim, false, true, 0},    // a background
        {4, SkinChoice::Claim, false, true, 1},    // a tube: not the background
        {5, SkinChoice::Claim, true, true, 2},     // a lid, paid by the ad
        {4, SkinChoice::LostIt, false, true, -1},  // kept, not in use
        {4, SkinChoice::LostIt, true, false, -1},  // ad-gated: nothing for free
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Cleared before Launch, so that a skin unlocked by one case isn't already there in the
        // next.
        settings().DeleteAll();
        auto p = Launch();
        p->DataUser().idNextSkin = c.id;
        p->DataUser().adsNextSkin = c.adsGated;
        // A copy, because SettleSkin changes the profile in place.
        const DataUser before = p->DataUser();
        EXPECT_EQ(gameplay::rewards::SettleSkin(*p, c.id, c.choice), c.used);
        const DataUser after = Stored();
        const auto& ids = after.idsSkinUnlocked;
        EXPECT_EQ(std::find(ids.begin(), ids.end(), c.id) != ids.end(), c.unlocked);
        // At most one of the three fields may change, the one for the kind of skin claimed: skin 4
        // goes to curBottle, while curTheme and curLid keep their earlier values.
        EXPECT_EQ(after.curTheme, c.used == 0 ? c.id : before.curTheme);
        EXPECT_EQ(after.curBottle, c.used == 1 ? c.id : before.curBottle);
        EXPECT_EQ(after.curLid, c.used == 2 ? c.id : before.curLid);
    }
}

TEST_F(RewardRules, ReceivedGemsAndItemsAreStoredWhereTheBoostersSpendThem) {
    auto p = Launch();
    gameplay::rewards::CreditGems(*p, 30);
    EXPECT_EQ(Stored().coin, 30);
    gameplay::rewards::CreditChestItems(*p, {10, 1, 0});
    gameplay::rewards::CreditChestItems(*p, {10, 0, 1});
    // The undo count starts at 5 and the extra tubes at 0. One item of each kind raises them to 6
    // and 1, and the profile's own counts from 2 to 3.
    EXPECT_EQ(settings().GetInt(std::string(ms::kAmountUndo.key), 0), 6);
    EXPECT_EQ(settings().GetInt(std::string(ms::kAmountExtraTube.key), 0), 1);
    EXPECT_EQ(Stored().itemRollBack, 3);
    EXPECT_EQ(Stored().itemAddStick, 3);
    EXPECT_EQ(Stored().coin, 30) << "the chest's gems come with the claim, not the items";
}

}  // namespace
