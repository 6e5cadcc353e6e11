#pragma once
// The authored level thresholds and level-map pictures (assets/config/profile.json),
// and the names of the plain keys the game shares.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/picture.h"

class DataConstant {
  public:
    // Key names. "total_score", "remove_ads", "is_tutorial_hint", "my_rank" and
    // "my_score" name no stored value.
    static constexpr std::string_view total_score = "total_score";
    static constexpr std::string_view amount_lose = "amount_lose";
    static constexpr std::string_view player = "PLAYER-";
    static constexpr std::string_view amount_lose_noti_tube = "amount_lose_noti_tube";
    static constexpr std::string_view highest_level = "highest_level";
    static constexpr std::string_view total_time_play = "total_time_play";
    static constexpr std::string_view current_level = "current_level1";
    static constexpr std::string_view remove_ads = "remove_ads";
    static constexpr std::string_view is_tutorial_tube = "is_tutorial_tube";
    static constexpr std::string_view is_tutorial_hint = "is_tutorial_hint";
    static constexpr std::string_view data_level_user = "data_level_user";
    static constexpr std::string_view my_rank = "my_rank";
    static constexpr std::string_view my_score = "my_score";
    static constexpr std::string_view is_use_item = "is_use_item";
    static constexpr std::string_view time_x3 = "time_x3";
    static constexpr std::string_view twoDot = ":";

    // The published object; null until one wakes.
    static const DataConstant* Instance() { return instance_; }

    // Reads the authored values and publishes this object.
    void Awake();
    // Unpublishes this object when it is the published one.
    void OnDestroy();

    int32_t LevelActiveItem() const { return levelActiveItem; }
    int32_t LevelTutorialHint() const { return levelTutorialHint; }
    int32_t LevelTutorialTube() const { return levelTutorialTube; }
    int32_t LevelCheckSkipLevel() const { return levelCheckSkipLevel; }
    int32_t AmountCheckSkipLevel() const { return amountCheckSkipLevel; }
    int32_t LevelNotiTube() const { return levelNotiTube; }
    int32_t AmountNotiTube() const { return amountNotiTube; }
    int32_t LevelUnlockX3Time() const { return levelUnlockX3Time; }
    // Result badges of the level map, indexed by a level's badge number.
    const std::vector<engine::Picture>& SprLevelMap() const { return sprLevelMap; }
    // Map tile backgrounds: [0] open, [1] locked.
    const std::vector<engine::Picture>& SprbgLevelMap() const { return sprbgLevelMap; }

    // The authored values (also what Awake reads); a missing value keeps the one below.
    static DataConstant Load();
    // The scene's values when it has them, else the authored ones.
    static DataConstant Current() { return instance_ != nullptr ? *instance_ : Load(); }

    // Fallbacks only: the authored values live in assets/config/profile.json.
    int32_t levelActiveItem = 3;
    int32_t levelTutorialHint = 10;
    int32_t levelTutorialTube = 5;
    int32_t levelCheckSkipLevel = 8;
    int32_t amountCheckSkipLevel = 2;
    int32_t levelNotiTube = 6;
    int32_t amountNotiTube = 1;
    int32_t levelUnlockX3Time = 12;
    std::vector<engine::Picture> sprLevelMap;
    std::vector<engine::Picture> sprbgLevelMap;

  private:
    static inline DataConstant* instance_ = nullptr;
};
