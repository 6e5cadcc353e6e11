// The desktop's window events as the app life cycle: each change of
// foreground runs the handlers once, and a quit always leaves the foreground first.
#include "engine/app_lifecycle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/key_names.h"

namespace {

using engine::AppLifecycle;

struct Recorder : engine::Behaviour {
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

TEST(AppLifecycle, WindowEventsRunEachHandlerOncePerChange) {
    using Step = std::function<void(AppLifecycle&)>;
    const Step minimise = [](AppLifecycle& l) { l.SetMinimised(true); };
    const Step restore = [](AppLifecycle& l) { l.SetMinimised(false); };
    const Step blur = [](AppLifecycle& l) { l.SetFocused(false); };
    const Step focus = [](AppLifecycle& l) { l.SetFocused(true); };
    const Step quit = [](AppLifecycle& l) { l.Quit(); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"minimise and back", {minimise, restore}, {"pause", "resume"}},
        // A window manager reports a minimise as focus lost and minimised.
        {"focus lost with the minimise", {blur, minimise, restore, focus}, {"pause", "resume"}},
        {"restored but not focused stays away", {blur, minimise, restore}, {"pause"}},
        {"focus lost alone", {blur, focus, blur}, {"pause", "resume", "pause"}},
        {"quit in the foreground pauses first", {quit}, {"pause", "quit"}},
        {"quit in the background", {minimise, quit}, {"pause", "quit"}},
        {"nothing after a quit", {quit, quit, restore, blur, focus}, {"pause", "quit"}},
        {"repeated minimise", {minimise, minimise, restore, restore}, {"pause", "resume"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        auto* r = e.AddBehaviour<Recorder>(e.CreateNode("app"));
        AppLifecycle life(e);
        for (const Step& s : c.steps)
            s(life);
        EXPECT_EQ(r->seen, c.seen);
    }
}

TEST(AppLifecycle, QuitSetsTheEnginesQuitRequest) {
    engine::Engine e;
    AppLifecycle life(e);
    EXPECT_FALSE(life.quitting());
    life.SetMinimised(true);
    EXPECT_TRUE(life.inBackground());
    life.Quit();
    EXPECT_TRUE(life.quitting());
    EXPECT_TRUE(e.quitRequested());
}

TEST(KeyNames, NamesAndCodesReadBothWays) {
    struct Case {
        const char* name;
        int code;
    };
    for (const Case& c : std::vector<Case>{{"F12", engine::key::kF1 + 11},
                                           {"f1", engine::key::kF1},
                                           {"Escape", engine::key::kEscape},
                                           {"enter", engine::key::kEnter},
                                           {"A", 'a'},
                                           {"7", '7'},
                                           {"BackQuote", engine::key::kBackQuote}}) {
        EXPECT_EQ(engine::KeyFromName(c.name), c.code) << c.name;
        EXPECT_EQ(engine::KeyFromName(engine::KeyName(c.code)), c.code) << c.name;
    }
    for (const char* bad : {"", "F13", "F0", "Fx", "ab", "?", "Shift"})
        EXPECT_EQ(engine::KeyFromName(bad), 0) << bad;
}

}  // namespace
