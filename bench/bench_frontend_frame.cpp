// The time of one frame (update and draw) with SDL's software renderer on the
// offscreen video driver at 720 x 1280, in milliseconds:
// - the game scene with 16 tubes and 4 pours under way (also with the null backend);
// - the same with a popup open over the board;
// - a full-screen list of many rows scrolling;
// and the time to open that popup the first time (its pictures drawn and
// uploaded in that frame), and from a level start of 14 tubes to its first
// drawn frame.
//
// The popup and the list are built from plain nodes, images and texts of the
// shape the screens use (a dimmer, a nine-slice panel, a title, icon buttons,
// coins; rows of a panel, a badge, a star and a text recycled as they scroll).
//
// The offscreen driver presents the window through Mesa's llvmpipe (an
// emulated GPU) unless SDL_FRAMEBUFFER_ACCELERATION is 0; the figures are
// printed both ways: "drawing" without that emulated upload, "with present"
// with it.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/settings_store.h"
#include "devtools/developer_window.h"
#include "engine/engine.h"
#include "frontend/display.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_renderer.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "profile/theme_data.h"
#include "screens/game/game_scene.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

double Ms(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Pairs of half-full tubes of one colour: each pair is one legal pour.
StructLevel Tubes(int n) {
    StructLevel l;
    l.no = 1;
    for (int k = 0; k < n / 2; ++k) {
        for (int t = 0; t < 2; ++t) {
            Data s;
            s.stick = {k + 1, k + 1, 0, 0};
            l.data.push_back(s);
        }
    }
    return l;
}

// The median next to the mean and the worst: on a shared machine the worst
// frame is often another process's time slice.
struct Figures {
    double mean = 0, worst = 0, median = 0;
    int frames = 0;
    std::vector<double> all;
    void Add(double ms) {
        mean += ms;
        worst = std::max(worst, ms);
        ++frames;
        all.push_back(ms);
        if (std::getenv("BENCH_TRACE"))
            std::fprintf(stderr, "  frame %3d %7.3f ms\n", frames, ms);
    }
    void End() {
        mean /= std::max(frames, 1);
        std::sort(all.begin(), all.end());
        median = all.empty() ? 0 : all[all.size() / 2];
    }
};

void Print(const char* name, const Figures& f) {
    std::printf("%-42s %6.3f ms mean %6.3f median %6.3f worst (%d frames)\n", name, f.mean,
                f.median, f.worst, f.frames);
}

struct Bench {
    engine::Engine* e = nullptr;
    frontend::SdlRenderer* r = nullptr;
    gameplay::GameplayManager* Gm() const { return e->FindObjectOfType<gameplay::GameplayManager>(); }
    void Step() {
        e->Step(kFrame);
        if (r)
            r->Present();
    }
    // Starts the board and four pours; false when it did not start.
    bool StartPours() {
        for (int i = 0; i < 600 && !(Gm() && Gm()->started); ++i)
            Step();
        gameplay::GameplayManager* gm = Gm();
        if (!gm || gm->bottleControls.size() != 16)
            return false;
        for (int i = 0; i < 30; ++i)
            Step();
        for (int p = 0; p < 4; ++p) {
            gm->TapTube(2 * p);
            Step();
            gm->TapTube(2 * p + 1);
            Step();
        }
        for (int i = 0; i < 6; ++i)  // all four on their way
            Step();
        return true;
    }
    bool StillPouring() const {
        int working = 0;
        for (auto* b : Gm()->bottleControls)
            working += b->isWorking;
        return working > 0;
    }
    Figures Measure(int frames, const std::function<void(int)>& before = {}) {
        Figures f;
        for (int i = 0; i < frames; ++i) {
            if (before)
                before(i);
            const auto t0 = Clock::now();
            Step();
            f.Add(Ms(t0));
        }
        f.End();
        return f;
    }
};

engine::NodeId Img(engine::Engine& e, engine::NodeId parent, const char* sprite, engine::Vec2 pos,
                   engine::Vec2 size, engine::Color c = {1, 1, 1, 1}) {
    engine::NodeDef d;
    d.parent = parent;
    d.position = pos;
    d.size = size;
    d.image = engine::Image{};
    d.image->sprite = sprite;
    d.image->color = c;
    return e.CreateNode(d);
}

engine::NodeId Txt(engine::Engine& e, engine::NodeId parent, const std::string& text,
                   engine::Vec2 pos, engine::Vec2 size, float px) {
    engine::NodeDef d;
    d.parent = parent;
    d.position = pos;
    d.size = size;
    d.text = engine::Text{};
    d.text->text = text;
    d.text->fontSize = px;
    return e.CreateNode(d);
}

engine::NodeId CanvasRoot(engine::Engine& e, const char* name) {
    engine::NodeDef d;
    d.name = name;
    d.space = engine::Space::Canvas;
    d.size = {720, 1280};
    return e.CreateNode(d);
}

// A win-popup-like screen: dimmer, panel, title, stars, chest, coins, three buttons.
engine::NodeId OpenPopup(engine::Engine& e) {
    engine::NodeId root = CanvasRoot(e, "popup");
    Img(e, root, "", {0, 0}, {720, 1280}, {0, 0, 0, 0.55f});
    engine::NodeId panel = Img(e, root, "ui/panel", {0, 40}, {620, 760}, {0.98f, 0.95f, 0.88f, 1});
    Txt(e, panel, "Level 12 complete", {0, 300}, {560, 80}, 52);
    for (int i = 0; i < 3; ++i)
        Img(e, panel, "ui/star", {-150.0f + 150 * i, 180}, {120, 120});
    Img(e, panel, "ui/chest", {0, 20}, {240, 192});
    Img(e, panel, "ui/coin", {-60, -120}, {64, 64});
    Txt(e, panel, "+25", {30, -120}, {120, 60}, 44);
    const char* icons[] = {"icon/replay", "icon/play", "icon/home"};
    for (int i = 0; i < 3; ++i) {
        engine::NodeId b = Img(e, panel, "ui/button", {-190.0f + 190 * i, -270}, {170, 100},
                               {0.35f, 0.75f, 0.35f, 1});
        Img(e, b, icons[i], {0, 6}, {64, 64});
    }
    engine::NodeId ad = Img(e, panel, "ui/button", {0, -390}, {380, 100}, {1, 0.7f, 0.2f, 1});
    Img(e, ad, "ui/ad", {-120, 6}, {72, 48});
    Txt(e, ad, "x2 reward", {40, 6}, {240, 60}, 40);
    Img(e, panel, "icon/close", {270, 340}, {60, 60}, {0.5f, 0.5f, 0.5f, 1});
    e.PlayClip(panel, "popupin");
    return root;
}

// A full-screen list: 15 rows on screen out of 1900, recycled as they scroll.
struct ScrollingList {
    static constexpr float kRow = 96;
    static constexpr int kShown = 15;
    engine::Engine* e = nullptr;
    engine::NodeId content;
    std::vector<engine::NodeId> rows, texts;
    std::vector<int> index;
    float offset = 0;

    void Build(engine::Engine& en) {
        e = &en;
        engine::NodeId root = CanvasRoot(en, "list");
        Img(en, root, "bg:0", {0, 0}, {720, 1280});
        engine::NodeDef c;
        c.parent = root;
        c.size = {720, 1280};
        content = en.CreateNode(c);
        for (int i = 0; i < kShown; ++i) {
            engine::NodeId row =
                Img(en, content, "ui/panel", {0, 0}, {680, kRow - 10}, {1, 1, 1, 0.92f});
            Img(en, row, i % 3 == 0 ? "map/badge_current" : "map/badge_done", {-280, 0}, {72, 72});
            Img(en, row, "ui/star", {240, 0}, {56, 56});
            Img(en, row, "ui/lock", {170, 0}, {40, 48});
            texts.push_back(Txt(en, row, "", {-40, 0}, {360, 60}, 38));
            rows.push_back(row);
            index.push_back(-1);
        }
        Place();
    }
    void Place() {
        const int first = static_cast<int>(offset / kRow);
        for (int k = 0; k < kShown; ++k) {
            const int i = first + k;
            const int slot = i % kShown;
            e->SetLocalPosition(rows[slot], {0, 640 - kRow / 2 - (i * kRow - offset)});
            if (index[slot] != i) {  // recycled: the row shows another level
                index[slot] = i;
                e->TryGet(texts[slot])->text->text = "Level " + std::to_string(i + 1);
            }
        }
    }
    void Scroll(float px) {
        offset += px;
        Place();
    }
};

}  // namespace

int main() {
    base::log::SetMinLevel(base::LogLevel::Warning);
    core::InstallSettings(core::MakeMemorySettingsStore());
    {
        engine::Engine e;
        gameplay::RegisterGameScene(
            e, {.startLevel = Tubes(16),
                .developerTools = [](engine::Engine& en) { gameplay::BuildDeveloperWindow(en); }});
        e.LoadScene(gameplay::kGameSceneIndex);
        Bench b{&e, nullptr};
        if (!b.StartPours()) {
            std::fprintf(stderr, "bench: the 16-tube board did not start\n");
            return 1;
        }
        Print("16 tubes, 4 pours, null renderer", b.Measure(60));
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const bool emulatedPresent = [] {
        const char* v = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
        return !(v && std::string(v) == "0");
    }();
    const char* how = emulatedPresent ? "with present" : "drawing";
    frontend::DisplayDef dd;
    dd.width = 720;
    dd.height = 1280;
    dd.software = true;
    dd.vsync = false;
    auto display = frontend::Display::Open(dd);
    if (!display) {
        std::fprintf(stderr, "bench: %s\n", display.error().c_str());
        return 1;
    }
    const auto created = Clock::now();
    auto renderer =
        frontend::SdlRenderer::Create((*display)->renderer(), (*display)->font(),
                                      frontend::PictureBook::Load(meta::SkinPictures()));
    if (!renderer) {
        std::fprintf(stderr, "bench: %s\n", renderer.error().c_str());
        return 1;
    }
    const double createMs = Ms(created);
    frontend::SdlRenderer* r = renderer->get();
    engine::EngineDef ed;
    ed.renderer = std::move(*renderer);
    engine::Engine e(std::move(ed));
    r->RegisterSizes(e.sprites());
    gameplay::RegisterGameScene(
        e, {.startLevel = Tubes(16),
            .developerTools = [](engine::Engine& en) { gameplay::BuildDeveloperWindow(en); }});
    e.LoadScene(gameplay::kGameSceneIndex);
    Bench b{&e, r};
    if (!b.StartPours()) {
        std::fprintf(stderr, "bench: the 16-tube board did not start\n");
        return 1;
    }
    std::printf("(%s; SDL_FRAMEBUFFER_ACCELERATION=%s)\n", how, emulatedPresent ? "default" : "0");
    Figures board = b.Measure(60);
    if (!b.StillPouring()) {
        std::fprintf(stderr, "bench: the pours ended before the measurement did\n");
        return 1;
    }
    Print("16 tubes, 4 pours", board);
    std::printf("  last frame: %d items, %d batches, %d vertices\n", r->stats().items,
                r->stats().batches, r->stats().vertices);

    // The popup over the board, pours under way again.
    for (int i = 0; i < 60; ++i)
        b.Step();
    if (!b.StartPours())
        return 1;
    const int uploadsBefore = r->textures().uploads();
    const auto opened = Clock::now();
    engine::NodeId popup = OpenPopup(e);
    b.Step();
    const double openMs = Ms(opened);
    const int popupUploads = r->textures().uploads() - uploadsBefore;
    Print("popup over 16 tubes, 4 pours", b.Measure(60));
    std::printf("%-44s %7.3f ms (%d pictures drawn and uploaded)\n", "popup, first open", openMs,
                popupUploads);
    e.Destroy(popup);
    b.Step();

    // A level start of 14 tubes to its first drawn frame.
    gameplay::GameplayManager* gm = b.Gm();
    for (int i = 0; i < 120; ++i)
        b.Step();
    const auto started = Clock::now();
    const bool ok = gm->LoadLevelCheat(Tubes(14));
    b.Step();
    const double startMs = Ms(started);
    if (!ok || gm->bottleControls.size() != 14) {
        std::fprintf(stderr, "bench: the 14-tube level did not start\n");
        return 1;
    }
    std::printf("%-44s %7.3f ms\n", "14-tube level start to first frame", startMs);

    // The list, full screen, scrolling 18 px a frame.
    ScrollingList list;
    list.Build(e);
    for (int i = 0; i < 10; ++i)
        b.Step();
    Print("list of 1900 rows scrolling, full screen",
          b.Measure(240, [&](int) { list.Scroll(18); }));
    std::printf("renderer created (pictures drawn up front)   %7.3f ms\n", createMs);
    return 0;
}
