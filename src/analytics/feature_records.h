#pragma once
// The typed analytics records. Game code fills one and hands it to
// Analytics::Tracker; the sink turns its properties, in declaration order,
// into the event name and its parameters. Enumerated values are sent by
// member name; the member NONE and unset texts are left out.
#include <optional>
#include <string>
#include <vector>

namespace Analytics {

struct PropertyInfo {
    const char* name;
    std::optional<std::string> value;  // nullopt: an unset text
};

class FeatureRecord {
  public:
    virtual ~FeatureRecord() = default;
    // Every property in declaration order, eventName first.
    virtual std::vector<PropertyInfo> Properties() const = 0;
};

struct Feature_LEVEL_STATUS final : FeatureRecord {
    enum class EVENT_NAME { level_status = 0 };
    enum class ACTION_TYPE { NONE = 0, _start = 1, _end = 2 };
    enum class RESULT { NONE = 0, _win = 1, _lose = 2 };

    EVENT_NAME eventName = EVENT_NAME::level_status;
    std::optional<std::string> level;
    std::optional<std::string> time_play;
    ACTION_TYPE action_type = ACTION_TYPE::NONE;
    std::optional<std::string> duration;
    RESULT result = RESULT::NONE;

    std::vector<PropertyInfo> Properties() const override;
};

struct Feature_AD_STATUS final : FeatureRecord {
    enum class EVENT_NAME { ad_status = 0 };
    enum class ACTION_NAME { NONE = 0, _ads_reward = 1, _force_ads = 2, _ = 3 };
    enum class STATUS_RESULT { NONE = 0, _start = 1, _fail = 2, _succeed = 3, _rewarded = 4 };
    enum class STATUS_INTERNET { NONE = 0, _yes = 1, _no = 2 };
    enum class STATUS_NETWORK { NONE = 0, _yes = 1, _no = 2 };
    enum class STATUS_REMOVE_ADS { NONE = 0, _yes = 1, _no = 2 };

    EVENT_NAME eventName = EVENT_NAME::ad_status;
    ACTION_NAME action_name = ACTION_NAME::NONE;
    std::optional<std::string> status_Ad_position;
    STATUS_RESULT status_result = STATUS_RESULT::NONE;
    STATUS_INTERNET status_internet = STATUS_INTERNET::NONE;
    STATUS_NETWORK status_network = STATUS_NETWORK::NONE;
    STATUS_REMOVE_ADS status_remove_ads = STATUS_REMOVE_ADS::NONE;
    std::optional<std::string> status_fail_reason;

    std::vector<PropertyInfo> Properties() const override;
};

struct Feature_BOOSTER final : FeatureRecord {
    enum class EVENT_NAME { booster = 0 };
    enum class ACTION_NAME { NONE = 0, _in = 1, _out = 2 };
    enum class CURRENCY { NONE = 0, _ads = 1, _gem = 2, _free = 3 };
    enum class PRODUCT_ID { NONE = 0, _morepillar = 1, _rollback = 2 };

    EVENT_NAME eventName = EVENT_NAME::booster;
    ACTION_NAME action_name = ACTION_NAME::NONE;
    CURRENCY currency = CURRENCY::NONE;
    PRODUCT_ID product_id = PRODUCT_ID::NONE;

    std::vector<PropertyInfo> Properties() const override;
};

struct Feature_SHOP final : FeatureRecord {
    enum class EVENT_NAME { shop = 0 };
    enum class ACTION_TYPE { NONE = 0, _action = 1, _start = 2, _end = 3 };
    enum class ACTION_NAME { NONE = 0, _use = 1, _purchase = 2 };

    EVENT_NAME eventName = EVENT_NAME::shop;
    ACTION_TYPE action_type = ACTION_TYPE::NONE;
    ACTION_NAME action_name = ACTION_NAME::NONE;
    std::optional<std::string> product_id;

    std::vector<PropertyInfo> Properties() const override;
};

// A user property: the member name of `user_properties` is the property's name.
struct USER_PROPERTIES {
    enum class USER_PROPERTIES_TYPE { session_start = 0, total_duration_play = 1, time_play = 2 };
    USER_PROPERTIES_TYPE user_properties = USER_PROPERTIES_TYPE::session_start;
    std::optional<std::string> value;

    std::vector<PropertyInfo> Properties() const;
};

// Milestone events; the member name is the event name sent.
enum class ML_EVENT_TYPE : int32_t {
    day1_fullads_4 = 0,
    fs_level_up_24_s1 = 1,
    fs_level_up_32_s1 = 2,
    fs_level_up_37_d0 = 3,
    fs_level_up_46_d0 = 4,
    fs_total_session_1 = 5,
    fs_total_session_3 = 6,
    fs_total_session_5 = 7,
    fs_total_session_7 = 8,
    fs_total_session_10 = 9,
    fs_force_ad_success_5 = 10,
    fs_force_ad_success_10 = 11,
    fs_force_ad_success_15 = 12,
    fs_force_ad_success_20 = 13,
    fs_force_ad_success_25 = 14,
    fs_force_ad_success_30 = 15,
    fs_reward_ad_success_1 = 16,
    fs_reward_ad_success_2 = 17,
    fs_reward_ad_success_3 = 18,
    fs_reward_ad_success_4 = 19,
    fs_reward_ad_success_5 = 20,
    fs_level_win_5 = 21,
    fs_level_win_10 = 22,
    fs_level_win_15 = 23,
    fs_level_win_20 = 24,
    fs_level_win_25 = 25,
    fs_level_win_30 = 26,
    fs_win_1_level = 27,
    fs_1_forceads = 28,
    fs_1_rwads = 29,
};

// Member names, as sent.
const char* MemberName(ML_EVENT_TYPE e);
const char* MemberName(USER_PROPERTIES::USER_PROPERTIES_TYPE t);

}  // namespace Analytics
