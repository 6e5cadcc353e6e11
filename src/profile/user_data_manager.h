#pragma once
// The profile manager: loads, keeps and saves the player profile (DataUser) and
// the skin collection. One instance per process, reached through Instance().
// All operations run on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/data_user.h"
#include "profile/theme_data.h"

struct UserDataManagerDef {
    // Seconds since the app started; stands still while the app is paused.
    // Default: a steady clock started when the manager is made.
    std::function<double()> appSeconds;
    // "Now" as local ticks (100 ns since 0001-01-01). Default: the wall clock.
    std::function<int64_t()> nowLocalTicks;
    // A uniform draw from 0 to 999 for random unlocks and offers. Default: seeded at start.
    std::function<int32_t()> draw0To999;
    // The skins, in id order. Default: assets/config/skins.json.
    std::optional<std::vector<ThemeData>> themeDatas;
    // Receives the analytics user property reported at each pause ("time_play").
    // Default: Analytics::Tracker.
    std::function<void(std::string_view name, const std::string& value)> setUserProperty;
};

class UserDataManager {
  public:
    static constexpr int32_t idThemeMax = 36;    // number of skins
    static constexpr int32_t idUnlockFirst = 1;  // offered first while it is a locked theme
    static constexpr int32_t levelMax = 5100;
    static constexpr int32_t levelHardMax = 1000;
    static constexpr int32_t firstLevelTheme = 3;

    explicit UserDataManager(UserDataManagerDef def = {});

    // The process-wide manager. The first call creates one and runs Init, so the
    // splash can read the profile before the game scene wakes.
    static UserDataManager& Instance();
    static bool IsInstanceExisting();
    // Replaces the process-wide manager (tests, or the scene object taking over); null forgets it.
    static void InstallInstance(std::unique_ptr<UserDataManager> manager);

    // Loads or creates the profile, builds the skin lookup and lock lists and the day
    // count. Runs once: later calls in the same launch change nothing.
    void Init();
    bool IsInitialized() const { return initialized_; }

    // The profile; other screens read and change its fields directly.
    ::DataUser& DataUser() { return dataUser_; }
    const ::DataUser& DataUser() const { return dataUser_; }

    // Writes the profile under "dud27"; nothing before Init.
    void SaveData();
    // One more interstitial or rewarded ad seen (countFullAds, countRewardAds,
    // stopping at the int32 maximum), saved; returns the new count.
    enum class AdShown { Full, Rewarded };
    int32_t CountAdShown(AdShown kind);

    // Add `amout` (may be negative; callers check the balance first). No save.
    void SetCoin(int32_t amout) { dataUser_.coin += amout; }
    void SetItemRollBack(int32_t amout) { dataUser_.itemRollBack += amout; }
    void SetItemAddStick(int32_t amout) { dataUser_.itemAddStick += amout; }

    // Unlock one skin of the kind; `id` -1 picks a random locked one. With `isClaim`
    // the id leaves the lock lists (and with `isUse` becomes the current skin).
    // Returns false when nothing was unlocked: already unlocked, an unknown id, or
    // a random pick with no skin of the kind left locked.
    bool UnlockTheme(int32_t id, bool isClaim, bool isUse);
    bool UnlockBottle(int32_t id, bool isClaim, bool isUse);
    bool UnlockLid(int32_t id, bool isClaim, bool isUse);

    // Redraws the offered skin `idNextSkin` when `isRandom`.
    void GetNewRandomSkin(bool isRandom);

    bool CheckLevelRate() const { return dataUser_.level >= dataUser_.levelRate; }
    void AddLevelRate(int32_t level) { dataUser_.levelRate += level; }

    // Skin lookups; an unknown id gives null (None for the tag) and an error line.
    const engine::Picture* GetSpriteTheme(int32_t id) const;
    TypeTheme GetTypeTheme(int32_t id) const;
    const engine::Picture* GetSpriteNextTheme() const;

    // Day count since "date_initialized", writing it on the first launch (part of Init).
    void SetStartDate();

    // Keeps `level` at the number of levels won: call after "highest_level" advances.
    // It never goes down, so a level set from the developer panel above it stays.
    void FollowProgress(int32_t highestLevel);

    // Hands over the app clock (seconds since start, standing still while the app
    // is paused): the running game gives its engine's clock, so paused time never
    // counts as play. Play time not counted yet carries over to the new clock;
    // null goes back to the steady clock (the game scene is gone).
    void SetAppClock(std::function<double()> appSeconds);

    // App lifecycle: a pause adds the play time since the last one and saves; quit saves.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    bool isFirstSession() const { return isFirstSession_; }
    int32_t dayActive() const { return dayActive_; }
    double lastTimePlay() const { return lastTimePlay_; }
    const std::vector<ThemeData>& themeDatas() const { return themeDatas_; }
    const std::map<int32_t, ThemeData>& dic_themeDatas() const { return dicThemeDatas_; }
    const std::vector<int32_t>& idsLockTheme() const { return idsLockTheme_; }
    const std::vector<int32_t>& idsLockBottle() const { return idsLockBottle_; }
    const std::vector<int32_t>& idsLockLid() const { return idsLockLid_; }
    const std::vector<int32_t>& idsLockAll() const { return idsLockAll_; }

  private:
    ::DataUser NewProfile() const;
    void LoadProfile();
    void BuildLockLists();
    bool Unlock(TypeSkin kind, int32_t id, bool isClaim, bool isUse);
    std::vector<int32_t>& LockList(TypeSkin kind);
    const ThemeData* Find(int32_t id) const;

    UserDataManagerDef def_;
    bool initialized_ = false;
    ::DataUser dataUser_;
    double lastTimePlay_ = 0;
    bool isFirstSession_ = false;
    int32_t dayActive_ = 0;
    std::vector<ThemeData> themeDatas_;
    std::map<int32_t, ThemeData> dicThemeDatas_;
    std::vector<int32_t> idsLockTheme_, idsLockBottle_, idsLockLid_, idsLockAll_;
};
