#pragma once
// The developer panel's model (the "Developer" window draws it): its three
// pages, the level jump, the profile switches and the level tools of
// level_tools.h on the batch list. Headless: every action is a call.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "devtools/level_tools.h"
#include "level/struct_level.h"

class UserDataManager;

namespace gameplay::devtools {

struct CheatManagerDef {
    std::filesystem::path dataDir;  // where the tools write
    ResourceReader read;            // null: PackedResources()
    UserDataManager* profile = nullptr;
    std::function<bool(const StructLevel&)> start;  // the play controller's LoadLevelCheat
    std::function<void()> skip;                     // the skip booster's path
    std::function<bool()> uiActive;                 // the game's UI layer
    std::function<void(bool)> setUiActive;
};

class CheatManager {
  public:
    enum class Page { Level, Color, Adventure };
    static constexpr const char* kFolders[] = {"Level", "LevelHard", "SpecialLevel"};

    explicit CheatManager(CheatManagerDef def);

    Page page = Page::Level;
    std::string txtAds;
    std::string txtShowUI;
    std::string FolderLevel = "Level";
    // The batch list (`textAssetsLevelNormal`): resources "Level/Lv_first..last".
    int listFirst = 1;
    int listLast = 20;
    std::vector<LevelDesignNew> levelDesignNews;

    // "CheatEnable" 1: the captions from the current states.
    void CheckEnable();
    void ShowPage(Page p) { page = p; }
    // Empty or below 2: nothing. Otherwise loads "{folder}/Lv_{n-1}" first;
    // only a level that loads and starts moves the profile's level to n - 1.
    base::Result<void> GotoLevel(std::string_view input, int folderChoice);
    void WinLevel();
    void AddGem();
    void OnOFFAds();
    void OnOFFUI();

    // The batch list read from the resources; the error names the first
    // level that does not load.
    base::Result<std::vector<NamedLevel>> BatchList() const;
    ToolReport CheckLevel();
    BatchRun RunBatchTool(BatchTool tool, int threads = 0);
    // A converter; the flask and stage converters read the local file
    // `collectionFile` (never fetched), SwapNormalLevel numbers from `levelStart`.
    ToolReport RunConverter(Converter tool, const std::filesystem::path& collectionFile = {},
                            int32_t levelStart = 1);

    const CheatManagerDef& def() const { return def_; }

  private:
    CheatManagerDef def_;
};

}  // namespace gameplay::devtools
