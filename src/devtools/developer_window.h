#pragma once
// The "Developer" window of the developer overlay (engine/debug_panel.h):
// frames per second, the level in play and the number of stored settings,
// refreshed twice a second while the overlay is shown, a restart button and
// the developer panel's three pages (devtools/cheat_manager.h): Level (jump,
// win, gems, ads and UI switches, the editor windows), Color (colour check,
// solver runs, converters) and Adventure (the adventure swap and matrix).
// F12 shows and hides it; the settings popup's hidden taps open it through
// SceneContext::openDeveloperPanel.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devtools/cheat_manager.h"
#include "engine/behaviour.h"

namespace gameplay {

class EditorWindows;

class DeveloperWindow : public engine::Behaviour {
  public:
    static constexpr const char* kTitle = "Developer";
    static constexpr float kRefreshSeconds = 0.5f;
    static constexpr size_t kResultLines = 14;

    explicit DeveloperWindow(std::filesystem::path dataDir = {});
    ~DeveloperWindow() override;

    std::filesystem::path dataDir;  // where the tools write; empty: the default data folder

    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;
    // Writes the rows now.
    void Refresh();
    const char* TypeName() const override { return "DeveloperWindow"; }

    // Shows one page's items and hides the others'.
    void ShowPage(devtools::CheatManager::Page page);
    devtools::CheatManager* cheats() { return cheats_.get(); }
    EditorWindows* editors() { return editors_.get(); }
    // The last action's lines, as the "Result" row shows them.
    const std::vector<std::string>& resultLines() const { return result_; }

  private:
    void Show(std::vector<std::string> lines);
    void ShowReport(const devtools::ToolReport& report, std::string done);
    void BuildLevelPage();
    void BuildColorPage();
    void BuildAdventurePage();

    float sinceRefresh_ = 0;
    int frames_ = 0;
    float fps_ = 0;
    std::unique_ptr<devtools::CheatManager> cheats_;
    std::unique_ptr<EditorWindows> editors_;
    std::vector<std::string> result_;
    // The items of each page, by label.
    std::vector<std::string> pageItems_[3];
};

// The window's scene object (a root, no pictures); `dataDir` as above.
DeveloperWindow* BuildDeveloperWindow(engine::Engine& e, const std::filesystem::path& dataDir = {});

}  // namespace gameplay
