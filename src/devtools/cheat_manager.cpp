#include "devtools/cheat_manager.h"

#include <fmt/format.h>

#include <charconv>

#include "base/escape.h"
#include "base/log.h"
#include "base/resources.h"
#include "devtools/dev_files.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"

namespace gameplay::devtools {

namespace ms = meta::settings;

CheatManager::CheatManager(CheatManagerDef def) : def_(std::move(def)) {
    if (!def_.read)
        def_.read = PackedResources();
}

void CheatManager::CheckEnable() {
    if (ms::Get(ms::kCheatEnable) != 1)
        return;
    const bool removed = def_.profile != nullptr && def_.profile->DataUser().buyRemoveAds;
    txtAds = removed ? "Hide Ads" : "Showing Ads";
    txtShowUI = !def_.uiActive || def_.uiActive() ? "Hide UI" : "Show UI";
}

base::Result<void> CheatManager::GotoLevel(std::string_view input, int folderChoice) {
    if (input.empty())
        return {};
    int n = 0;
    const auto [end, ec] = std::from_chars(input.data(), input.data() + input.size(), n);
    if (ec != std::errc() || end != input.data() + input.size()) {
        const std::string text =
            fmt::format("GotoLevel: \"{}\" is not a level number", base::Escape(input));
        base::log::Error("{}", text);
        return base::MakeError(text);
    }
    if (n < 2)
        return {};
    std::string folder = FolderLevel;
    if (folderChoice >= 0 && folderChoice < 3)
        folder = kFolders[folderChoice];
    // Load first: a level that does not load or start changes nothing.
    const std::string path = LevelResourcePath(folder, n - 1);
    auto text = def_.read(path);
    if (!text) {
        base::log::Error("GotoLevel: {}", text.error());
        return base::MakeError(text.error());
    }
    auto level = level::ParseLevel(*text);
    if (!level) {
        const std::string msg = fmt::format("GotoLevel: {}: {}", path, level.error());
        base::log::Error("{}", msg);
        return base::MakeError(msg);
    }
    FolderLevel = folder;
    if (def_.profile != nullptr) {
        const int32_t before = def_.profile->DataUser().level;
        def_.profile->DataUser().level = n - 1;
        if (def_.start && !def_.start(*level)) {
            def_.profile->DataUser().level = before;
            return base::MakeError(fmt::format("GotoLevel: {} does not start (see the log)", path));
        }
        def_.profile->SaveData();
    } else if (def_.start && !def_.start(*level)) {
        return base::MakeError(fmt::format("GotoLevel: {} does not start (see the log)", path));
    }
    return {};
}

void CheatManager::WinLevel() {
    if (def_.skip)
        def_.skip();
}

void CheatManager::AddGem() {
    if (def_.profile == nullptr)
        return;
    def_.profile->SetCoin(10000);
    def_.profile->SaveData();
}

void CheatManager::OnOFFAds() {
    if (def_.profile == nullptr)
        return;
    bool& removed = def_.profile->DataUser().buyRemoveAds;
    removed = !removed;
    def_.profile->SaveData();
    txtAds = removed ? "Hide Ads" : "Showing Ads";
}

void CheatManager::OnOFFUI() {
    const bool active = !def_.uiActive || def_.uiActive();
    if (def_.setUiActive)
        def_.setUiActive(!active);
    txtShowUI = !active ? "Hide UI" : "Show UI";
}

base::Result<std::vector<NamedLevel>> CheatManager::BatchList() const {
    std::vector<NamedLevel> levels;
    for (int n = listFirst; n <= listLast; ++n) {
        const std::string path = LevelResourcePath("Level", n);
        auto text = def_.read(path);
        if (!text)
            return base::MakeError(text.error());
        auto level = level::ParseLevel(*text);
        if (!level)
            return base::MakeError(fmt::format("{}: {}", path, level.error()));
        levels.push_back({path, std::move(*level)});
    }
    return levels;
}

ToolReport CheatManager::CheckLevel() {
    auto list = BatchList();
    if (!list) {
        ToolReport r;
        r.Stop(list.error());
        return r;
    }
    return CheckColours(*list);
}

BatchRun CheatManager::RunBatchTool(BatchTool tool, int threads) {
    auto list = BatchList();
    if (!list) {
        BatchRun run;
        run.report.Stop(list.error());
        return run;
    }
    BatchOptions options;
    options.threads = threads;
    BatchRun run = RunBatch(tool, std::move(*list), def_.dataDir, options);
    if (tool == BatchTool::PrintNewDesign)
        levelDesignNews = run.design;
    return run;
}

ToolReport CheatManager::RunConverter(Converter tool, const std::filesystem::path& collectionFile,
                                      int32_t levelStart) {
    ConvertDef def;
    def.read = def_.read;
    def.levelStart = levelStart;
    if (tool == Converter::SwapSpecialLevel || tool == Converter::SwapNormalLevel ||
        tool == Converter::SwapLevel) {
        auto text = base::resources::ReadFile(collectionFile);
        if (!text) {
            ToolReport r;
            r.Stop(fmt::format("{}: {}", ConverterName(tool), text.error()));
            return r;
        }
        def.collectionText = std::move(*text);
    }
    if (tool == Converter::SwapSTTLevel) {
        auto list = BatchList();
        if (!list) {
            ToolReport r;
            r.Stop(list.error());
            return r;
        }
        def.list = std::move(*list);
    }
    return Convert(tool, def, def_.dataDir);
}

}  // namespace gameplay::devtools
