/*
 * Holds the state behind a level editor and moves it between an editable grid, a level record, the
 * board and files. The grid is dataColor, a list of tubes per row, seen through rowCount, rowTubes
 * and screw, which decide how much of it counts. Shown flattens the grid into a record for playing
 * or saving, and Use does the reverse for a loaded or random level. Fields the grid does not cover
 * travel in level1. A row has to be selected with ShowColor before its cells can be read or set.
 * The adventure editor at the end is separate and works on one fixed-size matrix of 0 and 1.
 */
#include "devtools/level_editor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <numeric>
#include <random>

#include "base/escape.h"
#include "base/json.h"
#include "base/log.h"
#include "base/resources.h"
#include "devtools/dev_files.h"
#include "devtools/level_tools.h"

namespace gameplay::devtools {

namespace fs = std::filesystem;

namespace {

// Logs before the text is moved into the error, since the move may leave it empty. Callers that
// return a path rewrap the error, because this result carries no value.
base::Result<void> Fail(std::string text) {
    base::log::Error("level editor: {}", text);
    return base::MakeError(std::move(text));
}

}  // namespace

LevelEditor::LevelEditor(LevelEditorDef def) : def_(std::move(def)) {
    screw = def_.screw;
    rowCount = def_.rows;
    colourCount = def_.colours;
    folder = def_.folder;
    // Sized for the larger of the two counts, so that every row the definition starts with has an
    // entry.
    rowTubes.assign(static_cast<size_t>(std::max(def_.maxRows, rowCount)), 1);
    level1.no = 100;
    level1.typeLevel = TypeLevel::CreativeLevel;
    // A generator passed in is kept, which lets a caller make the shuffles repeatable. The default
    // one holds its engine by shared pointer, so copies of the callable advance one sequence
    // instead of each replaying the same numbers. Both bounds are inclusive.
    if (!def_.random) {
        auto engine = std::make_shared<std::mt19937>(
            static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        def_.random = [engine](int a, int b) {
            return std::uniform_int_distribution<int>(a, b)(*engine);
        };
    }
}

// A refused folder gives an empty path here; the methods that read or write ask UnderFolder
// themselves to get its error text.
fs::path LevelEditor::FolderPath() const {
    auto p = UnderFolder(def_.dataDir, folder);
    return p ? *p : fs::path{};
}

// Starts the grid afresh and drops all earlier cells. Each row gets one tube filled with its own
// colour: with 4 layers, row 0 holds 1, 1, 1, 1 and row 1 holds 2, 2, 2, 2. No row stays selected,
// so the grid has no cells until ShowColor runs.
void LevelEditor::GenRow() {
    dataColor.clear();
    const int n = std::max(rowCount, 0);
    rowTubes.assign(std::max(rowTubes.size(), static_cast<size_t>(n)), 1);
    std::fill(rowTubes.begin(), rowTubes.end(), 1);
    for (int k = 0; k < n; ++k)
        dataColor[k] = {Data{std::vector<int32_t>(static_cast<size_t>(std::max(screw, 1)), k + 1)}};
    selectRow = -1;
}

// Selects a row and tops it up to the tube count typed for it, with new tubes full of colour 1.
// Tubes are never removed: after lowering the count the surplus stays in dataColor, ignored by
// Shown, and returns when the count is raised again.
base::Result<void> LevelEditor::ShowColor(int row) {
    if (row < 0 || row >= rowCount || row >= static_cast<int>(rowTubes.size()))
        return Fail(fmt::format("row {} is not one of the {} rows", row + 1, rowCount));
    if (screw < 1)
        return Fail(fmt::format("{} layers a tube: type 1 or more", screw));
    selectRow = row;
    std::vector<Data>& tubes = dataColor[row];
    const auto want = static_cast<size_t>(std::max(rowTubes[static_cast<size_t>(row)], 0));
    while (tubes.size() < want)
        tubes.push_back(Data{std::vector<int32_t>(static_cast<size_t>(screw), 1)});
    return {};
}

// Gives 0 without a selected row or with no layers. CellValue and SetCell rely on this: they
// refuse cells outside this count before dividing by screw, so the divisor is at least 1 there.
int LevelEditor::GridCells() const {
    if (selectRow < 0 || selectRow >= static_cast<int>(rowTubes.size()))
        return 0;
    return std::max(screw, 0) * std::max(rowTubes[static_cast<size_t>(selectRow)], 0);
}

int32_t LevelEditor::CellValue(int cell) const {
    if (cell < 0 || cell >= GridCells())
        return kLeftOut;
    const auto it = dataColor.find(selectRow);
    const size_t tube = static_cast<size_t>(cell / screw);
    // Cells run tube by tube, each from its last slot down to slot 0. With 4 layers, cell 5 is
    // tube 1, slot 2.
    const size_t slot = static_cast<size_t>(screw - 1 - cell % screw);
    // A loaded tube may be shorter than screw, and a raised tube count may not have been filled
    // yet; such cells read as left out.
    if (it == dataColor.end() || tube >= it->second.size() || slot >= it->second[tube].stick.size())
        return kLeftOut;
    return it->second[tube].stick[slot];
}

base::Result<void> LevelEditor::SetCell(int cell, int32_t value) {
    if (cell < 0 || cell >= GridCells())
        return Fail(fmt::format("cell {} is not in the grid of {} cells", cell, GridCells()));
    // kLeftOut itself is accepted, as the way to take a layer out of a tube.
    if (value < kLeftOut || value == kHiddenLayer)
        return Fail(fmt::format("{} is not a colour", value));
    std::vector<Data>& tubes = dataColor[selectRow];
    const size_t tube = static_cast<size_t>(cell / screw);
    const size_t slot = static_cast<size_t>(screw - 1 - cell % screw);
    while (tubes.size() <= tube)
        tubes.push_back(Data{std::vector<int32_t>(static_cast<size_t>(screw), 1)});
    std::vector<int32_t>& stick = tubes[tube].stick;
    // The slots between the old end and the new layer are marked as left out, so Shown skips them
    // and no stray colour is added.
    if (stick.size() <= slot)
        stick.resize(slot + 1, kLeftOut);
    stick[slot] = value;
    return {};
}

// Counts up to the palette's last colour and then wraps to left out: with a palette of 12, 11
// becomes 12 and 12 becomes kLeftOut. A cell outside the grid also reads as kLeftOut, but SetCell
// then refuses it.
base::Result<void> LevelEditor::CycleCell(int cell, int palette) {
    const int32_t v = CellValue(cell);
    return SetCell(cell, v >= palette ? kLeftOut : v + 1);
}

// Builds the record from the grid as it stands. It starts as a copy of level1, so the number, kind
// and other fields of a loaded level survive an edit and a save.
StructLevel LevelEditor::Shown() const {
    StructLevel out = level1;
    out.sortStick.clear();
    out.data.clear();
    for (const auto& [row, tubes] : dataColor) {
        if (row < 0 || row >= rowCount || row >= static_cast<int>(rowTubes.size()))
            continue;
        const size_t count = std::min(
            tubes.size(), static_cast<size_t>(std::max(rowTubes[static_cast<size_t>(row)], 0)));
        // A row without tubes is not stored at all. That keeps the row sizes positive and their
        // sum equal to the tube count, as Use demands when the file is loaded again.
        if (count == 0)
            continue;
        out.sortStick.push_back(static_cast<int32_t>(count));
        for (size_t t = 0; t < count; ++t) {
            Data tube;
            // Left-out cells vanish and the layers above close up: 1, left out, 2 becomes 1, 2.
            // Empty slots are values like any other and are kept.
            for (int32_t id : tubes[t].stick) {
                if (id != kLeftOut)
                    tube.stick.push_back(id);
            }
            out.data.push_back(std::move(tube));
        }
    }
    return out;
}

namespace {

// A level of nothing but empty slots counts as empty too. One slot with another value, the hidden
// marker included, is enough to pass.
base::Result<void> CheckNotEmpty(const StructLevel& level) {
    const bool liquid = std::any_of(level.data.begin(), level.data.end(), [](const Data& d) {
        return std::any_of(d.stick.begin(), d.stick.end(),
                           [](int32_t id) { return id != kEmptySlot; });
    });
    if (level.data.empty() || !liquid)
        return base::MakeError("the level is empty: add rows and colours first");
    return {};
}

}  // namespace

// Plays the grid as a fresh creative level numbered 100. The step and search fields are cleared so
// that values from a loaded level do not stay with an edited board. An empty level is refused
// before level1 changes, but a board refusal comes after, so level1 then already holds the new
// record. Later saves carry these values as well, since Shown copies level1.
base::Result<void> LevelEditor::GenMap() {
    StructLevel built = Shown();
    built.no = 100;
    built.typeLevel = TypeLevel::CreativeLevel;
    built.valueMode = 0;
    built.step.reset();
    built.nodesGenerated = 0;
    built.optimalMoves = 0;
    if (auto ok = CheckNotEmpty(built); !ok)
        return Fail(ok.error());
    level1 = built;
    if (def_.start && !def_.start(level1))
        return Fail("the board refused the level (see the log)");
    return {};
}

base::Result<void> LevelEditor::GetFolderLevel() {
    auto p = UnderFolder(def_.dataDir, folder);
    if (!p)
        return Fail(p.error());
    auto names = ListFolder(*p);
    if (!names)
        return Fail(names.error());
    files = std::move(*names);
    return {};
}

// Splits a record into rows and takes it over as the editor's state. All checks come before the
// first change, so a refused record leaves the current grid intact. A record with no tubes is
// refused as well, as its single row would hold 0.
base::Result<void> LevelEditor::Use(const StructLevel& record) {
    std::vector<int32_t> rows = record.sortStick;
    const int tubes = static_cast<int>(record.data.size());
    if (rows.empty())
        rows.push_back(tubes);  // no rows stored: one row of every tube
    int64_t sum = 0;
    for (int32_t r : rows) {
        if (r < 1)
            return base::MakeError(fmt::format("a row of {} tubes", r));
        sum += r;
    }
    if (sum > tubes)
        return base::MakeError(
            fmt::format("its rows hold {} tubes but the level has {}", sum, tubes));
    // Stored rows of 3 and 2 with 7 tubes in the level become rows of 3, 2 and 2.
    if (sum < tubes)
        rows.push_back(static_cast<int32_t>(tubes - sum));  // kept, not lost on save
    dataColor.clear();
    size_t next = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        std::vector<Data>& row = dataColor[static_cast<int>(k)];
        for (int32_t t = 0; t < rows[k]; ++t)
            row.push_back(record.data[next++]);
    }
    rowCount = static_cast<int>(rows.size());
    // The list never shrinks, so there is still an entry for each row the user may add later.
    rowTubes.assign(std::max(rowTubes.size(), rows.size()), 1);
    for (size_t k = 0; k < rows.size(); ++k)
        rowTubes[k] = rows[k];
    // The longest tube sets the grid height; the upper cells of shorter tubes show as left out.
    screw = 0;
    for (const Data& d : record.data)
        screw = std::max(screw, static_cast<int>(d.stick.size()));
    level1 = record;
    selectRow = -1;
    return {};
}

base::Result<void> LevelEditor::LoadLevelFromFordel(const std::string& name) {
    if (auto ok = CheckName(name, "file name"); !ok)
        return Fail(ok.error());
    auto dir = UnderFolder(def_.dataDir, folder);
    if (!dir)
        return Fail(dir.error());
    auto record = level::ReadLevelFile(*dir / name);
    if (!record)
        return Fail(record.error());
    if (auto ok = Use(*record); !ok)
        return Fail(fmt::format("{}: {}", name, ok.error()));
    // Set only once the record is in the grid, so a failed load keeps the old name for saving and
    // stepping. A board refusal below comes later and leaves the editor on the new file.
    fileName = name;
    if (def_.start && !def_.start(level1))
        return Fail("the board refused the level (see the log)");
    return {};
}

// Adds one to the last run of digits and keeps its leading zeros: "Level_009.txt" gives
// "Level_010.txt", and "a99" gives "a100". Digits in an extension count too, being the last run.
// Without any digit it returns false and leaves `next` untouched.
bool NextName(const std::string& name, std::string& next) {
    size_t end = name.size();
    // The cast matters because isdigit is undefined for negative char values, which bytes outside
    // ASCII can be.
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    if (end == 0)
        return false;
    size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1])))
        --begin;
    // Digit by digit, so a run of any length carries without overflow.
    std::string digits = name.substr(begin, end - begin);
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[static_cast<size_t>(i)] == '9') {
            digits[static_cast<size_t>(i)] = '0';
        } else {
            ++digits[static_cast<size_t>(i)];
            break;
        }
    }
    // The index drops below 0 only when every digit was 9 and has turned to 0, so the carry needs
    // a new leading digit.
    if (i < 0)
        digits.insert(digits.begin(), '1');
    next = name.substr(0, begin) + digits + name.substr(end);
    return true;
}

// Gaps in the numbering are not skipped. If the next file cannot be read, fileName stays and
// another call tries the same name.
base::Result<void> LevelEditor::NextLevel() {
    std::string next;
    if (!NextName(fileName, next))
        return Fail(
            fmt::format("the file name \"{}\" has no number to step on", base::Escape(fileName)));
    return LoadLevelFromFordel(next);
}

// Writes the grid, not level1, so edits are saved even when GenMap was never run on them.
base::Result<fs::path> LevelEditor::SaveLevel() {
    if (auto ok = CheckName(fileName, "file name"); !ok)
        return base::MakeError(Fail(ok.error()).error());
    const StructLevel shown = Shown();
    if (auto ok = CheckNotEmpty(shown); !ok)
        return base::MakeError(Fail(ok.error()).error());
    auto file = UnderFolder(def_.dataDir, folder + "/" + fileName);
    if (!file)
        return base::MakeError(Fail(file.error()).error());
    if (auto ok = WriteTextFile(*file, level::WriteLevelText(shown)); !ok)
        return base::MakeError(Fail(ok.error()).error());
    return file;
}

// Writes a reduced form under a prefixed name beside the normal file: just the number and the
// tubes as lists of ids. Row sizes and the kind are not included.
base::Result<fs::path> LevelEditor::SaveToPlayableAds() {
    if (auto ok = CheckName(fileName, "file name"); !ok)
        return base::MakeError(Fail(ok.error()).error());
    const StructLevel shown = Shown();
    if (auto ok = CheckNotEmpty(shown); !ok)
        return base::MakeError(Fail(ok.error()).error());
    base::Json j;
    j["no"] = shown.no;
    base::Json data = base::Json::array();
    for (const Data& d : shown.data)
        data.push_back(d.stick);
    j["data"] = std::move(data);
    auto file = UnderFolder(def_.dataDir, folder + "/PlayableAds_" + fileName);
    if (!file)
        return base::MakeError(Fail(file.error()).error());
    if (auto ok = WriteTextFile(*file, j.dump(4)); !ok)
        return base::MakeError(Fail(ok.error()).error());
    return file;
}

base::Result<void> LevelEditor::RandomLevel() {
    const int c = colourCount, n = screw;
    // The limits bound the work at 960 layers and keep every colour below the hidden marker 100.
    if (c < 1 || n < 1 || c > 60 || n > 16)
        return Fail(
            fmt::format("{} colours of {} layers: type 1..60 colours and 1..16 layers", c, n));
    StructLevel record;
    for (int t = 0; t < c; ++t)
        record.data.push_back(Data{std::vector<int32_t>(static_cast<size_t>(n), t + 1)});
    for (int t = 0; t < 2; ++t)
        record.data.push_back(Data{std::vector<int32_t>(static_cast<size_t>(n), kEmptySlot)});
    // Treats the coloured tubes as one flat array: with 4 layers, position 6 is tube 1, slot 2.
    const auto layer = [&](int q) -> int32_t& {
        return record.data[static_cast<size_t>(q / n)].stick[static_cast<size_t>(q % n)];
    };
    // A Fisher-Yates shuffle from the last layer down. Position m swaps with one from 0 to m,
    // itself included, which an even shuffle needs. The range ends at c * n, so the two empty
    // tubes added after the colours stay empty.
    for (int m = c * n - 1; m >= 1; --m)
        std::swap(layer(def_.random(0, m)), layer(m));
    record.typeLevel = TypeLevel::None;
    record.no = 100;
    // No row sizes are set, so Use puts everything in one row: 5 colours give a row of 7 tubes.
    // fileName is not changed, so a save after this goes to the name already set.
    if (auto ok = Use(record); !ok)
        return Fail(ok.error());
    if (def_.start && !def_.start(level1))
        return Fail("the board refused the level (see the log)");
    return {};
}

// Stops at the first file that cannot be read; the lines found up to then are in the log but not
// in the result. The closing line is added even when no file had anything to report, so a
// successful result is never empty.
base::Result<std::vector<std::string>> LevelEditor::CheckColorInFolder() {
    auto dir = UnderFolder(def_.dataDir, folder);
    if (!dir)
        return base::MakeError(Fail(dir.error()).error());
    auto names = ListFolder(*dir);
    if (!names)
        return base::MakeError(Fail(names.error()).error());
    std::vector<std::string> lines;
    for (const std::string& name : *names) {
        auto record = level::ReadLevelFile(*dir / name);
        if (!record)
            return base::MakeError(Fail(record.error()).error());
        for (std::string& line : ColourCheckLines(*record)) {
            base::log::Error("{}", line);
            lines.push_back(std::move(line));
        }
    }
    base::log::Error("done!!!");
    lines.push_back("done!!!");
    return lines;
}

// --- adventure matrix ------------------------------------------------------

void AdventureEditor::SwapCell(int id) {
    // Ids outside the matrix are ignored, and any value other than 0 turns to 0.
    if (id >= 0 && id < maxCell)
        cells[static_cast<size_t>(id)] = cells[static_cast<size_t>(id)] != 0 ? 0 : 1;
}

fs::path AdventureEditor::FolderPath() const {
    return dataDir / "New" / "Adventure";
}

base::Result<void> AdventureEditor::ListFiles() {
    auto names = ListFolder(FolderPath());
    if (!names)
        return Fail(names.error());
    files = std::move(*names);
    return {};
}

base::Result<void> AdventureEditor::LoadAdventure(const std::string& file) {
    if (auto ok = CheckName(file, "file name"); !ok)
        return Fail(ok.error());
    auto text = base::resources::ReadFile(FolderPath() / file);
    if (!text)
        return Fail(text.error());
    std::vector<int32_t> values;
    try {
        values = base::Json::parse(*text).get<std::vector<int32_t>>();
    } catch (const nlohmann::json::exception& e) {
        return Fail(fmt::format("{}: not a list of numbers: {}", file, e.what()));
    }
    // Has to hold before the copy below, which indexes cells by the file's length. Cells are
    // written only after this, so a bad file leaves the matrix as it was.
    if (values.size() != static_cast<size_t>(maxCell))
        return Fail(
            fmt::format("{}: {} cells, an adventure matrix has {}", file, values.size(), maxCell));
    // Any number other than 0 counts as on, so a 7 in the file is stored as 1.
    for (size_t i = 0; i < values.size(); ++i)
        cells[i] = values[i] != 0 ? 1 : 0;
    return {};
}

// Takes the bare matrix name, while LoadAdventure wants the whole file name: "12" is saved as
// "Matrix_12.txt". The content is the plain list of numbers that LoadAdventure reads back.
base::Result<fs::path> AdventureEditor::Save(const std::string& name) const {
    if (auto ok = CheckName(name, "matrix name"); !ok)
        return base::MakeError(Fail(ok.error()).error());
    const fs::path file = FolderPath() / ("Matrix_" + name + ".txt");
    if (auto ok = WriteTextFile(file, base::Json(cells).dump(4)); !ok)
        return base::MakeError(Fail(ok.error()).error());
    return file;
}

}  // namespace gameplay::devtools
