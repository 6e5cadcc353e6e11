/*
 * Runs the remote-configuration client against a local HTTP server and checks the request it
 * sends, the answers it accepts and the cache it keeps on disk. Client builds one from an endpoint
 * and a data folder; two clients given the same folder share nothing but that cache, which is how
 * a later run is played. Fetched values become visible to GetValue only after Activate. FetchNow
 * returns its result directly, while Fetch answers through a callback, which the test with the
 * held HTTP client uses to control when the answer arrives.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "platform/remote_config_client.h"
#include "support/later_http_client.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/temp_dir.h"

namespace {

using platform::RemoteConfigState;
using test_support::LocalHttpServer;

// Without an http argument the request really travels to the endpoint; the callback test passes
// its own client to hold the answer back. The object is built directly in the caller's variable,
// so returning it by value needs no copy or move.
platform::DesktopRemoteConfig Client(const std::string& endpoint,
                                     const std::filesystem::path& dataDir,
                                     std::shared_ptr<platform::IHttpClient> http = nullptr) {
    platform::DesktopRemoteConfigDef def;
    def.settings.endpoint = endpoint;
    def.settings.apiKey = "key1";
    def.settings.appId = "1:123:android:abc";
    def.settings.timeoutSeconds = 2;
    def.dataDir = dataDir;
    def.appInstanceId = "inst";
    def.languageCode = "de-DE";
    def.http = std::move(http);
    return platform::DesktopRemoteConfig(std::move(def));
}

TEST(RemoteConfigFetch, SendsTheFetchShapeAndAnswersNoChangeFromTheCacheWithTheEtag) {
    LocalHttpServer server([](const test_support::RecordedRequest& req, httplib::Response& res) {
        res.set_header("ETag", "\"v1\"");
        auto it = req.headers.find("If-None-Match");
        // The quotes are part of the ETag, so the client must send it back exactly as received.
        // Without a match the full template goes out with 200.
        if (it != req.headers.end() && it->second == "\"v1\"") {
            res.status = 304;
            return;
        }
        res.status = 200;
        res.set_content(R"({"entries":{"levelUnlockAds":"2.9"},"state":"UPDATE"})",
                        "application/json");
    });
    test_support::TempDir dir;
    const std::string url = server.url() + "/v1/projects/p/namespaces/firebase:fetch";
    // This client is a temporary and is gone at the end of the statement, so the next one can know
    // the entries and the ETag only from the folder.
    auto first = Client(url, dir.path()).FetchNow();
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.state, RemoteConfigState::Update);
    EXPECT_EQ(first.entries.at("levelUnlockAds"), "2.9");

    auto client = Client(url, dir.path());  // a later run: the cache is on disk
    auto second = client.FetchNow();
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.state, RemoteConfigState::NoChange);
    EXPECT_EQ(second.entries.at("levelUnlockAds"), "2.9");
    EXPECT_EQ(client.GetValue("levelUnlockAds"), "");  // not active before Activate
    client.Activate();
    EXPECT_EQ(client.GetValue("levelUnlockAds"), "2.9");

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/v1/projects/p/namespaces/firebase:fetch");
    EXPECT_EQ(reqs[0].query.at("key"), "key1");
    // With an empty folder there is no ETag to offer; the header may appear only from the second
    // request on.
    EXPECT_EQ(reqs[0].headers.count("If-None-Match"), 0u);
    EXPECT_EQ(reqs[1].headers.at("If-None-Match"), "\"v1\"");
    const base::Json body = base::Json::parse(reqs[0].body);
    EXPECT_EQ(body["app_instance_id"], "inst");
    EXPECT_EQ(body["app_id"], "1:123:android:abc");
    EXPECT_EQ(body["language_code"], "de-DE");
    EXPECT_TRUE(body["sdk_version"].is_string());
}

// The browser's client answers later, on the main thread: the answer still
// reaches the callback; once the client is gone it reaches nothing.
TEST(RemoteConfigFetch, AnAnswerThatComesLaterReachesTheCallbackUnlessTheClientIsGone) {
    LocalHttpServer server([](const test_support::RecordedRequest&, httplib::Response& res) {
        res.status = 200;
        res.set_content(R"({"entries":{"levelUnlockAds":"2.9"},"state":"UPDATE"})",
                        "application/json");
    });
    test_support::TempDir dir;
    auto http = std::make_shared<test_support::LaterHttpClient>();
    // The request may reach the HTTP client after Fetch has returned, so this polls for up to 500
    // times 10 ms, about 5 s. Anything but exactly one held request counts as a failure.
    auto started = [&] {
        for (int i = 0; i < 500 && http->held() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return http->held() == 1;
    };
    // Lives outside both blocks, because the callbacks refer to it and the second client is
    // destroyed before its answer is released.
    int answers = 0;
    {
        auto client = Client(server.url() + "/f", dir.path(), http);
        client.Fetch([&](const platform::RemoteConfigFetch& f) {
            ++answers;
            EXPECT_TRUE(f.ok) << f.error;
            EXPECT_EQ(f.entries.at("levelUnlockAds"), "2.9");
        });
        ASSERT_TRUE(started());
        EXPECT_EQ(answers, 0);
        EXPECT_EQ(http->Release(), 1u);
        EXPECT_EQ(answers, 1);
        client.Activate();
        EXPECT_EQ(client.GetValue("levelUnlockAds"), "2.9");
    }
    {
        auto client = Client(server.url() + "/f", dir.path(), http);
        client.Fetch([&](const platform::RemoteConfigFetch&) { ++answers; });
        ASSERT_TRUE(started());
    }
    // The answer is still let go, but its client no longer exists. The count must stay at the 1
    // left by the first block.
    EXPECT_EQ(http->Release(), 1u);
    EXPECT_EQ(answers, 1) << "no answer after the client is gone";
}

TEST(RemoteConfigFetch, AnswersOutsideTheShapeAreFailures) {
    // The flag says whether the body must parse. An answer needs a known state, and entries, where
    // present, must be an object whose values are strings: "a":"1" passes that rule and "a":1 does
    // not. Text after the closing brace is refused too.
    const std::vector<std::pair<std::string, bool>> bodies = {
        {R"({"state":"NO_TEMPLATE"})", true},
        {R"({"state":"EMPTY_CONFIG","entries":{}})", true},
        {"not json", false},
        {"[1,2]", false},
        {R"({"entries":{"a":"1"}})", false},
        {R"({"state":"MAYBE"})", false},
        {R"({"state":"UPDATE","entries":[]})", false},
        {R"({"state":"UPDATE","entries":{"a":1}})", false},
        {R"({"state":"UPDATE","entries":{"a":"1"}} trailing)", false},
    };
    for (const auto& [body, ok] : bodies) {
        auto parsed = platform::ParseFetchAnswer(body);
        EXPECT_EQ(parsed.ok(), ok) << body;
        if (parsed.ok()) {
            // Holds because neither accepted body carries any entries; one of them leaves the key
            // out, which must read as an empty map. A new accepted case with entries would need
            // this changed.
            EXPECT_TRUE(parsed->entries.empty()) << body;
        }
    }
    // An answer over the body cap is refused before it is parsed.
    LocalHttpServer server([](const test_support::RecordedRequest&, httplib::Response& res) {
        res.status = 200;
        // JSON allows leading spaces, so this body would parse if it were read whole. The 307200
        // spaces put it over the 262144-byte cap, and the length alone makes the fetch fail.
        res.set_content(std::string(300 * 1024, ' ') + R"({"state":"NO_TEMPLATE"})",
                        "application/json");
    });
    test_support::TempDir dir;
    auto f = Client(server.url() + "/f", dir.path()).FetchNow();
    EXPECT_FALSE(f.ok);
    EXPECT_NE(f.error.find("longer than"), std::string::npos) << f.error;
}

TEST(RemoteConfigFetch, NoServerIsAFailureWithinTheTimeout) {
    test_support::RefusingPort gone;
    ASSERT_TRUE(gone.ok());
    const int port = gone.port();
    test_support::TempDir dir;
    auto f = Client("http://127.0.0.1:" + std::to_string(port) + "/f", dir.path()).FetchNow();
    EXPECT_FALSE(f.ok);
    // An empty endpoint must come back as a failed fetch as well, with no server involved.
    EXPECT_FALSE(Client("", dir.path()).FetchNow().ok);
}

}  // namespace

namespace {

// A link planted at the cache's old temporary name (or at the cache itself)
// must not carry the fetched template outside the data folder.
TEST(RemoteConfigFetch, ALinkAtTheCacheNamesIsNotFollowed) {
    LocalHttpServer server([](const test_support::RecordedRequest&, httplib::Response& res) {
        res.status = 200;
        res.set_content(R"({"entries":{"levelUnlockAds":"3"},"state":"UPDATE"})",
                        "application/json");
    });
    test_support::TempDir dir;
    // Sits beside the data folder, not in it, and stands for a file that the client has no
    // business changing.
    const std::filesystem::path outside = dir.path() / "outside.txt";
    const std::filesystem::path data = dir.path() / "data";
    std::filesystem::create_directory(data);
    for (const char* name : {"remote_config.json.tmp", "remote_config.json"}) {
        SCOPED_TRACE(name);
        { std::ofstream(outside) << "precious"; }
        // The round before leaves a cache file behind, and create_symlink fails if the name is
        // taken. Removing a link deletes the link itself, not its target, and removing a missing
        // file is no error.
        std::filesystem::remove(data / "remote_config.json");
        std::filesystem::remove(data / "remote_config.json.tmp");
        std::filesystem::create_symlink(outside, data / name);
        auto r = Client(server.url() + "/fetch", data).FetchNow();
        ASSERT_TRUE(r.ok) << r.error;
        std::ifstream f(outside);
        std::string text;
        // Reads a single word, which is enough: the original text has no spaces, and a template
        // written through the link would begin differently.
        f >> text;
        EXPECT_EQ(text, "precious");
        // Whichever name was planted, the cache must end up under its own name as something other
        // than a link.
        EXPECT_FALSE(std::filesystem::is_symlink(data / "remote_config.json"));
        // Fetches once more with that cache in place, to show that the folder is still usable
        // after the link was dealt with.
        EXPECT_EQ(Client(server.url() + "/fetch", data).FetchNow().entries.at("levelUnlockAds"),
                  "3");
    }
}

}  // namespace
