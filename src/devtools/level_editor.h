#pragma once
// The level editor's models: the level builder (rows of tubes edited slot
// by slot, random levels, load, step and save) and the adventure matrix
// (126 on/off cells). Headless: the editor window (editor_window.h) only
// draws them and forwards clicks. Folders are relative to the data folder
// (a leading separator is stripped, ".." refused); file names typed by the
// developer are one path component.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "level/struct_level.h"

namespace gameplay::devtools {

// A slot left out of its tube (the builder's marker; never written).
inline constexpr int32_t kLeftOut = -1;

struct LevelEditorDef {
    std::filesystem::path dataDir;
    std::string folder = "New/NewLevel";  // the converters' output
    int screw = 4;
    int rows = 10;
    int colours = 3;
    int maxRows = 10;  // row objects of the builder
    // Starts a record on the board (the play controller's LoadLevelCheat).
    std::function<bool(const StructLevel&)> start;
    std::function<int(int a, int b)> random;  // [a, b]; null: seeded from the clock
};

class LevelEditor {
  public:
    explicit LevelEditor(LevelEditorDef def = {});

    int screw = 4;
    int rowCount = 10;
    int colourCount = 3;
    std::vector<int> rowTubes;  // tubes per row, one entry per row object
    std::map<int, std::vector<Data>> dataColor;
    StructLevel level1;  // the record last built or loaded
    int selectRow = -1;  // the row the colour grid edits; -1: none shown
    std::string folder;
    std::string fileName;
    std::vector<std::string> files;

    // One tube per row, row k filled with colour k + 1.
    void GenRow();
    // Shows row `row` in the colour grid, adding missing tubes (all 1).
    base::Result<void> ShowColor(int row);
    // Cell i of the grid edits slot screw - 1 - (i mod screw) of tube i div screw.
    int GridCells() const;
    int32_t CellValue(int cell) const;
    base::Result<void> SetCell(int cell, int32_t value);
    // The next value of a cell: -1 (left out), 0 (empty), 1..`palette`, around again.
    base::Result<void> CycleCell(int cell, int palette);

    // The record the editor shows: rows in order, left-out slots dropped,
    // the kind, number and mode of the record last built or loaded.
    StructLevel Shown() const;
    // Builds level1 from what is shown and starts it; an empty level is refused.
    base::Result<void> GenMap();
    base::Result<void> GetFolderLevel();
    base::Result<void> LoadLevelFromFordel(const std::string& name);
    base::Result<void> NextLevel();
    // Writes what the editor shows to folder/fileName (an empty level refused).
    base::Result<std::filesystem::path> SaveLevel();
    base::Result<std::filesystem::path> SaveToPlayableAds();
    base::Result<void> RandomLevel();
    // Every file of the folder read; colour errors reported as the colour
    // check does; "done!!!" last.
    base::Result<std::vector<std::string>> CheckColorInFolder();

    std::filesystem::path FolderPath() const;

  private:
    base::Result<void> Use(const StructLevel& record);
    LevelEditorDef def_;
};

// "Lv2_12" -> "Lv2_13": the last run of digits plus one; false without digits.
bool NextName(const std::string& name, std::string& next);

struct AdventureEditor {
    static constexpr int maxCell = 126;
    std::filesystem::path dataDir;
    std::vector<int32_t> cells = std::vector<int32_t>(maxCell, 0);
    std::vector<std::string> files;

    void SwapCell(int id);
    std::filesystem::path FolderPath() const;  // New/Adventure under the data folder
    base::Result<void> ListFiles();
    // A JSON list of exactly maxCell integers; anything else refused, cells kept.
    base::Result<void> LoadAdventure(const std::string& file);
    // "New/Adventure/Matrix_" + name + ".txt"; `name` is one path component.
    base::Result<std::filesystem::path> Save(const std::string& name) const;
};

}  // namespace gameplay::devtools
