/*
 * Checks how a country lookup turns into a static flag, a done flag and a banner callback. The
 * answer travels from an HTTP client through the main-thread dispatcher, so nothing reaches the
 * manager until Update runs. The tests cover good and bad answers, a timeout, and a manager or
 * scene object that goes before delivery. IsLocationVietNam is static and outlives each manager,
 * so tests that depend on it reset it.
 */
#include "ads/internet_connection_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/main_thread_dispatcher.h"
#include "engine/engine.h"
#include "support/later_http_client.h"
#include "support/local_http_server.h"

namespace {

// What is left after the manager has gone: the static flag and how many times the banner callback
// ran.
struct Outcome {
    bool vn;
    int banners;
};

// One launch's check against a local server answering `status` and `body`;
// `ownerGone`: the manager's scene object went before the answer came.
Outcome RunCheck(int status, const std::string& body, double delaySeconds = 0, double timeout = 5,
                 bool ownerGone = false) {
    test_support::LocalHttpServer server(
        [&](const test_support::RecordedRequest&, httplib::Response& res) {
            // The sleep runs on the server's side, so the client sees a slow answer and its own
            // timeout decides.
            if (delaySeconds > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(delaySeconds));
            res.status = status;
            res.set_content(body, "application/json");
        });
    double clock = 0;
    core::MainThreadDispatcher d([&] { return clock; });
    d.SetReady(true);
    // Cleared before the manager exists, so a true result can only come from this run and not from
    // an earlier case.
    meta::InternetConnectionManager::IsLocationVietNam = false;
    int banners = 0;
    meta::InternetConnectionDef def;
    def.endpoint = "http://127.0.0.1:" + std::to_string(server.port()) + "/json";
    def.dispatcher = &d;
    def.timeoutSeconds = timeout;
    def.showBanner = [&] { ++banners; };
    engine::Engine scene(engine::EngineDef{.loadAssets = false});
    const engine::NodeId owner = scene.CreateNode("InternetConnectionManager");
    def.owner = scene.OwnerOf(owner);
    {
        meta::InternetConnectionManager m(def);
        m.Awake();
        // Waits for the request to finish first; otherwise the single Update below could run
        // before there is an answer to deliver.
        m.WaitIdle();
        // Destroyed between the answer's arrival and its dispatch, which is the gap where a late
        // callback could touch a dead object.
        if (ownerGone)
            scene.Destroy(owner);
        d.Update(0);
        // Done means the check has ended, not that it succeeded: bad JSON, a 500 and a timeout set
        // it too. Only a lost owner leaves it false.
        EXPECT_EQ(m.isDoneGetData, !ownerGone);
    }
    return {meta::InternetConnectionManager::IsLocationVietNam, banners};
}

TEST(InternetConnectionManager, LookupAnswers) {
    // The banner follows a usable answer, not the country: US still counts one, while a failed
    // status or a 500 counts none even though the body says VN.
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool vn;
        int banners;
    } cases[] = {
        {"VN", 200, R"({"status":"success","country":"Vietnam","countryCode":"VN"})", true, 1},
        {"vn lower case", 200, R"({"status":"success","countryCode":"vn"})", true, 1},
        {"US", 200, R"({"status":"success","country":"United States","countryCode":"US"})", false,
         1},
        {"not JSON", 200, "<html>busy</html>", false, 0},
        {"status fail", 200, R"({"status":"fail","countryCode":"VN"})", false, 0},
        {"500", 500, R"({"status":"success","countryCode":"VN"})", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = RunCheck(c.status, c.body);
        EXPECT_EQ(o.vn, c.vn);
        EXPECT_EQ(o.banners, c.banners);
    }
}

TEST(InternetConnectionManager, AnAnswerAfterItsSceneObjectWentIsDropped) {
    Outcome o = RunCheck(200, R"({"status":"success","countryCode":"VN"})", 0, 5, true);
    EXPECT_FALSE(o.vn);
    EXPECT_EQ(o.banners, 0);
}

// The browser's way: no worker, the answer comes later on the main thread
// and goes through the dispatcher; a manager gone by then gets nothing.
TEST(InternetConnectionManager, AnAnswerThatComesLaterIsDispatchedUnlessTheManagerWent) {
    test_support::LocalHttpServer server([](const test_support::RecordedRequest&,
                                            httplib::Response& res) {
        res.status = 200;
        res.set_content(R"({"status":"success","countryCode":"VN"})", "application/json");
    });
    core::MainThreadDispatcher d([] { return 0.0; });
    d.SetReady(true);
    engine::Engine scene(engine::EngineDef{.loadAssets = false});
    auto http = std::make_shared<test_support::LaterHttpClient>();
    int banners = 0;
    meta::InternetConnectionDef def;
    def.endpoint = server.url() + "/json";
    def.dispatcher = &d;
    def.http = http;
    // With no worker thread the request stays in the client until Release, so the test picks the
    // moment of the answer.
    def.useThread = false;
    def.showBanner = [&] { ++banners; };
    def.owner = scene.OwnerOf(scene.CreateNode("InternetConnectionManager"));
    meta::InternetConnectionManager::IsLocationVietNam = false;
    {
        meta::InternetConnectionManager m(def);
        m.Awake();
        // An Update before the release shows that Awake alone queues no result.
        d.Update(0);
        EXPECT_FALSE(m.isDoneGetData) << "no answer yet";
        EXPECT_EQ(http->Release(), 1u);
        d.Update(0);
        EXPECT_TRUE(m.isDoneGetData);
        EXPECT_TRUE(meta::InternetConnectionManager::IsLocationVietNam);
        EXPECT_EQ(banners, 1);
    }
    meta::InternetConnectionManager::IsLocationVietNam = false;
    {
        // Here the scene object named in def.owner still exists and only the manager is gone, so
        // the owner check cannot be what drops the answer.
        meta::InternetConnectionManager m(def);
        m.Awake();
    }
    // The request outlives its manager: the client still has one to answer, and the callback must
    // cope with that.
    EXPECT_EQ(http->Release(), 1u);
    d.Update(0);
    EXPECT_FALSE(meta::InternetConnectionManager::IsLocationVietNam);
    // Still the one banner from the first half.
    EXPECT_EQ(banners, 1);
}

TEST(InternetConnectionManager, TimeoutStopsWithFlagFalse) {
    // The answer takes 1.5 seconds against a limit of 0.3, so the client gives up first.
    Outcome o = RunCheck(200, R"({"countryCode":"VN"})", 1.5, 0.3);
    EXPECT_FALSE(o.vn);
    EXPECT_EQ(o.banners, 0);
}

TEST(InternetConnectionManager, VietnameseLanguageNeedsNoRequest) {
    int banners = 0;
    meta::InternetConnectionDef def;
    def.endpoint = "http://127.0.0.1:1/never";
    def.systemLanguage = "Vietnamese";
    // No dispatcher is set and Update is never called, so the flag and the banner must both come
    // straight from Awake.
    def.showBanner = [&] { ++banners; };
    meta::InternetConnectionManager m(def);
    m.Awake();
    EXPECT_TRUE(meta::InternetConnectionManager::IsLocationVietNam);
    EXPECT_EQ(banners, 1);
    EXPECT_EQ(m.countCheckCountryVN, 0);
    // Awake set the static flag to true; clear it for whatever test runs next.
    meta::InternetConnectionManager::IsLocationVietNam = false;
}

TEST(InternetConnectionManager, EmptyEndpointMakesNoRequest) {
    meta::InternetConnectionDef def;
    meta::InternetConnectionManager m(def);
    m.Awake();
    EXPECT_EQ(m.countCheckCountryVN, 0);
}

}  // namespace
