/*
 * Draws the two editor windows from their models and turns clicks into calls on those models. The
 * items are made once, and Refresh then rewrites inputs, rows and grids from the models. Nearly
 * all buttons of the level editor take one path: ReadInputs copies the typed text into the model,
 * the action runs, its message goes into "Result", and Refresh redraws. The order matters, because
 * Refresh overwrites the inputs and would lose text not yet read.
 */
#include "devtools/editor_window.h"

#include <fmt/format.h>

#include <charconv>

#include "engine/engine.h"

namespace gameplay {

namespace {

// Takes only text that is a number from end to end and lies in lo..hi; out stays untouched
// otherwise. from_chars skips no blanks and knows no plus sign, so " 4" and "+4" fail. "4x" leaves
// the end pointer short, and a value too large for int returns an error code.
bool ParseInt(const std::string& text, int lo, int hi, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

std::string CellLabel(int32_t v) {
    return v == devtools::kLeftOut ? std::string("-") : std::to_string(v);
}

}  // namespace

EditorWindows::EditorWindows(engine::Engine& e, engine::NodeId owner,
                             const std::filesystem::path& dataDir,
                             std::function<bool(const StructLevel&)> start, int palette)
    : e_(e), owner_(owner), palette_(palette), editor_([&] {
          // The definition is filled inside a lambda called on the spot, so the editor can be
          // built from it in the initialiser list.
          devtools::LevelEditorDef def;
          def.dataDir = dataDir;
          def.start = std::move(start);
          return def;
      }()) {
    adventure_.dataDir = dataDir;
    BuildEditor();
    BuildAdventure();
}

// The callbacks stored in these windows use this object, so the windows must leave the panel
// before it is gone.
EditorWindows::~EditorWindows() {
    e_.debugPanel().RemoveWindow(kEditorTitle);
    e_.debugPanel().RemoveWindow(kAdventureTitle);
}

void EditorWindows::OpenEditor() {
    // Done before opening, so the window appears with the model's values and not with the texts
    // given when it was built.
    Refresh();
    e_.debugPanel().SetWindowOpen(kEditorTitle, true);
}

// The folder is listed before Refresh, which copies the file names into the choice. Files saved
// since the last opening show up this way.
void EditorWindows::OpenAdventure() {
    (void)adventure_.ListFiles();  // a folder not made yet lists nothing
    Refresh();
    e_.debugPanel().SetWindowOpen(kAdventureTitle, true);
}

void EditorWindows::Say(const std::string& text) {
    e_.debugPanel().Window(kEditorTitle).SetRow("Result", text);
}

void EditorWindows::SayAdventure(const std::string& text) {
    e_.debugPanel().Window(kAdventureTitle).SetRow("Result", text);
}

// Checks the three numbers together before storing them, so a bad one leaves the model unchanged.
// The tubes are read afterwards: a bad entry there returns false with the numbers, folder and file
// name already stored and the row tubes as they were.
bool EditorWindows::ReadInputs() {
    engine::DebugWindow& w = e_.debugPanel().Window(kEditorTitle);
    int screw = 0, rows = 0, colours = 0;
    if (!ParseInt(w.InputText("Layers"), 1, 16, screw) ||
        !ParseInt(w.InputText("Rows"), 1, 10, rows) ||
        !ParseInt(w.InputText("Colours"), 1, 60, colours)) {
        Say("Layers 1..16, rows 1..10 and colours 1..60, as whole numbers");
        return false;
    }
    editor_.screw = screw;
    editor_.rowCount = rows;
    editor_.colourCount = colours;
    editor_.folder = w.InputText("Folder");
    editor_.fileName = w.InputText("File name");
    // Tubes per row, typed as "2 3 1".
    std::vector<int> tubes;
    const std::string text = w.InputText("Tubes per row");
    size_t at = 0;
    // Splits at blanks: skip them, then take everything up to the next one or the end of the text.
    // "2  3 1" gives 2, 3 and 1. After trailing blanks end equals at, so no empty entry is parsed.
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at) {
            int n = 0;
            if (!ParseInt(text.substr(at, end - at), 1, 16, n)) {
                Say("Tubes per row: whole numbers 1..16, one a row (\"2 3 1\")");
                return false;
            }
            tubes.push_back(n);
        }
        at = end;
    }
    // Rows without a typed number keep their count: "2 3" changes the first two rows, and empty
    // text changes none. Numbers beyond the model's rows are dropped.
    for (size_t k = 0; k < tubes.size() && k < editor_.rowTubes.size(); ++k)
        editor_.rowTubes[k] = tubes[k];
    return true;
}

void EditorWindows::Refresh() {
    engine::DebugWindow& w = e_.debugPanel().Window(kEditorTitle);
    w.Type("Layers", std::to_string(editor_.screw));
    w.Type("Rows", std::to_string(editor_.rowCount));
    w.Type("Colours", std::to_string(editor_.colourCount));
    w.Type("Folder", editor_.folder);
    w.Type("File name", editor_.fileName);
    std::string tubes;
    // Both limits are needed: the row count is a separate number and could be larger than the list
    // of tube counts.
    for (int k = 0; k < editor_.rowCount && k < static_cast<int>(editor_.rowTubes.size()); ++k)
        tubes += (k ? " " : "") + std::to_string(editor_.rowTubes[static_cast<size_t>(k)]);
    w.Type("Tubes per row", tubes);
    // The "(none)" entry stands in for an empty list, which is why the click handlers test the
    // list itself before they use the chosen index.
    w.Choice("Files", editor_.files.empty() ? std::vector<std::string>{"(none)"} : editor_.files);
    const StructLevel shown = editor_.Shown();
    w.SetRow("Level",
             fmt::format("{} tubes in {} rows", shown.data.size(), shown.sortStick.size()));
    // The row buttons: one per row, the row edited marked.
    for (int k = 0; k < 10; ++k) {
        // Ten buttons exist from the start and the surplus is hidden. With three rows, k from 3 up
        // hides "Row 4" to "Row 10".
        const std::string label = fmt::format("Row {}", k + 1);
        for (engine::DebugItem& item : w.items) {
            if (item.label == label)
                item.hidden = k >= editor_.rowCount;
        }
    }
    // A negative selectRow means that no row is being edited.
    w.SetRow("Editing", editor_.selectRow >= 0 ? fmt::format("row {} (top slot first; click a "
                                                             "cell: - left out, 0 empty, colours)",
                                                             editor_.selectRow + 1)
                                               : std::string("no row: pick one"));
    // The colour grid: one column per tube of the row, the top slot first.
    engine::DebugGrid& g = w.grid;
    g.cells.clear();
    g.actions.clear();
    const int cells = editor_.GridCells();
    if (cells > 0) {
        // The layers give the grid's height, and the cells divided by them its width: 12 cells in
        // 4 layers make 4 lines of 3 tubes. The layer count must not be 0; ReadInputs accepts
        // typed values from 1.
        const int a = editor_.screw, b = cells / a;
        for (int r = 0; r < a; ++r) {
            std::vector<std::string> row;
            std::vector<std::function<void()>> acts;
            for (int c = 0; c < b; ++c) {
                // The model numbers cells tube by tube while the grid is filled line by line. With
                // 4 layers, the second slot of the third tube is 2 * 4 + 1 = 9.
                const int cell = c * a + r;
                row.push_back(CellLabel(editor_.CellValue(cell)));
                // The cell number is captured by value, since the loop has moved on by the time of
                // the click.
                acts.push_back(e_.Bind(owner_, [this, cell] {
                    if (auto ok = editor_.CycleCell(cell, palette_); !ok)
                        Say(ok.error());
                    Refresh();
                }));
            }
            g.cells.push_back(std::move(row));
            g.actions.push_back(std::move(acts));
        }
    }
    // The adventure cells, green (1) or white (0) as "#" and ".".
    engine::DebugWindow& aw = e_.debugPanel().Window(kAdventureTitle);
    aw.Choice("Matrix files",
              adventure_.files.empty() ? std::vector<std::string>{"(none)"} : adventure_.files);
    engine::DebugGrid& ag = aw.grid;
    ag.cells.clear();
    ag.actions.clear();
    // 126 cells in 14 columns make 9 lines. The inner loop does not test the cell count, so that
    // count must stay a multiple of the columns or the last line would read past the end.
    for (int r = 0; r * kAdventureColumns < devtools::AdventureEditor::maxCell; ++r) {
        std::vector<std::string> row;
        std::vector<std::function<void()>> acts;
        for (int c = 0; c < kAdventureColumns; ++c) {
            const int id = r * kAdventureColumns + c;
            row.push_back(adventure_.cells[static_cast<size_t>(id)] != 0 ? "#" : ".");
            acts.push_back(e_.Bind(owner_, [this, id] {
                adventure_.SwapCell(id);
                Refresh();
            }));
        }
        ag.cells.push_back(std::move(row));
        ag.actions.push_back(std::move(acts));
    }
}

void EditorWindows::BuildEditor() {
    engine::DebugWindow& w = e_.debugPanel().Window(kEditorTitle);
    w.open = false;
    w.grid.cellWidth = 44;
    w.grid.cellHeight = 34;
    w.grid.textSize = 20;
    w.grid.smallTextSize = 16;
    w.SetRow("Level", "-");
    w.Input("Layers", "4");
    w.Input("Rows", "10");
    w.Input("Tubes per row", "");
    w.Input("Colours", "3");
    // The line is set after the button is made, by searching for its label, so labels have to be
    // unique within the window.
    const auto button = [&](const char* label, int line, std::function<void()> fn) {
        w.SetButton(label, e_.Bind(owner_, std::move(fn)));
        for (engine::DebugItem& item : w.items) {
            if (item.label == label)
                item.line = line;
        }
    };
    // Wraps an action in the common steps. When ReadInputs fails it has already put its own
    // message into "Result", so the wrapper just returns. The action is held by copy because the
    // handler outlives this function.
    const auto act = [this](const std::function<std::string()>& fn) {
        return [this, fn] {
            if (!ReadInputs())
                return;
            Say(fn());
            Refresh();
        };
    };
    button("Make rows", 1, act([this] {
               editor_.GenRow();
               return std::string("rows made: one tube each");
           }));
    button("Build level", 1, act([this] {
               auto ok = editor_.GenMap();
               return ok ? std::string("built and started") : ok.error();
           }));
    button("Random level", 1, act([this] {
               auto ok = editor_.RandomLevel();
               return ok ? std::string("random level started") : ok.error();
           }));
    for (int k = 0; k < 10; ++k) {
        button(fmt::format("Row {}", k + 1).c_str(), k < 5 ? 2 : 5, act([this, k] {
                   auto ok = editor_.ShowColor(k);
                   return ok ? fmt::format("editing row {}", k + 1) : ok.error();
               }));
    }
    w.SetRow("Editing", "-");
    w.Input("Folder", editor_.folder);
    w.Choice("Files", {"(none)"});
    w.Input("File name", "");
    button("List folder", 3, act([this] {
               auto ok = editor_.GetFolderLevel();
               return ok ? fmt::format("{} files", editor_.files.size()) : ok.error();
           }));
    // Does the steps of act by hand; with no file to load it leaves early, without a Refresh.
    button("Load", 3, [this] {
        if (!ReadInputs())
            return;
        engine::DebugWindow& win = e_.debugPanel().Window(kEditorTitle);
        const int i = win.ChoiceIndex("Files");
        // An index alone does not prove that there is a file, since "(none)" can be the chosen
        // entry.
        if (editor_.files.empty() || i >= static_cast<int>(editor_.files.size())) {
            Say("List the folder and pick a file first");
            return;
        }
        auto ok = editor_.LoadLevelFromFordel(editor_.files[static_cast<size_t>(i)]);
        Say(ok ? "loaded " + editor_.fileName : ok.error());
        Refresh();
    });
    button("Next level", 3, act([this] {
               auto ok = editor_.NextLevel();
               return ok ? "loaded " + editor_.fileName : ok.error();
           }));
    button("Save", 4, act([this] {
               auto ok = editor_.SaveLevel();
               return ok ? "saved " + ok->string() : ok.error();
           }));
    button("Save playable ad", 4, act([this] {
               auto ok = editor_.SaveToPlayableAds();
               return ok ? "saved " + ok->string() : ok.error();
           }));
    button("Check colours in folder", 4, act([this] {
               auto ok = editor_.CheckColorInFolder();
               if (!ok)
                   return ok.error();
               std::string text;
               for (const std::string& line : *ok)
                   text += (text.empty() ? "" : "\n") + line;
               return text;
           }));
    w.SetRow("Result", "");
    e_.debugPanel();  // the window stays; Close hides it
    engine::Engine* e = &e_;
    // Captures the engine and not this object; the title is a compile-time constant and needs no
    // capture.
    w.SetButton("Close", [e] { e->debugPanel().SetWindowOpen(kEditorTitle, false); });
}

void EditorWindows::BuildAdventure() {
    engine::DebugWindow& w = e_.debugPanel().Window(kAdventureTitle);
    w.open = false;
    w.grid.cellWidth = 30;
    w.grid.cellHeight = 30;
    w.grid.textSize = 18;
    w.grid.smallTextSize = 16;
    w.Choice("Matrix files", {"(none)"});
    w.Input("Matrix name", "");
    w.SetButton("Load matrix", e_.Bind(owner_, [this] {
        engine::DebugWindow& win = e_.debugPanel().Window(kAdventureTitle);
        const int i = win.ChoiceIndex("Matrix files");
        if (adventure_.files.empty() || i >= static_cast<int>(adventure_.files.size())) {
            SayAdventure("No matrix file in " + adventure_.FolderPath().string());
            return;
        }
        auto ok = adventure_.LoadAdventure(adventure_.files[static_cast<size_t>(i)]);
        SayAdventure(ok ? "loaded" : ok.error());
        Refresh();
    }));
    w.SetButton("Save matrix", e_.Bind(owner_, [this] {
        auto ok = adventure_.Save(e_.debugPanel().Window(kAdventureTitle).InputText("Matrix name"));
        SayAdventure(ok ? "saved " + ok->string() : ok.error());
        (void)adventure_.ListFiles();
        // Comes after the new listing, so a file just saved is in the choice. A listing that fails
        // leaves the save's message standing.
        Refresh();
    }));
    // Load and save are the buttons present at this point; "Close" is added later and keeps its
    // own place.
    for (engine::DebugItem& item : w.items) {
        if (item.kind == engine::DebugItem::Kind::Button)
            item.line = 1;
    }
    w.SetRow("Result", "");
    engine::Engine* e = &e_;
    w.SetButton("Close", [e] { e->debugPanel().SetWindowOpen(kAdventureTitle, false); });
}

}  // namespace gameplay
