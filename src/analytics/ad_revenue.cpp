#include "analytics/ad_revenue.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "core/settings_store.h"
#include "platform/analytics_client.h"

namespace Analytics {

namespace {

constexpr const char* kTotal = "Total_Revenue";
constexpr const char* kCache = "TaichiTroasCache";
constexpr const char* kThreshold = "taichi_Threshold";
// The single-precision 0.8 and 1.2 widened to double.
constexpr double k80 = 0.800000011920929;
constexpr double k120 = 1.2000000476837158;

using platform::EventParams;

void Send(const char* name, const EventParams& p) {
    platform::AnalyticsClient().LogEvent(name, p);
}

void AddFloat(const char* key, double r) {
    core::ISettingsStore& s = core::Settings();
    s.SetFloat(key, s.GetFloat(key, 0.0f) + static_cast<float>(r));
}

}  // namespace

bool AccumulateRevenue(double r, bool admob) {
    core::ISettingsStore& s = core::Settings();
    float c = s.GetFloat(kCache, 0.0f) + static_cast<float>(r);
    const float t = s.GetFloat(kThreshold, 0.01f);
    bool sent = false;
    if (c >= t) {
        EventParams p;
        if (admob)
            p.push_back({"ad_platform", std::string("admob")});
        p.push_back({"currency", std::string("usd")});
        p.push_back({"value", static_cast<double>(c)});
        Send("ad_revenue_with_threshold", p);
        c = 0.0f;
        sent = true;
    }
    s.SetFloat(kCache, c);
    return sent;
}

bool MaxImpressionSuccessEvent(const MaxRevenueReport& in, const std::string& adFormat,
                               const MaxRevenueSettings& settings) {
    const double r = in.revenue;
    if (!std::isfinite(r) || r < 0) {
        // A NaN would stay in the accumulator for good.
        base::log::Warning("ads: MAX revenue {} of a {} impression dropped", r, adFormat);
        return false;
    }
    AddFloat(kTotal, r);
    AccumulateRevenue(r, false);
    EventParams p{{"ad_platform", std::string("Applovin")},
                  {"ad_unit", in.adUnitId},
                  {"ad_format", adFormat},
                  {"ad_network", in.networkName},
                  {"currency", std::string("usd")},
                  {"value", r}};
    Send("paid_ad_impression", p);
    p.back().value = r * k80;
    Send("paid_ad_impression_80", p);
    p.back().value = r * k120;
    Send("paid_ad_impression_120", p);
    p.back().value = r;
    auto has = [](const std::vector<std::string>& list, const std::string& v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    if (!has(settings.networkAdMob, in.networkName) ||
        has(settings.admobBiddingIds, in.networkPlacement)) {
        Send("ad_impression", p);
        base::log::Debug("ad_impression: non admob");
    } else {
        base::log::Debug("ad_impression: admob");
    }
    base::log::Debug("ad_impression: NetworkName: {}", in.networkName);
    base::log::Debug("ad_impression: NetworkPlacement: {}", in.networkPlacement);
    platform::AdRevenueRecord rev;
    rev.source = "applovin_max_sdk";
    rev.revenue = r;
    rev.currency = "USD";
    rev.network = in.networkName;
    rev.unit = in.adUnitId;
    rev.placement = in.placement;
    platform::AttributionClient().TrackAdRevenue(rev);
    platform::AttributionClient().TrackEvent(settings.revenueEventKey, r, "USD");
    return true;
}

bool AdMobImpressionSuccessEvent(int64_t valueMicros, const std::string& precision,
                                 const std::string& placement, const std::string& adUnitId) {
    if (valueMicros < 0) {
        base::log::Warning("ads: AdMob paid value {} of a {} impression dropped", valueMicros,
                           placement);
        return false;
    }
    const double r = static_cast<double>(valueMicros) / 1000000.0;
    AddFloat(kTotal, r);
    AccumulateRevenue(r, true);
    EventParams p{{"currency", std::string("usd")},
                  {"value", r},
                  {"ad_platform", std::string("admob")},
                  {"ad_format", placement},
                  {"precision", precision},
                  {"ad_unit_name", adUnitId}};
    Send("paid_ad_impression", p);
    p[1].value = r * k80;
    Send("paid_ad_impression_80", p);
    p[1].value = r * k120;
    Send("paid_ad_impression_120", p);
    platform::AdRevenueRecord rev;
    rev.source = "admob_sdk";
    rev.revenue = r;
    rev.currency = "usd";
    platform::AttributionClient().TrackAdRevenue(rev);
    base::log::Debug("Adjust setRevenue : {}", r);
    base::log::Debug("Ads Success revenue admob : {}", r);

    // The per-format total and event.
    const char* totalKey = nullptr;
    const char* event = nullptr;
    if (placement == "Open_Ad") {
        totalKey = "Total_Revenue_OpenAd";
        event = "rev_open_ad";
    } else if (placement == "Interstitial") {
        totalKey = "Total_Revenue_FullAd";
        event = "rev_full_ad";
    } else if (placement == "Rewarded_Video") {
        totalKey = "Total_Revenue_RewardAd";
        event = "rev_reward_ad";
    } else if (placement == "Banner") {
        totalKey = "Total_Revenue_BannerAd";
        event = "rev_banner_ad";
    }
    if (totalKey != nullptr) {
        AddFloat(totalKey, r);
        Send(event, EventParams{{"ad_platform", std::string("admob")},
                                {"ad_format", placement},
                                {"currency", std::string("usd")},
                                {"value", r},
                                {"precision", precision},
                                {"ad_unit_name", adUnitId}});
    }
    return true;
}

}  // namespace Analytics
