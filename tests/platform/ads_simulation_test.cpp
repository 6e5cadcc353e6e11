#include "platform/ads_sim/ads_simulation.h"

#include <gtest/gtest.h>

#include "core/main_thread_dispatcher.h"

namespace {

TEST(AdsSimulation, ConfigErrorsNameTheKey) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"[1]", "must be a JSON object"},
        {"{", "not JSON"},
        {R"({"max": {"interstitial": {"fillRate": 1.5}}})", "max.interstitial.fillRate: 1.5"},
        {R"({"admob": {"banner": {"loadLatency": -1}}})", "admob.banner.loadLatency"},
        {R"({"admob": {"rewarded": {"neverCloses": 1}}})", "admob.rewarded.neverCloses"},
        {R"({"max": {"appOpen": {}}})", "MAX has no app-open format"},
        {R"({"max": {"rewarded": {"seed": -4}}})", "max.rewarded.seed"},
    };
    for (const Case& c : cases) {
        auto r = platform::ParseSimConfig(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().find(c.says), std::string::npos) << r.error();
    }
    auto ok = platform::ParseSimConfig(R"({"admob": {"appOpen": {"viewerSeconds": 3}}})");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->At(platform::SimNetwork::AdMob, platform::SimFormat::AppOpen).viewerSeconds, 3);
}

TEST(AdsSimulation, TheSameSeedGivesTheSameRun) {
    auto run = [](uint32_t seed) {
        platform::SimConfig c;
        auto& f = c.At(platform::SimNetwork::Max, platform::SimFormat::Interstitial);
        f.fillRate = 0.5;
        f.loadLatency = 0;
        f.seed = seed;
        double now = 0;
        core::MainThreadDispatcher d([&now] { return now; });
        d.SetReady(true);
        platform::AdsSimulation sim(c, d, std::make_shared<platform::SimWorker>(false));
        std::string outcomes;
        for (int i = 0; i < 32; ++i)
            sim.Load(platform::SimNetwork::Max, platform::SimFormat::Interstitial, "u",
                     [&](bool ok, int, const std::string&) { outcomes += ok ? '1' : '0'; });
        now = 1;
        d.Update(1);
        return outcomes;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
    EXPECT_NE(run(7).find('0'), std::string::npos);
    EXPECT_NE(run(7).find('1'), std::string::npos);
}

}  // namespace
