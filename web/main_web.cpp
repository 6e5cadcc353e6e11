// The game in a browser page: the same engine, scenes and services as the
// desktop `watersort`, with the browser's side of each seam. The page drives
// the frame (emscripten_set_main_loop); the data folder is IndexedDB (IDBFS),
// read before the first frame and written back within a second of a change
// and whenever the page is hidden or left; page hidden / visible / left are
// the app's pause / resume / quit.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "ads_setup.h"
#include "base/json.h"
#include "base/log.h"
#include "base/resources.h"
#include "core/data_dir.h"
#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "devtools/developer_window.h"
#include "engine/app_lifecycle.h"
#include "engine/engine.h"
#include "engine/ui/reach.h"
#include "engine/ui/widget_dump.h"
#include "frontend/display.h"
#include "frontend/picture_book.h"
#include "frontend/png_pictures.h"
#include "frontend/sdl_audio.h"
#include "frontend/sdl_input.h"
#include "frontend/sdl_lifecycle.h"
#include "frontend/sdl_renderer.h"
#include "platform/http_client.h"
#include "platform/uploader.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "profile/theme_data.h"
#include "screens/game/game_scene.h"
#include "screens/game/scene_objects.h"
#include "screens/splash/splash.h"
#include "telemetry_setup.h"

extern "C" void watersort_keep_runtime();  // web/library_watersort.js

namespace {

constexpr const char* kDataDir = "/data";
constexpr double kSyncEverySeconds = 0.5;  // a committed write reaches IndexedDB within a second

struct Game {
    std::unique_ptr<frontend::Display> display;
    frontend::SdlRenderer* renderer = nullptr;
    frontend::SdlAudio* sound = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::AppLifecycle> life;
    std::unique_ptr<TelemetrySession> telemetry;
    std::unique_ptr<InAppAdvertising::AdsSystem> ads;
    double last = 0;
    double lastSync = 0;
    bool soundPaused = false;
    bool firstBoardDrawn = false;
    bool stopped = false;
};

Game* g_game = nullptr;

// Time spent in a frame's work (input, step, draw), for the pour's figure.
struct FrameStats {
    double total = 0, max = 0;
    int frames = 0;
};
FrameStats g_stats;
int g_frames = 0;  // frames run since the page started

// The browser test's check that a request leaves the frames running: a GET
// through the game's own client, the frames counted while it is on its way.
struct FetchCheck {
    std::unique_ptr<platform::IHttpClient> http;
    bool running = false;
    bool inStart = false;
    bool answeredInCall = false;  // a blocking client would answer before Start returns
    int framesAtStart = 0;
    int framesDuring = -1;
    int status = 0;
    size_t bytes = 0;
    std::string error;
};
FetchCheck g_fetchCheck;

// IDBFS: copy the data folder to IndexedDB (populate false) unless a copy is
// already on its way; the next one catches what lands meanwhile.
void SyncToIndexedDb() {
    EM_ASM({
        if (Module.syncing) {
            Module.syncAgain = true;
            return;
        }
        Module.syncing = true;
        FS.syncfs(
            false, function done(err) {
                if (err)
                    console.error("watersort: saving to IndexedDB failed: " + err);
                Module.syncing = false;
                Module.syncCount = (Module.syncCount || 0) + 1;
                if (Module.syncAgain) {
                    Module.syncAgain = false;
                    Module.syncing = true;
                    FS.syncfs(false, done);
                }
            });
    });
}

void Stop(Game& game) {
    if (game.stopped)
        return;
    game.stopped = true;
    game.ads.reset();
    game.telemetry.reset();
    core::InstallSettings(nullptr);  // the last writes land in the data folder
    SyncToIndexedDb();
    emscripten_cancel_main_loop();
}

void Frame() {
    Game& game = *g_game;
    if (game.stopped)
        return;
    engine::Engine& e = *game.engine;
    SDL_Event ev;
    bool resized = false;
    while (SDL_PollEvent(&ev) != 0) {
        frontend::HandleLifecycleEvent(ev, *game.life);
        if (frontend::HandleEvent(ev, game.display->window(), e).resized)
            resized = true;
    }
    if (resized) {
        int w = 0, h = 0;
        game.display->OutputSize(w, h);
        if (w > 0 && h > 0)
            e.SetScreenSize(w, h);
    }
    const double now = emscripten_get_now() / 1000.0;
    if (now - game.lastSync >= kSyncEverySeconds) {
        game.lastSync = now;
        SyncToIndexedDb();
    }
    if (game.life->inBackground() != game.soundPaused) {
        game.soundPaused = game.life->inBackground();
        game.sound->SetPaused(game.soundPaused);
    }
    if (game.life->quitting() || e.quitRequested()) {
        Stop(game);
        return;
    }
    if (game.life->inBackground()) {
        game.last = now;
        return;  // hidden: the game stands still, as a phone app in the background
    }
    const float dt = static_cast<float>(std::clamp(now - game.last, 0.0, 0.1));
    const double workStart = emscripten_get_now();
    game.last = now;
    if (game.telemetry)
        game.telemetry->Step(platform::UtcSeconds());
    e.Step(dt);
    frontend::SyncTextInput(e);
    game.renderer->Present();
    ++g_frames;
    const double work = emscripten_get_now() - workStart;
    g_stats.total += work;
    g_stats.max = std::max(g_stats.max, work);
    ++g_stats.frames;
    if (g_stats.frames == 1 && !game.firstBoardDrawn)
        EM_ASM({
            Module.firstFrameAt = Module.firstFrameAt || performance.now();
            if (Module.hideLoading)
                Module.hideLoading();
        });
    if (!game.firstBoardDrawn && e.FindObjectOfType<gameplay::GameplayManager>() != nullptr) {
        game.firstBoardDrawn = true;
        EM_ASM({ Module.firstBoardAt = performance.now(); });
    }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* ev, void*) {
    if (g_game && !g_game->stopped) {
        g_game->life->SetMinimised(ev->hidden != 0);
        // What the player did before switching away is in IndexedDB now.
        if (ev->hidden)
            SyncToIndexedDb();
    }
    return EM_FALSE;
}

int Start() {
    base::resources::SetRoot("/assets");
    auto store =
        core::OpenSqliteSettingsStore(std::filesystem::path(kDataDir) / core::kSettingsFileName);
    if (!store) {
        std::fprintf(stderr, "watersort: %s\n", store.error().c_str());
        return 1;
    }
    core::InstallSettings(std::move(*store));
    g_game = new Game();  // lives as long as the page
    Game& game = *g_game;
    game.telemetry = StartTelemetry(kDataDir, TelemetryArgs{});
    game.ads = StartAds(AdsArgs{}, false);
    if (!game.ads)
        return 1;

    frontend::DisplayDef dd;
    double cssW = 390, cssH = 844;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    dd.width = std::max(1, static_cast<int>(cssW));
    dd.height = std::max(1, static_cast<int>(cssH));
    auto display = frontend::Display::Open(dd);
    if (!display) {
        std::fprintf(stderr, "watersort: %s\n", display.error().c_str());
        return 1;
    }
    game.display = std::move(*display);
    auto pictures = frontend::PngPictures::Load("/assets/pictures_png");
    if (!pictures)
        base::log::Error("pictures: {}", pictures.error());
    frontend::PictureBook book =
        frontend::PictureBook::Load(meta::SkinPictures(), pictures ? std::move(*pictures) : nullptr);
    book.DrawAhead(true);  // the skins before the shop or the gallery first shows them
    auto created = frontend::SdlRenderer::Create(game.display->renderer(), game.display->font(),
                                                 std::move(book));
    if (!created) {
        std::fprintf(stderr, "watersort: %s\n", created.error().c_str());
        return 1;
    }
    game.renderer = created->get();
    engine::EngineDef ed;
    ed.renderer = std::move(*created);
    auto audio = std::make_unique<frontend::SdlAudio>();
    game.sound = audio.get();
    ed.audio = std::move(audio);
    int w = 720, h = 1280;
    game.display->OutputSize(w, h);
    ed.screenWidth = w;
    ed.screenHeight = h;
    game.engine = std::make_unique<engine::Engine>(std::move(ed));
    engine::Engine& e = *game.engine;
    game.life = std::make_unique<engine::AppLifecycle>(e);
    game.renderer->RegisterSizes(e.sprites());
    game.renderer->InstallTextMeasure(e);
    meta::RegisterSplashScene(e, 0.0f);  // the page showed the loading: no held splash
    gameplay::GameSceneDef scene;
    scene.developerTools = [](engine::Engine& en) { gameplay::BuildDeveloperWindow(en); };
    gameplay::RegisterGameScene(e, std::move(scene));
    e.AddBehaviour<gameplay::UserDataManagerObject>(e.CreateNode("UserDataManager"));
    e.LoadScene(meta::kSplashSceneIndex);

    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    game.last = emscripten_get_now() / 1000.0;
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}

}  // namespace

// Called by the page once IndexedDB's copy of the data folder is in place.
extern "C" EMSCRIPTEN_KEEPALIVE void watersort_start() {
    if (Start() != 0)
        EM_ASM({ Module.startFailed = true; });
}

// pagehide: the tab is closed, reloaded or left: the app's quit.
extern "C" EMSCRIPTEN_KEEPALIVE void watersort_page_hide() {
    if (g_game) {
        g_game->life->Quit();
        Stop(*g_game);
    }
}

// What the browser test reads, as JSON in window pixels from the top-left:
// {"level":N,"win":bool,"window":[w,h],"tubes":[[x,y],..],"widgets":<the ui dump>}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* watersort_probe() {
    static std::string text;
    if (!g_game || !g_game->engine)
        return "{}";
    engine::Engine& e = *g_game->engine;
    const float h = static_cast<float>(e.camera().ScreenHeight());
    base::Json j;
    const auto* gm = e.FindObjectOfType<gameplay::GameplayManager>();
    j["level"] = gm ? gm->levelNumber : 0;
    j["win"] = gm ? gm->IsWinScreenShown() : false;
    j["window"] = {e.camera().ScreenWidth(), e.camera().ScreenHeight()};
    j["tubes"] = base::Json::array();
    if (gm) {
        for (const gameplay::BottleControl* t : gm->bottleControls) {
            const engine::Reach r = engine::ReachOf(e, t->node());
            const engine::Vec2 at = r.reachable ? r.tapAt : e.NodeToScreen(t->node()).Apply({0, 0});
            j["tubes"].push_back({at.x, h - at.y});
        }
    }
    j["widgets"] = base::Json::parse(engine::DumpWidgetsLine(e), nullptr, false);
    text = j.dump();
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void watersort_fetch_check(const char* url) {
    FetchCheck& c = g_fetchCheck;
    if (c.running)
        return;
    if (!c.http)
        c.http = platform::MakeHttpClient();
    c = FetchCheck{std::move(c.http)};
    c.running = true;
    c.framesAtStart = g_frames;
    platform::HttpRequest req;
    req.method = "GET";
    req.url = url;
    req.contentType.clear();
    req.oversizedBodyIsError = false;
    c.inStart = true;
    c.http->Start(req, [](base::Result<platform::HttpResponse> res) {
        FetchCheck& done = g_fetchCheck;
        done.running = false;
        done.answeredInCall = done.inStart;
        done.framesDuring = g_frames - done.framesAtStart;
        if (res) {
            done.status = res->status;
            done.bytes = res->body.size();
        } else {
            done.error = res.error();
        }
    });
    c.inStart = false;
}

// {"running":bool,"answeredInCall":bool,"framesDuring":N,"status":N,"bytes":N,"error":text}
extern "C" EMSCRIPTEN_KEEPALIVE const char* watersort_fetch_check_result() {
    static std::string text;
    const FetchCheck& c = g_fetchCheck;
    base::Json j;
    j["running"] = c.running;
    j["answeredInCall"] = c.answeredInCall;
    j["framesDuring"] = c.framesDuring;
    j["status"] = c.status;
    j["bytes"] = c.bytes;
    j["error"] = c.error;
    text = j.dump();
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void watersort_frame_stats_reset() {
    g_stats = {};
}

// {"frames":N,"mean":ms,"max":ms} since the last reset.
extern "C" EMSCRIPTEN_KEEPALIVE const char* watersort_frame_stats() {
    static char text[128];
    std::snprintf(text, sizeof text, "{\"frames\":%d,\"mean\":%.3f,\"max\":%.3f}", g_stats.frames,
                  g_stats.frames ? g_stats.total / g_stats.frames : 0.0, g_stats.max);
    return text;
}

int main() {
    watersort_keep_runtime();
    // The data folder is IndexedDB's: read it back before the game opens its store.
    EM_ASM({
        FS.mkdir('/data');
        FS.mount(IDBFS, {}, '/data');
        FS.syncfs(
            true, function(err) {
                if (err)
                    console.error("watersort: reading IndexedDB failed: " + err);
                Module.ccall('watersort_start', null, [], []);
            });
        window.addEventListener(
            'pagehide', function() { Module.ccall('watersort_page_hide', null, [], []); });
    });
    return 0;
}
