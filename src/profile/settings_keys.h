#pragma once
// Every value the game keeps in the settings store: its key, type, default and
// meaning, in one place. Readers use the typed constants below so that a key and
// its default are written once; where readers need another default they say so.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/constants.h"
#include "core/settings_store.h"

namespace meta::settings {

struct IntSetting {
    std::string_view key;
    int32_t defaultValue;
};
struct FloatSetting {
    std::string_view key;
    float defaultValue;
};
struct StringSetting {
    std::string_view key;
    std::string_view defaultValue;  // "" also for keys that are absent until first written
};

// The profile document.
inline constexpr std::string_view kDatabaseKey = core::Constants::DATABASE;

inline constexpr StringSetting kProfile{kDatabaseKey, ""};
// A profile document that did not parse, kept aside before the default replaces it.
inline constexpr StringSetting kProfileUnreadable{"dud27_unreadable", ""};
inline constexpr StringSetting kDataLevelUser{"data_level_user", ""};
// Per-level records that did not parse, kept aside before an empty list replaces them.
inline constexpr StringSetting kDataLevelUserUnreadable{"data_level_user.unreadable", ""};
inline constexpr StringSetting kDateInitialized{"date_initialized", ""};
inline constexpr IntSetting kCurrentLevel{"current_level1", 1};
inline constexpr IntSetting kHighestLevel{"highest_level", 1};  // the HUD's item check reads 0
inline constexpr StringSetting kCurrentLevelSave{"currentLevel", ""};
inline constexpr IntSetting kAmountHint{"amount_hint", 5};
inline constexpr IntSetting kAmountUndo{"amount_undo", 5};
// Extra tubes won in reward chests, spent by the extra-tube button before an ad.
inline constexpr IntSetting kAmountExtraTube{"amount_extra_tube", 0};
inline constexpr IntSetting kAmountLose{"amount_lose", 0};
inline constexpr IntSetting kAmountLoseNotiTube{"amount_lose_noti_tube", 0};
inline constexpr IntSetting kIsTutorialTube{"is_tutorial_tube", 0};
inline constexpr IntSetting kIsUseItem{"is_use_item", 0};
inline constexpr IntSetting kUseBonusBottle{"useBonusBottle", 0};
inline constexpr StringSetting kTimeX3{"time_x3", ""};
// One key, two typed entries: the int counts level starts, the float holds seconds of play.
inline constexpr IntSetting kTotalTimePlayStarts{"total_time_play",
                                                 0};  // the rating trigger reads 1
inline constexpr FloatSetting kTotalTimePlaySeconds{"total_time_play", 0.0f};
inline constexpr IntSetting kLevelRate{"level_rate", 0};
inline constexpr IntSetting kRateConfirm{"rate_confirm", 0};
inline constexpr IntSetting kRated{"rated", 0};
inline constexpr StringSetting kFirstOpenTime{"first_open_time", ""};
inline constexpr IntSetting kCountSession{"count_ss", 0};
inline constexpr IntSetting kOpenSound{"opensound", 0};
inline constexpr IntSetting kOpenVibrate{"openvibrate", 0};
inline constexpr IntSetting kCheatEnable{"CheatEnable", 0};
inline constexpr StringSetting kFolderLevel{"FolderLevel", "Level"};
inline constexpr IntSetting kFirstOpen{core::Constants::FIRSTOPEN,
                                       0};  // absent until the first launch ends
inline constexpr IntSetting kRequestNotification{"RequestNotification", 0};
// Our own: the "Colour symbols" switch of the settings popup (1 = on).
inline constexpr IntSetting kColourSymbols{"colour_symbols", 0};
// Our own: the player's answer to the notification permission popup (0 not
// asked, 1 allowed, 2 refused), and the desktop's schedule of notifications
// (a JSON list: title, body, channel, fire time as local ticks).
inline constexpr IntSetting kNotificationPermission{"notification_permission", 0};
inline constexpr StringSetting kNotificationSchedule{"notification_schedule", ""};
inline constexpr IntSetting kIndexTubeSelect{"indexTubeSelect", 0};
inline constexpr IntSetting kTypeTubeSelect{"typeTubeSelect", 0};
inline constexpr IntSetting kIndexThemeSelect{"indexThemeSelect", 0};
inline constexpr IntSetting kTypeThemeSelect{"typeThemeSelect", 0};
inline constexpr IntSetting kIndexWaterSelect{"indexWaterSelect", 0};
inline constexpr IntSetting kTypeWaterSelect{"typeWaterSelect", 0};
// Shop unlock flags: prefix + item + "_" + page (see UnlockItemKey), default 0.
inline constexpr std::string_view kUnlockTubePrefix = "unlock_tube_";
inline constexpr std::string_view kUnlockThemePrefix = "unlock_theme_";
inline constexpr std::string_view kUnlockWaterPrefix = "unlock_water_";
inline constexpr IntSetting kLevelUnlockAds{"levelUnlockAds", 4};
inline constexpr IntSetting kTimeAdsForce{"timeAdsForce", 30};
inline constexpr FloatSetting kTaichiThresholdRemote{"taichi_threshold", 10.0f};
// Read by the revenue tracker; differs from the remote cache above by one capital letter.
inline constexpr FloatSetting kTaichiThreshold{"taichi_Threshold", 0.01f};
inline constexpr FloatSetting kTaichiTroasCache{"TaichiTroasCache", 0.0f};
inline constexpr FloatSetting kTotalRevenue{"Total_Revenue", 0.0f};
inline constexpr FloatSetting kTotalRevenueFullAd{"Total_Revenue_FullAd", 0.0f};
inline constexpr FloatSetting kTotalRevenueRewardAd{"Total_Revenue_RewardAd", 0.0f};
inline constexpr FloatSetting kTotalRevenueBannerAd{"Total_Revenue_BannerAd", 0.0f};
inline constexpr FloatSetting kTotalRevenueOpenAd{"Total_Revenue_OpenAd", 0.0f};
// Milestone flags of the analytics events, each int default 0.
inline constexpr std::string_view kMilestoneKeys[] = {
    "Check_ML_RW_ss1_1",  "Check_ML_RW_ss1_3", "Check_ML_RW_ss1_5", "Check_ML_RW_ss1_7",
    "Check_ML_RW_ss1_10", "Check_ML_Win_5",    "Check_ML_Win_10",   "Check_ML_Win_15",
    "Check_ML_Win_20",    "Check_ML_Win_25",   "Check_ML_Win_30",   "is_log_event_win_1_level"};
inline constexpr IntSetting kDrawDebugAds{"DrawDebugAds", 0};

// The key as the store takes it (for reads that name their own default).
template <class Setting>
std::string KeyOf(const Setting& s) {
    return std::string(s.key);
}

// "unlock_tube_3_1" for item 3 of page 1.
std::string UnlockItemKey(std::string_view prefix, int32_t item, int32_t page);

// Typed reads and writes through core::Settings() with the setting's default.
int32_t Get(const IntSetting& s);
float Get(const FloatSetting& s);
std::string Get(const StringSetting& s);
void Set(const IntSetting& s, int32_t value);
void Set(const FloatSetting& s, float value);
void Set(const StringSetting& s, std::string_view value);
bool Has(const IntSetting& s);
bool Has(const FloatSetting& s);
bool Has(const StringSetting& s);

// One row of the table, for listing (developer panel, tools, docs).
struct SettingInfo {
    std::string_view key;  // a prefix when `isPrefix`
    core::ValueType type;
    std::string defaultText;  // "absent" for keys that have no value until written
    std::string_view meaning;
    bool isPrefix = false;
};

// Every row, built from the constants above; "total_time_play" has one row per type.
const std::vector<SettingInfo>& AllSettings();

}  // namespace meta::settings
