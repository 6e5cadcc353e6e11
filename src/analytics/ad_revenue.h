#pragma once
// Ad revenue tracking: running totals in the settings store, the threshold
// accumulator and its "ad_revenue_with_threshold" event, the impression
// revenue events and the attribution report. Runs on the main thread only
// (the AdMob adapter queues its worker-thread paid events there first).
#include <cstdint>
#include <string>
#include <vector>

namespace Analytics {

struct MaxRevenueReport {
    std::string adUnitId;
    std::string networkName;
    std::string networkPlacement;
    std::string placement;
    double revenue = 0.0;  // USD
};

struct MaxRevenueSettings {
    std::vector<std::string> networkAdMob;     // mediated networks that count as AdMob
    std::vector<std::string> admobBiddingIds;  // AdMob units logged although AdMob served them
    // The attribution event's name in the configured token table.
    std::string revenueEventKey = "ad_revenue";
};

// MAX: `adFormat` "Interstitial", "Rewarded_Video" or "Banner". False (one
// log line, nothing changed) for a revenue that is negative or not finite.
bool MaxImpressionSuccessEvent(const MaxRevenueReport& report, const std::string& adFormat,
                               const MaxRevenueSettings& settings);

// AdMob: `placement` the format name ("Open_Ad", "Interstitial",
// "Rewarded_Video", "Banner"); then the per-format total and event. False
// for a negative value.
bool AdMobImpressionSuccessEvent(int64_t valueMicros, const std::string& precision,
                                 const std::string& placement, const std::string& adUnitId);

// The accumulator step: adds r to "TaichiTroasCache"; at the threshold sends
// the event and empties the cache. True when it sent.
bool AccumulateRevenue(double r, bool admob);

}  // namespace Analytics
