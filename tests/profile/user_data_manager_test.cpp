#include "profile/user_data_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>

#include "base/log.h"
#include "profile/settings_keys.h"
#include "profile/ticks.h"
#include "support/test_support.h"

namespace {

using meta::settings::kDateInitialized;
using meta::settings::kProfile;
using meta::settings::kProfileUnreadable;

// 2026-12-22T10:00:00 local.
constexpr int64_t kLaunchTicks = 639'335'304'000'000'000;

bool HasLine(const std::vector<base::LogLine>& lines, base::LogLevel level) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const base::LogLine& l) { return l.level == level; });
}

// A manager on the authored skins with a clock and draws the test sets.
class ProfileTest : public test_support::MemorySettingsFixture {
  protected:
    std::unique_ptr<UserDataManager> Launch() {
        UserDataManagerDef def;
        def.appSeconds = [this] { return appSeconds; };
        def.nowLocalTicks = [this] { return now; };
        def.draw0To999 = [this] {
            if (draws.empty())
                return 0;
            const int32_t r = draws.front();
            draws.pop_front();
            return r;
        };
        def.setUserProperty = [this](std::string_view name, const std::string& value) {
            reported.emplace_back(std::string(name), value);
        };
        if (skins)
            def.themeDatas = *skins;
        auto manager = std::make_unique<UserDataManager>(std::move(def));
        manager->Init();
        return manager;
    }
    std::string Stored() { return settings().GetString(std::string(kProfile.key), "<absent>"); }

    double appSeconds = 0;
    int64_t now = kLaunchTicks;
    std::deque<int32_t> draws;
    std::optional<std::vector<ThemeData>> skins;
    std::vector<std::pair<std::string, std::string>> reported;
};

TEST_F(ProfileTest, FirstLaunchAndUnreadableDocumentsGiveTheDefaultProfileSavedAtOnce) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"absent", std::nullopt},
        {"empty text", ""},
        {"not JSON", "{\"level\":3,"},
        {"not an object", "[1,2,3]"},
        {"wrong type", R"({"coin":"lots"})"},
        {"bool as number", R"({"buyRemoveAds":1})"},
        {"null list", R"({"idsSkinUnlocked":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().DeleteAll();
        if (c.stored)
            settings().SetString(std::string(kProfile.key), *c.stored);
        base::log::StartCapture();
        auto m = Launch();
        const auto lines = base::log::StopCapture();

        const DataUser& u = m->DataUser();
        EXPECT_TRUE(m->isFirstSession());
        EXPECT_EQ(u.idsSkinUnlocked, (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(u.curTheme, 0);
        EXPECT_EQ(u.curBottle, 1);
        EXPECT_EQ(u.curLid, 2);
        EXPECT_EQ(u.idNextSkin, 4);
        EXPECT_EQ(u.nextLevelSkin, 8);
        EXPECT_EQ(u.levelRate, 5);
        EXPECT_EQ(u.itemRollBack, 2);
        EXPECT_EQ(u.itemAddStick, 2);
        EXPECT_EQ(u.numLevelChestUnlock, 4);
        EXPECT_EQ(u.FirstTimeOpen, kLaunchTicks);
        EXPECT_EQ(u.LastTimeOpen, kLaunchTicks);
        EXPECT_EQ(m->idsLockAll().size(), 33u);
        EXPECT_EQ(m->idsLockTheme().size() + m->idsLockBottle().size() + m->idsLockLid().size(),
                  33u);
        EXPECT_TRUE(std::is_sorted(m->idsLockAll().begin(), m->idsLockAll().end()));
        EXPECT_EQ(Stored(), base::WriteRecord(u));  // saved at once, replacing bad text
        // A bad document is an error in the log and is kept aside, not silently lost.
        const bool bad = c.stored.has_value();
        EXPECT_EQ(HasLine(lines, base::LogLevel::Error), bad);
        EXPECT_EQ(settings().GetString(std::string(kProfileUnreadable.key), "<absent>"),
                  bad ? *c.stored : "<absent>");
    }
}

TEST_F(ProfileTest, DocumentIsCompactWithKeysInFieldOrder) {
    auto m = Launch();
    EXPECT_EQ(Stored(),
              R"({"level":0,"levelSpecial":0,"levelSpecialShowed":0,"coin":0,"sound":true,)"
              R"("music":true,"haptic":true,"timePlay":0,"countFullAds":0,"countRewardAds":0,)"
              R"("countSession":0,"sessionInDay":0,"dayActive":0,"itemRollBack":2,)"
              R"("itemAddStick":2,"freeGem":0,"currentLevelChest":0,"numLevelChestUnlock":4,)"
              R"("buyRemoveAds":false,"lastHardType":0,"levelRate":5,"countReplayLevel":0,)"
              R"("curTheme":0,"curBottle":1,"curLid":2,"idsSkinUnlocked":[0,1,2],)"
              R"("nextLevelSkin":8,"idNextSkin":4,"adsNextSkin":false,)"
              R"("FirstTimeOpen":639335304000000000,"LastTimeOpen":639335304000000000})");
}

TEST_F(ProfileTest, SecondLaunchKeepsTheProfileAndUpdatesLastTimeOpen) {
    {
        auto first = Launch();
        first->SetCoin(100);
        first->SetCoin(-150);  // callers check the balance; the profile does not
        first->SetItemRollBack(3);
        first->OnApplicationQuit();
        EXPECT_EQ(first->DataUser().coin, -50);
    }
    now += 3 * meta::kTicksPerDay + meta::kTicksPerDay / 2;
    auto second = Launch();
    EXPECT_FALSE(second->isFirstSession());
    EXPECT_EQ(second->DataUser().FirstTimeOpen, kLaunchTicks);
    EXPECT_EQ(second->DataUser().LastTimeOpen, now);
    EXPECT_EQ(second->DataUser().coin, -50);
    EXPECT_EQ(second->DataUser().itemRollBack, 5);
    EXPECT_EQ(second->dayActive(), 3);
    // Loading alone does not write: the new LastTimeOpen waits for a pause or quit.
    EXPECT_NE(Stored(), base::WriteRecord(second->DataUser()));
}

TEST_F(ProfileTest, UnlockOperations) {
    enum class Kind { Theme, Bottle, Lid };
    struct Case {
        const char* name;
        Kind kind;
        int32_t id;
        bool isClaim, isUse;
        std::vector<int32_t> draws;
        bool unlocked;
        int32_t expectId;  // the id that ends up unlocked (when `unlocked`)
        int32_t curTheme, curBottle, curLid;
        int32_t idNextSkin;
    };
    // Authored kinds: id % 3 == 0 background, 1 tube, 2 lid; locked ids start at 3.
    const Case cases[] = {
        {"already unlocked", Kind::Theme, 0, true, true, {}, false, 0, 0, 1, 2, 4},
        {"unknown id", Kind::Theme, 99, true, true, {}, false, 0, 0, 1, 2, 4},
        {"theme claimed and used", Kind::Theme, 6, true, true, {}, true, 6, 6, 1, 2, 4},
        {"lid claimed, not used", Kind::Lid, 5, true, false, {}, true, 5, 0, 1, 2, 4},
        // The offered skin: a new offer is drawn from every locked id (3 at draw 0).
        {"offered skin", Kind::Bottle, 4, true, false, {0, 0}, true, 4, 0, 1, 2, 3},
        {"offered skin, used", Kind::Bottle, 4, true, true, {0, 33}, true, 4, 0, 4, 2, 3},
        // Random pick: r mod the kind's locked count (11 tubes: 4, 7, ..., 34).
        {"random tube", Kind::Bottle, -1, true, true, {12}, true, 7, 0, 7, 2, 4},
        {"random theme", Kind::Theme, -1, true, false, {999}, true, 30, 0, 1, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().DeleteAll();
        auto m = Launch();
        settings().DeleteKey(std::string(kProfile.key));
        draws.assign(c.draws.begin(), c.draws.end());
        bool result = false;
        switch (c.kind) {
            case Kind::Theme:
                result = m->UnlockTheme(c.id, c.isClaim, c.isUse);
                break;
            case Kind::Bottle:
                result = m->UnlockBottle(c.id, c.isClaim, c.isUse);
                break;
            case Kind::Lid:
                result = m->UnlockLid(c.id, c.isClaim, c.isUse);
                break;
        }
        const DataUser& u = m->DataUser();
        EXPECT_EQ(result, c.unlocked);
        EXPECT_EQ(u.curTheme, c.curTheme);
        EXPECT_EQ(u.curBottle, c.curBottle);
        EXPECT_EQ(u.curLid, c.curLid);
        EXPECT_EQ(u.idNextSkin, c.idNextSkin);
        const auto& all = m->idsLockAll();
        if (c.unlocked) {
            EXPECT_EQ(u.idsSkinUnlocked.back(), c.expectId);
            EXPECT_EQ(std::count(all.begin(), all.end(), c.expectId), 0);
            EXPECT_EQ(all.size(), 32u);
            EXPECT_EQ(Stored(), base::WriteRecord(u));
        } else {
            EXPECT_EQ(u.idsSkinUnlocked.size(), 3u);
            EXPECT_EQ(all.size(), 33u);
            EXPECT_EQ(Stored(), "<absent>");  // nothing saved
        }
    }
}

TEST_F(ProfileTest, UnlockWithoutClaimKeepsTheIdLockedAndCannotRepeat) {
    auto m = Launch();
    EXPECT_TRUE(m->UnlockTheme(9, false, true));
    EXPECT_EQ(m->DataUser().curTheme, 0);
    EXPECT_EQ(m->DataUser().idsSkinUnlocked, (std::vector<int32_t>{0, 1, 2, 9}));
    EXPECT_EQ(std::count(m->idsLockTheme().begin(), m->idsLockTheme().end(), 9), 1);
    EXPECT_FALSE(m->UnlockTheme(9, true, true));
    // The next launch rebuilds the lock lists from the unlocked ids.
    auto next = Launch();
    EXPECT_EQ(std::count(next->idsLockTheme().begin(), next->idsLockTheme().end(), 9), 0);
    EXPECT_EQ(next->idsLockAll().size(), 32u);
}

TEST_F(ProfileTest, NewOfferPrefersSkinOneThenDrawsThenRunsOut) {
    // Three skins where id 1 is a background: it is offered first while it is locked.
    skins = std::vector<ThemeData>{{0, TypeTheme::None, TypeSkin::Theme, {}},
                                   {1, TypeTheme::New, TypeSkin::Theme, {}},
                                   {2, TypeTheme::None, TypeSkin::Lid, {}},
                                   {3, TypeTheme::Best, TypeSkin::Bottle, {}},
                                   {4, TypeTheme::None, TypeSkin::Bottle, {}}};
    settings().SetString(std::string(kProfile.key), R"({"idsSkinUnlocked":[0,2]})");
    auto m = Launch();
    EXPECT_EQ(m->idsLockAll(), (std::vector<int32_t>{1, 3, 4}));
    ASSERT_TRUE(m->UnlockBottle(4, true, true));  // the default offer
    EXPECT_EQ(m->DataUser().idNextSkin, 1);
    EXPECT_EQ(m->GetTypeTheme(1), TypeTheme::New);
    ASSERT_TRUE(m->UnlockTheme(1, true, false));
    EXPECT_EQ(m->DataUser().idNextSkin, 3);
    ASSERT_NE(m->GetSpriteNextTheme(), nullptr);
    ASSERT_TRUE(m->UnlockBottle(-1, true, false));  // the only tube left: 3
    EXPECT_EQ(m->DataUser().idNextSkin, -1);
    EXPECT_EQ(m->GetSpriteNextTheme(), nullptr);
    // Nothing of the kind left: the random unlock reports it and changes nothing.
    const std::string before = Stored();
    EXPECT_FALSE(m->UnlockBottle(-1, true, true));
    EXPECT_FALSE(m->UnlockLid(-1, true, true));
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(m->DataUser().idsSkinUnlocked, (std::vector<int32_t>{0, 2, 4, 1, 3}));
}

TEST_F(ProfileTest, PausesAddWholeSecondsSinceTheLastPause) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, bool>> events;  // app clock, paused
        int32_t timePlay;
    };
    const Case cases[] = {
        {"one pause", {{10.7, true}}, 10},
        {"pausing twice adds only the time since the first", {{10.7, true}, {10.9, true}}, 10},
        {"fractions carry to the next pause", {{10.7, true}, {15.4, true}}, 15},
        {"resume changes nothing", {{10.7, false}, {20.0, false}}, 0},
        {"clock restarted", {{50.0, true}, {5.0, true}, {8.0, true}}, 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().DeleteAll();
        reported.clear();
        appSeconds = 0;
        auto m = Launch();
        settings().DeleteKey(std::string(kProfile.key));
        int pauses = 0;
        for (auto [t, paused] : c.events) {
            appSeconds = t;
            m->OnApplicationPause(paused);
            pauses += paused;
        }
        EXPECT_EQ(m->DataUser().timePlay, c.timePlay);
        EXPECT_EQ(reported.size(), static_cast<size_t>(pauses));
        if (pauses) {
            EXPECT_EQ(reported.back(),
                      std::make_pair(std::string("time_play"), std::to_string(c.timePlay)));
            EXPECT_EQ(Stored(), base::WriteRecord(m->DataUser()));
        } else {
            EXPECT_EQ(Stored(), "<absent>");
        }
    }
}

TEST_F(ProfileTest, SavingBeforeInitDoesNothing) {
    UserDataManager m;
    m.SaveData();
    m.OnApplicationPause(true);
    m.OnApplicationQuit();
    EXPECT_FALSE(settings().HasKey(std::string(kProfile.key)));
}

TEST_F(ProfileTest, DayCountFromDateInitialized) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        int32_t days;
        bool rewritten;
    };
    const Case cases[] = {
        {"first launch writes it", std::nullopt, 0, true},
        {"whole days, truncated", "2026-12-18T22:00:00", 3, false},
        {"seconds may be left out", "2026-12-12T10:00", 10, false},
        {"a clock set back counts as day 0", "2027-01-02T10:00:00", 0, false},
        {"culture-specific text is replaced", "12/22/2026 10:00:00 AM", 0, true},
        {"nonsense is replaced", "2026-02-30T10:00:00", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().DeleteAll();
        if (c.stored)
            settings().SetString(std::string(kDateInitialized.key), *c.stored);
        base::log::StartCapture();
        auto m = Launch();
        const auto lines = base::log::StopCapture();
        EXPECT_EQ(m->dayActive(), c.days);
        EXPECT_EQ(settings().GetString(std::string(kDateInitialized.key), ""),
                  c.rewritten ? "2026-12-22T10:00:00" : *c.stored);
        EXPECT_EQ(HasLine(lines, base::LogLevel::Warning), c.rewritten && c.stored.has_value());
    }
}

TEST_F(ProfileTest, LevelFollowsTheHighestLevelAndNeverGoesDown) {
    settings().SetInt("highest_level", 30);  // an install that played before the profile existed
    auto m = Launch();
    EXPECT_EQ(m->DataUser().level, 29);
    EXPECT_EQ(Stored(), base::WriteRecord(m->DataUser()));
    m->FollowProgress(31);
    EXPECT_EQ(m->DataUser().level, 30);
    m->DataUser().level = 99;  // the developer panel's go-to-level
    m->FollowProgress(32);
    EXPECT_EQ(m->DataUser().level, 99);
    m->DataUser().level = 5;  // the rating step: level 5 reaches levelRate 5, then 12
    EXPECT_TRUE(m->CheckLevelRate());
    m->AddLevelRate(7);
    EXPECT_FALSE(m->CheckLevelRate());
}

TEST_F(ProfileTest, InstanceIsReadyOnFirstUseAndInitRunsOnce) {
    UserDataManager::InstallInstance(nullptr);
    EXPECT_FALSE(UserDataManager::IsInstanceExisting());
    UserDataManager& m = UserDataManager::Instance();  // the splash's ad gate
    EXPECT_TRUE(m.IsInitialized());
    EXPECT_FALSE(m.DataUser().buyRemoveAds);
    EXPECT_TRUE(settings().HasKey(std::string(kProfile.key)));
    m.SetCoin(10);
    m.Init();  // the game scene wakes later in the same launch
    EXPECT_EQ(&UserDataManager::Instance(), &m);
    EXPECT_TRUE(m.isFirstSession());
    EXPECT_EQ(m.DataUser().coin, 10);
    UserDataManager::InstallInstance(nullptr);
}

// Counters near the int32 maximum stop there, and what is stored stays there.
TEST_F(ProfileTest, CountersStopAtTheInt32Maximum) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    auto m = Launch();
    m->DataUser().timePlay = kMax - 5;
    appSeconds = 1e12;  // a clock decades ahead
    m->OnApplicationPause(true);
    EXPECT_EQ(m->DataUser().timePlay, kMax);
    m->DataUser().countRewardAds = kMax - 1;
    m->DataUser().countFullAds = kMax;
    EXPECT_EQ(m->CountAdShown(UserDataManager::AdShown::Rewarded), kMax);
    EXPECT_EQ(m->CountAdShown(UserDataManager::AdShown::Rewarded), kMax);
    EXPECT_EQ(m->CountAdShown(UserDataManager::AdShown::Full), kMax);
    auto stored = base::ParseRecord<DataUser>(Stored());
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored->timePlay, kMax);
    EXPECT_EQ(stored->countRewardAds, kMax);
    EXPECT_EQ(stored->countFullAds, kMax);
}

}  // namespace
