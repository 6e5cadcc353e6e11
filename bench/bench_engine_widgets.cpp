// Widget costs on the null renderer: building a popup's layout (its first
// open, without pictures), and a frame of a 10 000-row list being dragged.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "engine/ui/list_view.h"
#include "engine/ui/popup.h"

namespace {

// The root starts inactive, and each toggle's "graphic" repeats the name of its own child (c1,
// c2), so renaming a child means changing both places.
constexpr const char* kPopup = R"({"nodes": [{"name": "PopupSetting", "active": false,
  "size": [600, 800], "image": {"picture": "ui/panel"}, "widget": {"type": "popup"},
  "children": [
    {"name": "txtTitle", "position": [0, 330], "size": [500, 80], "text": {"text": "Settings"}},
    {"name": "btnClose", "position": [260, 360], "size": [80, 80],
     "image": {"picture": "ui/round"}, "widget": {"type": "button"}},
    {"name": "Grid", "size": [500, 500], "widget": {"type": "grid", "cell": [220, 100]},
     "children": [
       {"name": "tglSound", "image": {}, "widget": {"type": "toggle", "graphic": "c1"},
        "children": [{"name": "c1", "image": {}}]},
       {"name": "tglMusic", "image": {}, "widget": {"type": "toggle", "graphic": "c2"},
        "children": [{"name": "c2", "image": {}}]},
       {"name": "btnRate", "image": {"picture": "ui/button"}, "widget": {"type": "button"},
        "children": [{"name": "t1", "text": {"text": "Rate"}}]},
       {"name": "btnHome", "image": {"picture": "ui/button"}, "widget": {"type": "button"},
        "children": [{"name": "t2", "text": {"text": "Home"}}]}]}]}]})";

// The layout is registered once, before the loop, so an iteration times only building the node
// tree and looking up its popup behaviour.
void BM_OpenPopupLayout(benchmark::State& state) {
    engine::Engine e;
    // SkipWithError before the loop keeps its body from running, so the unchecked ui->root() below
    // isn't reached after a failed Add.
    if (!e.layouts().Add("popup", kPopup).ok())
        state.SkipWithError("bad layout");
    for (auto _ : state) {
        auto ui = e.layouts().Instantiate(e, "popup");
        e.GetBehaviour<engine::Popup>(ui->root());
        // Destroying the tree is kept off the clock, yet done in each pass so that popups don't
        // pile up in the engine.
        state.PauseTiming();
        e.Destroy(ui->root());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPopupLayout)->Unit(benchmark::kMicrosecond);

// One iteration is a 40 px pointer move and the frame that handles it, with the finger already
// down when timing starts.
void BM_DraggedListFrame(benchmark::State& state) {
    engine::Engine e;
    auto ok = e.layouts().Add("list", R"({"nodes": [{"name": "List", "size": [720, 1280],
      "image": {"mask": true}, "widget": {"type": "list", "row": "Row"},
      "children": [{"name": "Row", "size": [700, 120], "image": {"picture": "ui/panel"},
                    "widget": {"type": "button"},
                    "children": [{"name": "Label", "text": {}}]}]}]})");
    auto ui = e.layouts().Instantiate(e, "list");
    // Both results are checked here, before ui is dereferenced for the list.
    if (!ok.ok() || !ui.ok()) {
        state.SkipWithError("bad layout");
        return;
    }
    auto* list = e.GetBehaviour<engine::ListView>(ui->root());
    // Row indices start at 0 and labels at 1: index 0 shows "Level 1".
    list->fill = [&e](engine::NodeId row, int index) {
        e.Get(e.FindChild(row, "Label"))->text->text = "Level " + std::to_string(index + 1);
    };
    list->SetRowCount(10000);
    e.PostPointerDown({360, 200});
    e.Step(1.0f / 60);
    float y = 200;
    for (auto _ : state) {
        y += 40;  // a steady drag up, 40 px a frame
        // From 200, the 25th move reaches 1200 and the 26th would be 1240, so that iteration
        // releases, steps, returns the list to its top and presses again at 200. It therefore
        // times two frames.
        if (y > 1200) {
            e.PostPointerUp({360, y});
            e.Step(1.0f / 60);
            list->SetOffset(0);
            y = 200;
            e.PostPointerDown({360, y});
        }
        e.PostPointerMove({360, y});
        e.Step(1.0f / 60);
    }
    // The count isn't reset before the loop, so fills made during setup are averaged in as well.
    state.counters["fills_per_frame"] = static_cast<double>(list->fills()) / state.iterations();
}
BENCHMARK(BM_DraggedListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
