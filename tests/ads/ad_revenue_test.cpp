#include "analytics/ad_revenue.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/ads_fixture.h"

namespace {

class AdRevenueTest : public test_support::AdsFixture {
  protected:
    double Value(const test_support::RecordedEvent& e, const char* name) {
        for (const auto& p : e.params)
            if (p.name == name)
                return std::get<double>(p.value);
        return NAN;
    }
};

TEST_F(AdRevenueTest, ThresholdAccumulator) {
    EXPECT_FALSE(Analytics::AccumulateRevenue(0.004, false));
    EXPECT_FALSE(Analytics::AccumulateRevenue(0.004, false));
    EXPECT_TRUE(Analytics::AccumulateRevenue(0.004, false));
    ASSERT_EQ(telemetry->events.size(), 1u);
    EXPECT_EQ(telemetry->events[0].name, "ad_revenue_with_threshold");
    EXPECT_NEAR(Value(telemetry->events[0], "value"), 0.012, 1e-6);
    EXPECT_EQ(settings().GetFloat("TaichiTroasCache", -1), 0.0f);
    EXPECT_TRUE(Analytics::AccumulateRevenue(0.5, false));
    EXPECT_EQ(telemetry->events.size(), 2u);
}

TEST_F(AdRevenueTest, MaxImpressionOfAnAdMobNetworkOutsideBidding) {
    Analytics::MaxRevenueSettings s{{"Google AdMob"}, {"bid-1", "bid-2"}, "ad_revenue"};
    Analytics::MaxRevenueReport r{"unit", "Google AdMob", "other", "p", 0.002};
    ASSERT_TRUE(Analytics::MaxImpressionSuccessEvent(r, "Interstitial", s));
    EXPECT_EQ(telemetry->EventNames(),
              (std::vector<std::string>{"paid_ad_impression", "paid_ad_impression_80",
                                        "paid_ad_impression_120"}));
    EXPECT_DOUBLE_EQ(Value(telemetry->events[1], "value"), 0.002 * 0.800000011920929);
    EXPECT_NEAR(settings().GetFloat("Total_Revenue", 0), 0.002f, 1e-7);
    EXPECT_EQ(telemetry->adjustEvents, (std::vector<std::string>{"ad_revenue"}));
    // The Adjust ad revenue says where the impression came from.
    ASSERT_EQ(telemetry->adRevenue.size(), 1u);
    EXPECT_EQ(telemetry->adRevenue[0].source, "applovin_max_sdk");
    EXPECT_EQ(telemetry->adRevenue[0].network, "Google AdMob");
    EXPECT_EQ(telemetry->adRevenue[0].unit, "unit");
    EXPECT_EQ(telemetry->adRevenue[0].placement, "p");
    telemetry->events.clear();
    r.networkPlacement = "bid-2";
    ASSERT_TRUE(Analytics::MaxImpressionSuccessEvent(r, "Interstitial", s));
    EXPECT_EQ(telemetry->events.back().name, "ad_impression");
}

TEST_F(AdRevenueTest, AdMobImpressionOf1234Micros) {
    ASSERT_TRUE(Analytics::AdMobImpressionSuccessEvent(1234, "Precise", "Open_Ad", "open-unit"));
    ASSERT_EQ(telemetry->EventNames(),
              (std::vector<std::string>{"paid_ad_impression", "paid_ad_impression_80",
                                        "paid_ad_impression_120", "rev_open_ad"}));
    EXPECT_DOUBLE_EQ(Value(telemetry->events[0], "value"), 0.001234);
    EXPECT_DOUBLE_EQ(Value(telemetry->events[3], "value"), 0.001234);
    EXPECT_NEAR(settings().GetFloat("Total_Revenue_OpenAd", 0), 0.001234f, 1e-9);
    EXPECT_NEAR(settings().GetFloat("Total_Revenue", 0), 0.001234f, 1e-9);
    EXPECT_NEAR(settings().GetFloat("TaichiTroasCache", 0), 0.001234f, 1e-9);
    // AdMob reports no network, unit or placement to Adjust.
    ASSERT_EQ(telemetry->adRevenue.size(), 1u);
    EXPECT_EQ(telemetry->adRevenue[0].source, "admob_sdk");
    EXPECT_TRUE(telemetry->adRevenue[0].network.empty());
    EXPECT_TRUE(telemetry->adRevenue[0].placement.empty());
}

TEST_F(AdRevenueTest, BadValuesAreDroppedAndChangeNothing) {
    Analytics::MaxRevenueSettings s;
    for (double bad : {-0.1, double(NAN), double(INFINITY)}) {
        Analytics::MaxRevenueReport r{"u", "n", "p", "x", bad};
        EXPECT_FALSE(Analytics::MaxImpressionSuccessEvent(r, "Banner", s));
    }
    EXPECT_FALSE(Analytics::AdMobImpressionSuccessEvent(-5, "Unknown", "Banner", "u"));
    EXPECT_TRUE(telemetry->events.empty());
    EXPECT_FALSE(settings().HasKey("Total_Revenue"));
}

TEST_F(AdRevenueTest, ShownAdsReportRevenueThroughTheAdapters) {
    sim.At(platform::SimNetwork::Max, platform::SimFormat::Interstitial).revenue = 0.02;
    threadedWorker = true;
    Boot();
    Advance(3);
    controller->ShowInterstitialAds(nullptr, "full_endgame", false);  // MAX
    controller->ShowAppOpenAds(nullptr, "Open_Ads", true);            // refused: one ad at a time
    Advance(1);
    simulation->Close();
    Advance(1);
    EXPECT_NEAR(settings().GetFloat("Total_Revenue", 0), 0.02f, 1e-6);
    controller->ShowAppOpenAds(nullptr, "Open_Ads", true);  // AdMob, paid on the worker
    Advance(1);
    simulation->Close();
    Advance(1);
    EXPECT_NEAR(settings().GetFloat("Total_Revenue_OpenAd", 0), 0.001f, 1e-6);
    EXPECT_NEAR(settings().GetFloat("Total_Revenue", 0), 0.021f, 1e-6);
}

}  // namespace
