#pragma once
// The level editor's two windows of the developer overlay: "Level editor"
// (the builder: rows, a colour grid per row, random levels, load, next,
// save) and "Adventure matrix" (126 on/off cells), drawn from the models of
// level_editor.h. Opened from the Developer window; every action is a
// button of the engine's debug panel, so tests click them headless.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "devtools/level_editor.h"
#include "engine/node.h"

namespace engine {
class Engine;
}

namespace gameplay {

class EditorWindows {
  public:
    static constexpr const char* kEditorTitle = "Level editor";
    static constexpr const char* kAdventureTitle = "Adventure matrix";
    static constexpr int kAdventureColumns = 14;  // 14 x 9 = 126 cells

    // Callbacks are bound to `owner` (the Developer window's node).
    EditorWindows(engine::Engine& e, engine::NodeId owner, const std::filesystem::path& dataDir,
                  std::function<bool(const StructLevel&)> start, int palette);
    ~EditorWindows();

    void OpenEditor();
    void OpenAdventure();
    devtools::LevelEditor& editor() { return editor_; }
    devtools::AdventureEditor& adventure() { return adventure_; }
    // Redraws the rows, the colour grid and the cells from the models.
    void Refresh();

  private:
    void BuildEditor();
    void BuildAdventure();
    bool ReadInputs();
    void Say(const std::string& text);
    void SayAdventure(const std::string& text);

    engine::Engine& e_;
    engine::NodeId owner_;
    int palette_;
    devtools::LevelEditor editor_;
    devtools::AdventureEditor adventure_;
};

}  // namespace gameplay
