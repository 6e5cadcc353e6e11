/*
 * Builds the developer panel as one debug window and wires its buttons to the cheat manager and
 * the editor windows. Awake makes those two first, then lays out the items page by page; switching
 * pages later only changes which items are hidden, found by label. A click reads the typed inputs
 * at that moment, calls the manager and puts the outcome into the "Result" row. Update measures
 * the frame rate and rewrites the status rows while the window is shown.
 */
#include "devtools/developer_window.h"

#include <fmt/format.h>

#include "core/data_dir.h"
#include "core/settings_store.h"
#include "devtools/editor_window.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "play/board/palette.h"
#include "play/session/gameplay_manager.h"
#include "profile/user_data_manager.h"

namespace gameplay {

using devtools::CheatManager;

DeveloperWindow::DeveloperWindow(std::filesystem::path dir) : dataDir(std::move(dir)) {}
DeveloperWindow::~DeveloperWindow() = default;

namespace {

// The scene's play controller, looked up in the engine's tree when a
// callback runs: the panel never holds one (the panel is the engine's, so
// the engine outlives its callbacks).
GameplayManager* Controller(const engine::Engine& e) {
    return e.FindObjectOfType<GameplayManager>();
}

// The whole text must be the number. stoi stops at the first character it cannot use, so "12a"
// gives used 2 of 3 and the fallback is returned; empty text, plain words and values beyond int
// throw and end there too.
int TypedInt(const std::string& text, int fallback) {
    try {
        size_t used = 0;
        const int v = std::stoi(text, &used);
        return used == text.size() ? v : fallback;
    } catch (...) {  // a click's parse, never per frame
        return fallback;
    }
}

}  // namespace

void DeveloperWindow::Awake() {
    // Settled before anything copies the folder: the manager's definition and the editor windows
    // both take it below.
    if (dataDir.empty())
        dataDir = core::DefaultDataDir();
    engine::Engine& e = engine();
    devtools::CheatManagerDef def;
    def.dataDir = dataDir;
    def.profile = &UserDataManager::Instance();
    // Starts a record through the scene's play controller.
    const auto startOnBoard = [&e](const StructLevel& level) {
        // A scene without a play controller makes the start report false, which the caller can
        // show, instead of using a null pointer.
        GameplayManager* gm = Controller(e);
        return gm != nullptr && gm->LoadLevelCheat(level);
    };
    def.start = startOnBoard;
    def.skip = [&e] {
        if (GameplayManager* gm = Controller(e))
            gm->SkipLevel();
    };
    // The UI switch hides the game's UI canvas.
    def.uiActive = [&e] {
        const engine::Node* n = e.Get(e.FindNode("GameCanvas"));
        // With no such node the UI counts as shown, and the setter below then does nothing.
        return n == nullptr || n->activeSelf();
    };
    def.setUiActive = [&e](bool on) {
        const engine::NodeId id = e.FindNode("GameCanvas");
        if (!id.IsNull())
            e.SetActive(id, on);
    };
    // The definition is moved away here. Its start function is a copy, so startOnBoard can still
    // be handed to the editors on the next line.
    cheats_ = std::make_unique<CheatManager>(std::move(def));
    editors_ = std::make_unique<EditorWindows>(e, node(), dataDir, startOnBoard,
                                               gameplay::LoadPalette().size() - 1);

    engine::DebugWindow& w = e.debugPanel().Window(kTitle);
    w.SetRow("FPS", "-");
    w.SetRow("Level", "-");
    w.SetRow("Stored settings", "-");
    // Restarts the record in play (also one given on the command line), under its level number.
    w.SetButton("Restart level", [&e] {
        GameplayManager* gm = Controller(e);
        // Without a board there is no record to start again.
        if (!gm || !gm->hasBoard)
            return;
        // A copy, so that giving it the level number leaves the controller's own record as it is
        // until the load replaces it.
        StructLevel record = gm->curentLevel;
        record.no = gm->levelNumber;
        gm->LoadLevelCheat(record);
    });
    // Callbacks that use this object go through Bind with its node; the restart and close
    // callbacks capture the engine alone and are set directly.
    w.SetButton("Level page", e.Bind(node(), [this] { ShowPage(CheatManager::Page::Level); }));
    w.SetButton("Color page", e.Bind(node(), [this] { ShowPage(CheatManager::Page::Color); }));
    w.SetButton("Adventure page",
                e.Bind(node(), [this] { ShowPage(CheatManager::Page::Adventure); }));
    for (engine::DebugItem& item : w.items) {
        if (item.kind == engine::DebugItem::Kind::Button)
            item.line = 1;
    }
    w.SetRow("Page", "Level");
    BuildLevelPage();
    BuildColorPage();
    BuildAdventurePage();
    w.SetRow("Result", "");
    engine::Engine* ep = &e;
    w.SetButton("Close", [ep] { ep->debugPanel().SetWindowOpen(kTitle, false); });
    w.open = false;  // until F12 or the settings popup's hidden taps
    cheats_->CheckEnable();
    // The text names what the switch would do next: a visible UI gives "Hide UI".
    cheats_->txtShowUI = cheats_->def().uiActive() ? "Hide UI" : "Show UI";
    // Comes after all three pages are built, because hiding works on items that exist; one added
    // later would stay visible whatever the page.
    ShowPage(CheatManager::Page::Level);
}

void DeveloperWindow::Show(std::vector<std::string> lines) {
    result_ = std::move(lines);
    std::string text;
    // The last lines: what a developer reads first after a long batch.
    const size_t from = result_.size() > kResultLines ? result_.size() - kResultLines : 0;
    for (size_t i = from; i < result_.size(); ++i)
        text += (text.empty() ? "" : "\n") + result_[i];
    engine().debugPanel().Window(kTitle).SetRow("Result", text);
}

// The summary is appended last, so it stays in the tail that Show displays however long the report
// is. A stopped run gets a fixed sentence in place of the counts.
void DeveloperWindow::ShowReport(const devtools::ToolReport& report, std::string done) {
    std::vector<std::string> lines = report.lines;
    lines.push_back(report.stopped ? std::string("stopped (see above); files written before stay")
                                   : fmt::format("{}: {} files written, {} problems", done,
                                                 report.written.size(), report.problems));
    Show(std::move(lines));
}

void DeveloperWindow::BuildLevelPage() {
    engine::Engine& e = engine();
    engine::DebugWindow& w = e.debugPanel().Window(kTitle);
    // The slot number must equal the page's enum value, since ShowPage compares the two. An item
    // whose label is not added to the list is never touched by a page switch.
    std::vector<std::string>& items = pageItems_[0];
    const auto add = [&](std::string label) { items.push_back(std::move(label)); };
    w.Input("Level number", "");
    add("Level number");
    w.Choice("Folder", {"Level", "LevelHard", "SpecialLevel"});
    add("Folder");
    w.SetButton("Go to level", e.Bind(node(), [this] {
        // Looked up by title on each click, so the callback holds no reference into the panel.
        engine::DebugWindow& win = engine().debugPanel().Window(kTitle);
        auto ok = cheats_->GotoLevel(win.InputText("Level number"), win.ChoiceIndex("Folder"));
        Show({ok ? std::string("level started") : ok.error()});
    }));
    add("Go to level");
    w.SetButton("Win level", e.Bind(node(), [this] { cheats_->WinLevel(); }));
    add("Win level");
    w.SetButton("Add 10000 gems", e.Bind(node(), [this] {
        cheats_->AddGem();
        Show({"10000 gems added"});
    }));
    add("Add 10000 gems");
    w.SetButton("Switch ads", e.Bind(node(), [this] {
        // The refresh that follows lets the "Ads" row change with the click instead of at the next
        // timed refresh.
        cheats_->OnOFFAds();
        Refresh();
    }));
    add("Switch ads");
    w.SetButton("Switch UI", e.Bind(node(), [this] {
        cheats_->OnOFFUI();
        Refresh();
    }));
    add("Switch UI");
    w.SetRow("Ads", "-");
    add("Ads");
    w.SetRow("UI", "-");
    add("UI");
    w.SetButton("Level editor", e.Bind(node(), [this] { editors_->OpenEditor(); }));
    add("Level editor");
    for (engine::DebugItem& item : w.items) {
        if (item.label == "Win level" || item.label == "Add 10000 gems")
            item.line = 2;
        if (item.label == "Switch ads" || item.label == "Switch UI")
            item.line = 3;
    }
}

void DeveloperWindow::BuildColorPage() {
    engine::Engine& e = engine();
    engine::DebugWindow& w = e.debugPanel().Window(kTitle);
    std::vector<std::string>& items = pageItems_[1];
    w.Input("List from", "1");
    w.Input("List to", "20");
    items.insert(items.end(), {"List from", "List to"});
    // The batch list from the two inputs, each run on every core.
    const auto list = [this] {
        engine::DebugWindow& win = engine().debugPanel().Window(kTitle);
        // The first number is set before the last because it is the last one's fallback: "5" and
        // an empty "List to" give 5 to 5, a single level. An unreadable "List from" becomes 1.
        cheats_->listFirst = TypedInt(win.InputText("List from"), 1);
        cheats_->listLast = TypedInt(win.InputText("List to"), cheats_->listFirst);
    };
    w.SetButton("Check colours", e.Bind(node(), [this, list] {
        list();
        ShowReport(cheats_->CheckLevel(), "colour check");
    }));
    // Makes the click handler for one solver tool. The handler copies the tool, the name and the
    // list helper, as it runs long after this function has returned; the name has to be a string
    // literal or live as long.
    const auto batch = [this, list](devtools::BatchTool tool, const char* name) {
        return [this, list, tool, name] {
            list();
            devtools::BatchRun run = cheats_->RunBatchTool(tool);
            std::vector<std::string> lines;
            for (const devtools::BatchRow& r : run.rows)
                lines.push_back(fmt::format("Lv {}: {} in {} moves, {} nodes", r.level.no,
                                            solver::OutcomeName(r.result.outcome),
                                            r.result.optimalMoves, r.result.nodesGenerated));
            // Of a stopped run just the last report line is added, right above the totals. This
            // relies on a stopped report holding at least one line.
            if (run.report.stopped)
                lines.push_back(run.report.lines.back());
            lines.push_back(fmt::format("{}: {} levels, {} files, {} unsolved", name,
                                        run.rows.size(), run.report.written.size(),
                                        run.report.problems));
            Show(std::move(lines));
        };
    };
    w.SetButton("Add solution",
                e.Bind(node(), batch(devtools::BatchTool::AddSolution, "Add solution")));
    w.SetButton("Design summary",
                e.Bind(node(), batch(devtools::BatchTool::PrintNewDesign, "Design summary")));
    items.insert(items.end(), {"Check colours", "Add solution", "Design summary"});
    std::vector<std::string> names;
    // Walks the enum from 0 to SwapLevel, which must therefore stay the last value, with no gaps
    // before it. The position in the choice is then the enum value, and the "Convert" click casts
    // it straight back.
    for (int t = 0; t <= static_cast<int>(devtools::Converter::SwapLevel); ++t)
        names.emplace_back(devtools::ConverterName(static_cast<devtools::Converter>(t)));
    w.Choice("Converter", names);
    w.Input("Collection file", "");
    w.Input("Level start", "1");
    w.SetButton("Convert", e.Bind(node(), [this, list] {
        // The list range is stored in the manager before the converter runs, as for the batch
        // tools.
        list();
        engine::DebugWindow& win = engine().debugPanel().Window(kTitle);
        const auto tool = static_cast<devtools::Converter>(win.ChoiceIndex("Converter"));
        ShowReport(cheats_->RunConverter(tool, win.InputText("Collection file"),
                                         TypedInt(win.InputText("Level start"), 1)),
                   std::string(devtools::ConverterName(tool)));
    }));
    items.insert(items.end(), {"Converter", "Collection file", "Level start", "Convert"});
    for (engine::DebugItem& item : w.items) {
        if (item.label == "Check colours" || item.label == "Add solution" ||
            item.label == "Design summary")
            item.line = 4;
    }
}

void DeveloperWindow::BuildAdventurePage() {
    engine::Engine& e = engine();
    engine::DebugWindow& w = e.debugPanel().Window(kTitle);
    w.SetButton("Adventure swap", e.Bind(node(), [this] {
        engine::DebugWindow& win = engine().debugPanel().Window(kTitle);
        // These inputs are made by the Color page, and ShowPage uncovers them for this one. The
        // fallbacks work as they do there.
        cheats_->listFirst = TypedInt(win.InputText("List from"), 1);
        cheats_->listLast = TypedInt(win.InputText("List to"), cheats_->listFirst);
        devtools::BatchRun run = cheats_->RunBatchTool(devtools::BatchTool::SwapLevelAdventure);
        // Starts from the report's own lines, where the Color page's tools write one line for each
        // level row.
        std::vector<std::string> lines = run.report.lines;
        lines.push_back(fmt::format("Adventure swap: {} levels, {} files, {} unsolved",
                                    run.rows.size(), run.report.written.size(),
                                    run.report.problems));
        Show(std::move(lines));
    }));
    w.SetButton("Adventure matrix", e.Bind(node(), [this] { editors_->OpenAdventure(); }));
    pageItems_[2] = {"Adventure swap", "Adventure matrix"};
    for (engine::DebugItem& item : w.items) {
        if (item.label == "Adventure swap" || item.label == "Adventure matrix")
            item.line = 5;
    }
}

// Gives each listed item its hidden flag from the slot it is listed in. Items in no slot, such as
// the page buttons and "Result", keep their state. A label listed in two slots would end with the
// later slot's answer, so the shared range inputs stand in the Color slot only.
void DeveloperWindow::ShowPage(CheatManager::Page page) {
    cheats_->ShowPage(page);
    engine::DebugWindow& w = engine().debugPanel().Window(kTitle);
    const int shown = static_cast<int>(page);
    for (int p = 0; p < 3; ++p) {
        for (const std::string& label : pageItems_[p]) {
            for (engine::DebugItem& item : w.items) {
                if (item.label == label)
                    item.hidden = p != shown;
            }
        }
    }
    // The batch list's range is asked on the Adventure page too.
    if (page == CheatManager::Page::Adventure) {
        // Must follow the loop above, which has just hidden both inputs as items of the Color
        // page.
        for (engine::DebugItem& item : w.items) {
            if (item.label == "List from" || item.label == "List to")
                item.hidden = false;
        }
    }
    static constexpr const char* kNames[] = {"Level", "Color", "Adventure"};
    w.SetRow("Page", kNames[shown]);
}

void DeveloperWindow::OnDestroy() {
    // The editors go first: their destructor takes their two windows off the panel through the
    // engine, so it runs here and not whenever this object is freed.
    editors_.reset();
    engine().debugPanel().RemoveWindow(kTitle);
}

void DeveloperWindow::Update(float) {
    engine::Engine& e = engine();
    engine::DebugPanel& panel = e.debugPanel();
    // Counts on the function keys having consecutive codes, F12 being eleven after F1.
    if (e.GetKeyDown(engine::key::kF1 + 11)) {
        // F12 opens and closes this window only (F10 has the ads table).
        const bool open = !panel.WindowShown(kTitle);
        panel.SetWindowOpen(kTitle, open);
        if (open)
            Refresh();
    }
    ++frames_;
    // Unscaled time, so a slowed or stopped game clock changes neither the measured rate nor the
    // refresh interval.
    sinceRefresh_ += e.clock().unscaledDeltaTime;
    if (sinceRefresh_ < kRefreshSeconds)
        return;
    // The average over the interval: 30 frames in 0.5 s give 60. It is measured while the window
    // is hidden too, so opening it shows a recent value. Both counters start again together.
    fps_ = static_cast<float>(frames_) / sinceRefresh_;
    frames_ = 0;
    sinceRefresh_ = 0;
    if (panel.WindowShown(kTitle))
        Refresh();
}

void DeveloperWindow::Refresh() {
    engine::DebugWindow& w = engine().debugPanel().Window(kTitle);
    w.SetRow("FPS", fmt::format("{:.0f}", fps_));
    const GameplayManager* gm = Controller(engine());
    w.SetRow("Level", gm && gm->hasBoard
                          ? fmt::format("{} (file {})", gm->levelNumber, gm->indexLevel)
                          : std::string("none"));
    w.SetRow("Stored settings", fmt::format("{}", core::Settings().List().size()));
    // Refresh is public and can be called before Awake has made the manager; the two switch rows
    // are then left alone.
    if (cheats_) {
        const bool removed = UserDataManager::Instance().DataUser().buyRemoveAds;
        w.SetRow("Ads", removed ? "Hide Ads" : "Showing Ads");
        w.SetRow("UI", cheats_->def().uiActive() ? "Hide UI" : "Show UI");
    }
}

DeveloperWindow* BuildDeveloperWindow(engine::Engine& e, const std::filesystem::path& dataDir) {
    return e.AddBehaviour<DeveloperWindow>(e.CreateNode("DeveloperWindow"), dataDir);
}

}  // namespace gameplay
