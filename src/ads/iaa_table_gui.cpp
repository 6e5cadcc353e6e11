#include "ads/iaa_table_gui.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ads/ads_system.h"
#include "ads/iaa_controller.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "engine/input.h"

namespace InAppAdvertising {

std::vector<IAALog>& IAATableGUI::m_IAALog() {
    static std::vector<IAALog> log;
    return log;
}

namespace {
void Append(const std::string& c, IAALogType t) {
    if (IAATableGUI::IAATableExits)
        IAATableGUI::m_IAALog().push_back({"+ " + c, t});
}
}  // namespace

void IAATableGUI::Log(const std::string& c) {
    Append(c, IAALogType::Normal);
}
void IAATableGUI::LogSuccess(const std::string& c) {
    Append(c, IAALogType::Success);
}
void IAATableGUI::LogError(const std::string& c) {
    Append(c, IAALogType::Error);
}

IAATableGUI::IAATableGUI(IAAController& controller) : controller_(controller) {
    numRows = static_cast<int32_t>(controller_.NetWorks().size());
    m_LabelContent.assign(numRows, std::vector<std::string>(numCols));
    IAATableExits = true;
}

IAATableGUI::~IAATableGUI() = default;

void IAATableGUI::Refresh() {
    const auto& nets = controller_.NetWorks();
    for (int i = 0; i < numRows && i < static_cast<int>(nets.size()); ++i)
        nets[i]->FillGUIContent(m_LabelContent, i);
}

std::string IAATableGUI::TimerCaption() const {
    const double left = controller_.NextTimeShowAds() - controller_.Now();
    if (left <= 0)
        return "Ready";
    if (left > 1000)
        return "";
    return fmt::format("{:.2f}", left);
}

void IAATableGUI::PressTimer() {
    controller_.SetNextTimeShowAds(0);
}

void IAATableGUI::PressShow(int column) {
    switch (column) {
        case 1:
            controller_.ShowAppOpenAds(nullptr, "test", false);
            break;
        case 2:
            controller_.ShowInterstitialAds(nullptr, "test", false);
            break;
        case 3:
            controller_.ShowRewardAds(nullptr, nullptr, "test");
            break;
        case 4:
            controller_.ShowBanner();
            break;
        default:
            break;
    }
}

void IAATableGUI::Resize(float d) {
    if (!std::isfinite(d))
        return;
    cellWidth = std::clamp(cellWidth + d, kMinCellWidth, kMaxCellWidth);
    cellHeight = std::clamp(cellHeight + 0.3f * d, kMinCellHeight, kMaxCellHeight);
    textSize = std::clamp(static_cast<int32_t>(cellWidth / 6), kMinTextSize, kMaxTextSize);
    logHeight = cellHeight * 10;
}

void IAATableGUI::Fill(engine::DebugWindow& w) {
    Refresh();
    engine::DebugGrid& g = w.grid;
    g.cells.clear();
    g.actions.clear();
    g.smallRows.clear();
    auto row = [&](std::vector<std::string> cells, std::vector<std::function<void()>> acts,
                   bool small) {
        cells.resize(numCols);
        acts.resize(numCols);
        g.cells.push_back(std::move(cells));
        g.actions.push_back(std::move(acts));
        g.smallRows.push_back(small);
    };
    row({"VevodiRazuruz is disable", "", "", "", "LOG"},
        {nullptr, nullptr, nullptr, nullptr, [this] { ToggleLog(); }}, false);
    row({"Network", "Open", "Inter", "Reward", "Banner"}, {}, false);
    for (const auto& r : m_LabelContent)
        row(r, {}, true);
    std::vector<std::function<void()>> buttons{[this] { PressTimer(); }};
    for (int c = 1; c < numCols; ++c)
        buttons.push_back([this, c] { PressShow(c); });
    row({TimerCaption(), "Show", "Show", "Show", "Show"}, std::move(buttons), false);
    g.cellWidth = cellWidth;
    g.cellHeight = cellHeight;
    g.textSize = static_cast<float>(textSize);
    g.smallTextSize = static_cast<float>(textSize) * 2.0f / 3.0f;
    g.showLog = m_ShowLog;
    g.logHeight = logHeight;
    g.log.clear();
    for (const IAALog& l : m_IAALog())
        g.log.emplace_back(l.content,
                           l.type == IAALogType::Success ? engine::DebugGrid::LogColor::Success
                           : l.type == IAALogType::Error ? engine::DebugGrid::LogColor::Error
                                                         : engine::DebugGrid::LogColor::Normal);
    g.onDrag = [this](float dx) { Resize(dx); };
    w.SetButton("Size +", [this] { Resize(20); });
    w.SetButton("Size -", [this] { Resize(-20); });
}

// ---- the scene object ----

void IAATableGUIObject::Awake() {
    engine().DontDestroyOnLoad(node());
}

void IAATableGUIObject::Update(float) {
    engine::Engine& e = engine();
    if (e.GetKeyDown(engine::key::kF1 + 9)) {  // F10
        open_ = !open_;
        if (open_)
            e.debugPanel().SetShown(true);
    }
    AdsSystem* s = AdsSystem::Instance();
    if (!open_ || s == nullptr || !s->started()) {
        if (e.debugPanel().FindWindow(kTitle))
            e.debugPanel().RemoveWindow(kTitle);
        return;
    }
    if (!model_)
        model_ = std::make_unique<IAATableGUI>(s->controller());
    model_->Fill(e.debugPanel().Window(kTitle));
}

void IAATableGUIObject::OnDestroy() {
    engine().debugPanel().RemoveWindow(kTitle);
}

void IAATableGUIObject::Open() {
    open_ = true;
    engine().debugPanel().SetShown(true);
}

void AddGUI(engine::Engine& e, bool open) {
    IAATableGUIObject* existing = nullptr;
    e.ForEachBehaviour([&](engine::Behaviour& b) {
        if (auto* o = dynamic_cast<IAATableGUIObject*>(&b))
            existing = o;
    });
    if (existing == nullptr)
        existing = e.AddBehaviour<IAATableGUIObject>(e.CreateNode("IAATableGUI"));
    if (open)
        existing->Open();
}

}  // namespace InAppAdvertising
