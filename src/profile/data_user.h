#pragma once
// The player profile, stored as one compact JSON document (keys in field order).
#include <cstdint>
#include <vector>

#include "base/json.h"
#include "level/type_gameplay.h"

struct DataUser {
    int32_t level = 0;  // levels won; follows "highest_level" (see UserDataManager::FollowProgress)
    int32_t levelSpecial = 0;
    int32_t levelSpecialShowed = 0;
    int32_t coin = 0;  // gems
    bool sound = true;
    bool music = true;
    bool haptic = true;
    int32_t timePlay = 0;  // whole seconds of play
    int32_t countFullAds = 0;
    int32_t countRewardAds = 0;
    int32_t countSession = 0;
    int32_t sessionInDay = 0;
    int32_t dayActive = 0;  // kept for old documents; the manager keeps its own day count
    int32_t itemRollBack = 2;
    int32_t itemAddStick = 2;
    int32_t freeGem = 0;
    int32_t currentLevelChest = 0;
    int32_t numLevelChestUnlock = 4;
    bool buyRemoveAds = false;
    TypeGameplay lastHardType = TypeGameplay::normal;
    int32_t levelRate = 5;
    int32_t countReplayLevel = 0;
    int32_t curTheme = 0;
    int32_t curBottle = 1;
    int32_t curLid = 2;
    std::vector<int32_t> idsSkinUnlocked = {0, 1, 2};  // every kind, in unlock order
    int32_t nextLevelSkin = 8;
    int32_t idNextSkin = 4;  // -1 when nothing is left to offer
    bool adsNextSkin = false;
    int64_t FirstTimeOpen = 0;  // local ticks; set by the manager when it creates the profile
    int64_t LastTimeOpen = 0;   // local ticks; set again at each load
};
WATERSORT_JSON_RECORD(DataUser, level, levelSpecial, levelSpecialShowed, coin, sound, music, haptic,
                      timePlay, countFullAds, countRewardAds, countSession, sessionInDay, dayActive,
                      itemRollBack, itemAddStick, freeGem, currentLevelChest, numLevelChestUnlock,
                      buyRemoveAds, lastHardType, levelRate, countReplayLevel, curTheme, curBottle,
                      curLid, idsSkinUnlocked, nextLevelSkin, idNextSkin, adsNextSkin,
                      FirstTimeOpen, LastTimeOpen)
