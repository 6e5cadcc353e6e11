#include "analytics/feature_records.h"

#include <array>

namespace Analytics {

namespace {

template <size_t N, typename E>
const char* Pick(const std::array<const char*, N>& names, E value) {
    const auto i = static_cast<size_t>(value);
    return i < N ? names[i] : "NONE";
}

}  // namespace

#define WS_NAMES(E, ...)                                   \
    const char* Name(E v) {                                \
        static constexpr std::array names = {__VA_ARGS__}; \
        return Pick(names, v);                             \
    }

namespace {
using LS = Feature_LEVEL_STATUS;
using AD = Feature_AD_STATUS;
using BO = Feature_BOOSTER;
using SH = Feature_SHOP;
WS_NAMES(LS::EVENT_NAME, "level_status")
WS_NAMES(LS::ACTION_TYPE, "NONE", "_start", "_end")
WS_NAMES(LS::RESULT, "NONE", "_win", "_lose")
WS_NAMES(AD::EVENT_NAME, "ad_status")
WS_NAMES(AD::ACTION_NAME, "NONE", "_ads_reward", "_force_ads", "_")
WS_NAMES(AD::STATUS_RESULT, "NONE", "_start", "_fail", "_succeed", "_rewarded")
WS_NAMES(AD::STATUS_INTERNET, "NONE", "_yes", "_no")
WS_NAMES(AD::STATUS_NETWORK, "NONE", "_yes", "_no")
WS_NAMES(AD::STATUS_REMOVE_ADS, "NONE", "_yes", "_no")
WS_NAMES(BO::EVENT_NAME, "booster")
WS_NAMES(BO::ACTION_NAME, "NONE", "_in", "_out")
WS_NAMES(BO::CURRENCY, "NONE", "_ads", "_gem", "_free")
WS_NAMES(BO::PRODUCT_ID, "NONE", "_morepillar", "_rollback")
WS_NAMES(SH::EVENT_NAME, "shop")
WS_NAMES(SH::ACTION_TYPE, "NONE", "_action", "_start", "_end")
WS_NAMES(SH::ACTION_NAME, "NONE", "_use", "_purchase")
}  // namespace

WS_NAMES(USER_PROPERTIES::USER_PROPERTIES_TYPE, "session_start", "total_duration_play", "time_play")

const char* MemberName(USER_PROPERTIES::USER_PROPERTIES_TYPE t) {
    return Name(t);
}

const char* MemberName(ML_EVENT_TYPE e) {
    static constexpr std::array names = {
        "day1_fullads_4",         "fs_level_up_24_s1",      "fs_level_up_32_s1",
        "fs_level_up_37_d0",      "fs_level_up_46_d0",      "fs_total_session_1",
        "fs_total_session_3",     "fs_total_session_5",     "fs_total_session_7",
        "fs_total_session_10",    "fs_force_ad_success_5",  "fs_force_ad_success_10",
        "fs_force_ad_success_15", "fs_force_ad_success_20", "fs_force_ad_success_25",
        "fs_force_ad_success_30", "fs_reward_ad_success_1", "fs_reward_ad_success_2",
        "fs_reward_ad_success_3", "fs_reward_ad_success_4", "fs_reward_ad_success_5",
        "fs_level_win_5",         "fs_level_win_10",        "fs_level_win_15",
        "fs_level_win_20",        "fs_level_win_25",        "fs_level_win_30",
        "fs_win_1_level",         "fs_1_forceads",          "fs_1_rwads"};
    return Pick(names, e);
}

#undef WS_NAMES

std::vector<PropertyInfo> Feature_LEVEL_STATUS::Properties() const {
    return {{"eventName", Name(eventName)},     {"level", level},       {"time_play", time_play},
            {"action_type", Name(action_type)}, {"duration", duration}, {"result", Name(result)}};
}

std::vector<PropertyInfo> Feature_AD_STATUS::Properties() const {
    return {{"eventName", Name(eventName)},
            {"action_name", Name(action_name)},
            {"status_Ad_position", status_Ad_position},
            {"status_result", Name(status_result)},
            {"status_internet", Name(status_internet)},
            {"status_network", Name(status_network)},
            {"status_remove_ads", Name(status_remove_ads)},
            {"status_fail_reason", status_fail_reason}};
}

std::vector<PropertyInfo> Feature_BOOSTER::Properties() const {
    return {{"eventName", Name(eventName)},
            {"action_name", Name(action_name)},
            {"currency", Name(currency)},
            {"product_id", Name(product_id)}};
}

std::vector<PropertyInfo> Feature_SHOP::Properties() const {
    return {{"eventName", Name(eventName)},
            {"action_type", Name(action_type)},
            {"action_name", Name(action_name)},
            {"product_id", product_id}};
}

std::vector<PropertyInfo> USER_PROPERTIES::Properties() const {
    return {{"user_properties", Name(user_properties)}, {"value", value}};
}

}  // namespace Analytics
