#include "profile/settings_keys.h"

#include <fmt/format.h>

namespace meta::settings {
namespace {

enum class Default { Given, Absent };

SettingInfo Row(const IntSetting& s, std::string_view meaning, Default d = Default::Given) {
    return {s.key, core::ValueType::Int,
            d == Default::Absent ? "absent" : fmt::format("{}", s.defaultValue), meaning};
}
SettingInfo Row(const FloatSetting& s, std::string_view meaning) {
    return {s.key, core::ValueType::Float, fmt::format("{}", s.defaultValue), meaning};
}
SettingInfo Row(const StringSetting& s, std::string_view meaning, Default d = Default::Given) {
    return {s.key, core::ValueType::String,
            d == Default::Absent ? "absent" : fmt::format("\"{}\"", s.defaultValue), meaning};
}
SettingInfo Prefix(std::string_view prefix, std::string_view meaning) {
    return {prefix, core::ValueType::Int, "0", meaning, true};
}

std::vector<SettingInfo> Build() {
    std::vector<SettingInfo> rows = {
        Row(kProfile, "the player profile (DataUser) as compact JSON", Default::Absent),
        Row(kProfileUnreadable, "the last profile document that did not parse, kept for support",
            Default::Absent),
        Row(kDataLevelUser, "the per-level records (DataLevelUse) as JSON"),
        Row(kDataLevelUserUnreadable,
            "the last per-level records document that did not parse, kept for support",
            Default::Absent),
        Row(kDateInitialized,
            "local date-time of the first profile initialisation, yyyy-MM-ddTHH:mm:ss",
            Default::Absent),
        Row(kCurrentLevel, "number (from 1) of the level that normal play starts"),
        Row(kHighestLevel, "highest level number reached (the HUD's item check reads 0)"),
        Row(kCurrentLevelSave, "the level in progress (StruceLevelSave) as JSON; \"\" when none"),
        Row(kAmountHint, "hints left"),
        Row(kAmountUndo, "undos left"),
        Row(kAmountExtraTube, "extra tubes won in chests"),
        Row(kAmountLose, "failed attempts counted towards the skip button"),
        Row(kAmountLoseNotiTube, "failed attempts counted towards the extra-tube hint bubble"),
        Row(kIsTutorialTube, "1 once the extra-tube tutorial ran"),
        Row(kIsUseItem, "1 when a booster was used in the level in progress"),
        Row(kUseBonusBottle, "1 while the extra tube is in use in the level in progress"),
        Row(kTimeX3, "end of the x3-time booster, local ticks as decimal text"),
        Row(kTotalTimePlayStarts,
            "level starts, +1 at each start, read by the rating trigger (which reads 1 when "
            "absent)"),
        Row(kTotalTimePlaySeconds, "seconds of play for analytics"),
        Row(kLevelRate, "level-start count at which the rating prompt was last offered"),
        Row(kRateConfirm, "1 once the player chose to rate from the rating prompt"),
        Row(kRated, "1 once the star-rating popup sent the player to review"),
        Row(kFirstOpenTime, "UTC ticks of the first launch as decimal text"),
        Row(kCountSession, "launches: +1 each time the game scene starts"),
        Row(kOpenSound, "1 = sound off, 0 = sound on"),
        Row(kOpenVibrate, "1 = vibration off, 0 = on"),
        Row(kCheatEnable, "1 once the developer panel was unlocked"),
        Row(kFolderLevel, "level folder of the developer panel's solver check"),
        Row(kFirstOpen, "present (value 1) after the first launch", Default::Absent),
        Row(kRequestNotification, "1 once the notification permission was requested"),
        Row(kColourSymbols, "1 = a symbol on every liquid layer (the \"Colour symbols\" switch)"),
        Row(kNotificationPermission,
            "the notification permission popup's answer: 0 not asked, 1 allowed, 2 refused"),
        Row(kNotificationSchedule,
            "the notifications waiting for their time: JSON list of title, body, channel and "
            "fire time (local ticks); \"\" when none"),
        Row(kIndexTubeSelect, "chosen tube: item"),
        Row(kTypeTubeSelect, "chosen tube: page"),
        Row(kIndexThemeSelect, "chosen theme: item"),
        Row(kTypeThemeSelect, "chosen theme: page"),
        Row(kIndexWaterSelect, "chosen lid: item"),
        Row(kTypeWaterSelect, "chosen lid: page"),
        Prefix(kUnlockTubePrefix, "followed by item \"_\" page: 1 once that tube was unlocked"),
        Prefix(kUnlockThemePrefix, "followed by item \"_\" page: 1 once that theme was unlocked"),
        Prefix(kUnlockWaterPrefix, "followed by item \"_\" page: 1 once that lid was unlocked"),
        Row(kLevelUnlockAds, "cached remote configuration: level from which ads show"),
        Row(kTimeAdsForce, "cached remote configuration"),
        Row(kTaichiThresholdRemote, "cached remote configuration"),
        Row(kTaichiThreshold, "revenue threshold read by the revenue tracker"),
        Row(kTaichiTroasCache, "revenue accumulated towards the threshold"),
        Row(kTotalRevenue, "ad revenue total"),
        Row(kTotalRevenueFullAd, "ad revenue total of interstitials"),
        Row(kTotalRevenueRewardAd, "ad revenue total of rewarded ads"),
        Row(kTotalRevenueBannerAd, "ad revenue total of banners"),
        Row(kTotalRevenueOpenAd, "ad revenue total of app-open ads"),
    };
    for (std::string_view key : kMilestoneKeys) {
        rows.push_back(Row(IntSetting{key, 0}, "1 once the milestone event of that name was sent"));
    }
    rows.push_back(Row(kDrawDebugAds, "shows the ads debug overlay"));
    return rows;
}

}  // namespace

std::string UnlockItemKey(std::string_view prefix, int32_t item, int32_t page) {
    return fmt::format("{}{}_{}", prefix, item, page);
}

int32_t Get(const IntSetting& s) {
    return core::Settings().GetInt(std::string(s.key), s.defaultValue);
}
float Get(const FloatSetting& s) {
    return core::Settings().GetFloat(std::string(s.key), s.defaultValue);
}
std::string Get(const StringSetting& s) {
    return core::Settings().GetString(std::string(s.key), std::string(s.defaultValue));
}
void Set(const IntSetting& s, int32_t value) {
    core::Settings().SetInt(std::string(s.key), value);
}
void Set(const FloatSetting& s, float value) {
    core::Settings().SetFloat(std::string(s.key), value);
}
void Set(const StringSetting& s, std::string_view value) {
    core::Settings().SetString(std::string(s.key), std::string(value));
}
bool Has(const IntSetting& s) {
    return core::Settings().HasKey(std::string(s.key), core::ValueType::Int);
}
bool Has(const FloatSetting& s) {
    return core::Settings().HasKey(std::string(s.key), core::ValueType::Float);
}
bool Has(const StringSetting& s) {
    return core::Settings().HasKey(std::string(s.key), core::ValueType::String);
}

const std::vector<SettingInfo>& AllSettings() {
    static const std::vector<SettingInfo> rows = Build();
    return rows;
}

}  // namespace meta::settings
