#include <gtest/gtest.h>

#include "support/ads_fixture.h"

using InAppAdvertising::AdsStatus;
using platform::SimFormat;
using platform::SimNetwork;

namespace {

class AdaptersTest : public test_support::AdsFixture {};

// The times at which the simulation saw load requests of one format.
std::vector<double> LoadTimes(const platform::AdsSimulation& s, const std::string& what) {
    std::vector<double> out;
    for (const std::string& line : s.Log())
        if (line.find(what + " load requested") != std::string::npos)
            out.push_back(std::stod(line));
    return out;
}

TEST_F(AdaptersTest, MaxRetriesDoubleUpTo64Seconds) {
    sim.At(SimNetwork::Max, SimFormat::Interstitial).fillRate = 0;
    sim.At(SimNetwork::Max, SimFormat::Interstitial).loadLatency = 0;
    Boot();
    Advance(2 + 4 + 8 + 16 + 32 + 64 + 64 + 1.5);
    auto t = LoadTimes(*simulation, "max interstitial");
    ASSERT_GE(t.size(), 8u);
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(t[i + 1] - t[i], expected[i], 0.05) << "retry " << i + 1;
    EXPECT_EQ(max->m_InterstitialAds->m_RetryAttempt, static_cast<int>(t.size()));
}

TEST_F(AdaptersTest, RetryDelayTable) {
    const double expected[] = {1, 2, 4, 8, 16, 32, 64, 64, 64};
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(InAppAdvertising::RetryDelaySeconds(n), expected[n]);
}

TEST_F(AdaptersTest, AdMobSuccessResetsTheRetryCount) {
    sim.At(SimNetwork::AdMob, SimFormat::AppOpen).networkErrorRate = 0.5;
    sim.At(SimNetwork::AdMob, SimFormat::AppOpen).seed = 3;
    Boot();
    Advance(200);
    EXPECT_EQ(admob->m_AppOpenAds->status, AdsStatus::READY);
    EXPECT_EQ(admob->m_AppOpenAds->m_RetryAttempt, 0);
}

TEST_F(AdaptersTest, AppOpenUsableUntilFourHoursAfterItsLoad) {
    for (double age : {3 * 3600.0 + 59 * 60, 4 * 3600.0}) {
        SCOPED_TRACE(age);
        TearDown();
        SetUp();
        Boot();
        Advance(3);
        ASSERT_EQ(admob->m_AppOpenAds->status, AdsStatus::READY);
        utc += age;
        int done = 0;
        const bool fresh = age < 4 * 3600.0;
        EXPECT_EQ(admob->ShowAppOpenAds(Count(done), "Open_Ads"), fresh);
        EXPECT_EQ(admob->m_AppOpenAds->status, fresh ? AdsStatus::SHOWING : AdsStatus::LOADING);
    }
}

TEST_F(AdaptersTest, FirstAppOpenRequestBeforeALoadAnswersFalse) {
    sim.At(SimNetwork::AdMob, SimFormat::AppOpen).loadLatency = 10;
    Boot();
    Advance(1);
    EXPECT_FALSE(admob->ShowAppOpenAds(nullptr, "Open_Ads"));
    // No parallel chain: still one request with the SDK.
    EXPECT_EQ(LoadTimes(*simulation, "admob appOpen").size(), 1u);
}

TEST_F(AdaptersTest, MaxServesAppOpenWithAnInterstitial) {
    table = {0, -99, 0, -99, 0, -99, 0, -99};
    Boot();
    Advance(3);
    controller->ShowAppOpenAds(nullptr, "Open_Ads", false);
    Advance(1);
    ASSERT_TRUE(simulation->Screen());
    EXPECT_EQ(simulation->Screen()->format, SimFormat::Interstitial);
    EXPECT_EQ(max->m_InterstitialAds->m_Position, "Open_Ads");
}

TEST_F(AdaptersTest, AdMobBannerCollapsibleOnlyOutsideVietnamWithInternet) {
    table = {-100, 1, 0, -99, 0, -99, -100, 1};
    struct Case {
        bool vn, online, collapsible;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        vietnam = c.vn;
        InAppAdvertising::IAAController::SetInternetReachability([&c] { return c.online; });
        Boot();
        Advance(2.5);
        ASSERT_TRUE(admob->m_BannerAds);
        EXPECT_EQ(admob->m_BannerAds->lastRequest().extras.count("collapsible") == 1,
                  c.collapsible);
        InAppAdvertising::IAAController::SetInternetReachability(nullptr);
    }
}

TEST_F(AdaptersTest, AdMobBannerKeepsOneHourlyReloadChain) {
    table = {-100, 1, 0, -99, 0, -99, -100, 1};
    sim.At(SimNetwork::AdMob, SimFormat::Banner).fillRate = 0;
    sim.At(SimNetwork::AdMob, SimFormat::Banner).loadLatency = 0;
    Boot();
    // Retries at 2, 4, 8 ... s after the first load; each would have started its
    // own hourly reload before. After one hour and a bit there is one chain.
    Advance(3700);
    const auto t = LoadTimes(*simulation, "admob banner");
    int within = 0;
    for (double x : t)
        within += x > 3600 && x < 3700;
    EXPECT_LE(within, 2);
    EXPECT_EQ(admob->m_BannerAds->m_RetryAttempt, static_cast<int>(t.size()));
}

TEST_F(AdaptersTest, FlagOffMeansNoObjectAndFalse) {
    table = {-100, -99, -100, -99, -100, -99, -100, -99};
    Boot();
    Advance(3);
    EXPECT_FALSE(max->SetActiveBanner(true));
    EXPECT_FALSE(admob->SetActiveBanner(true));
    EXPECT_FALSE(max->ShowInterstitialAds(nullptr, "x"));
    EXPECT_FALSE(admob->ShowRewardsAds(nullptr, nullptr, "x"));
    max->Initialization();  // a second time changes nothing
    EXPECT_FALSE(max->m_InterstitialAds);
}

TEST_F(AdaptersTest, OverlayCells) {
    Boot();
    Advance(3);
    std::vector<std::vector<std::string>> grid(2);
    max->FillGUIContent(grid, 0);
    admob->FillGUIContent(grid, 1);
    EXPECT_EQ(grid[0][0], "Max");
    EXPECT_EQ(grid[0][1], "");
    EXPECT_EQ(grid[0][2], "READY [1]");
    EXPECT_EQ(grid[1][0], "AdMob");
    EXPECT_EQ(grid[1][1], "READY [1]");
    EXPECT_EQ(grid[1][2], "");
}

}  // namespace
