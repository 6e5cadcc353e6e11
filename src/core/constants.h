#pragma once
// String constants shared across the game: ad placement names, revenue-total
// keys of the settings store and two stored keys.

namespace core {

struct Constants {
    Constants() = delete;

    // Ad placements (passed to the ad networks, recorded for analytics).
    static constexpr const char* FULL_ENDGAME = "full_endgame";
    static constexpr const char* FULL_REPLAY = "full_replay";
    static constexpr const char* FULL_BACKHOME = "full_backhome";
    static constexpr const char* FULL_GAMEPLAY = "full_gameplay";  // asked by no feature
    static constexpr const char* RA_X3_TIME = "ra_x3_time";
    static constexpr const char* RA_EXTRA_TUBE = "ra_extra_tube";
    static constexpr const char* RA_UNDO = "ra_undo";
    static constexpr const char* RA_HINT = "ra_more_hint";
    static constexpr const char* RA_SKIPLEVEL = "ra_skip_level";
    static constexpr const char* RA_UNLOCK_THEME = "ra_unlock_theme";
    static constexpr const char* RA_UNLOCK_TUBE = "ra_unlock_tube";
    static constexpr const char* RA_UNLOCK_LID = "ra_unlock_lid";
    static constexpr const char* RA_GET_ALL_CHEST = "ra_get_all_chest";
    static constexpr const char* RA_GET_THEME = "ra_get_theme";
    static constexpr const char* RA_END_GAME = "ra_end_game";

    // Per-format AdMob revenue totals (float keys of the settings store).
    static constexpr const char* Total_Revenue_FullAd = "Total_Revenue_FullAd";
    static constexpr const char* Total_Revenue_RewardAd = "Total_Revenue_RewardAd";
    static constexpr const char* Total_Revenue_BannerAd = "Total_Revenue_BannerAd";
    static constexpr const char* Total_Revenue_OpenAd = "Total_Revenue_OpenAd";
    // Not the key of the overall total: that one is "Total_Revenue". Kept with
    // its historical value; do not use it as a settings key.
    static constexpr const char* Total_Revenue = "TotalRevenue";

    // Settings key of the player profile document.
    static constexpr const char* DATABASE = "dud27";
    // Settings key present (value 1) after the first launch.
    static constexpr const char* FIRSTOPEN = "FIRSTOPEN";
};

}  // namespace core
