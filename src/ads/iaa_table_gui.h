#pragma once
// The ads debug overlay as a headless model: one row per network with each
// format's load state, the interstitial timer and buttons that request each
// format. Fills a window of the engine's developer panel (engine/debug_panel.h);
// the front end draws it with Dear ImGui.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/debug_panel.h"

namespace InAppAdvertising {

class IAAController;

enum class IAALogType { Normal = 0, Success = 1, Error = 2 };
struct IAALog {
    std::string content;  // stored with the prefix "+ "
    IAALogType type = IAALogType::Normal;
};

class IAATableGUI {
  public:
    static constexpr int32_t numCols = 5;
    // Bounds of what dragging and the size buttons change: the table stays
    // on a phone's screen and its text readable.
    static constexpr float kMinCellWidth = 60, kMaxCellWidth = 480;
    static constexpr float kMinCellHeight = 24, kMaxCellHeight = 160;
    static constexpr int32_t kMinTextSize = 10, kMaxTextSize = 80;

    static inline bool IAATableExits = false;
    static std::vector<IAALog>& m_IAALog();
    static void Log(const std::string& content);
    static void LogSuccess(const std::string& content);
    static void LogError(const std::string& content);

    explicit IAATableGUI(IAAController& controller);
    ~IAATableGUI();

    int32_t numRows = 0;
    float cellWidth = 200;
    float cellHeight = 60;
    int32_t textSize = 33;
    float logHeight = 600;
    std::vector<std::vector<std::string>> m_LabelContent;
    bool m_ShowLog = false;

    float tableWidth() const { return cellWidth * numCols; }
    float tableHeight() const { return cellHeight * static_cast<float>(numRows + 2); }

    // The networks' rows, and the timer caption.
    void Refresh();
    // "Ready" when the timer is open, "" past 1000 s, else the seconds left "0.00".
    std::string TimerCaption() const;
    void PressTimer();
    // Columns 1..4 of the button row: app-open, interstitial, rewarded, banner.
    void PressShow(int column);
    void ToggleLog() { m_ShowLog = !m_ShowLog; }
    // A drag of d pixels over the table, or a size button (d = +-20).
    void Resize(float d);

    // The whole table as a grid of the panel's window.
    void Fill(engine::DebugWindow& window);

  private:
    IAAController& controller_;
};

// "IAATableGUI": shows the overlay in the developer panel; F10 shows and hides it.
class IAATableGUIObject : public engine::Behaviour {
  public:
    static constexpr const char* kTitle = "Ads";
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;
    const char* TypeName() const override { return "IAATableGUI"; }
    IAATableGUI* model() { return model_.get(); }
    void Open();
    bool IsOpen() const { return open_; }

  private:
    std::unique_ptr<IAATableGUI> model_;
    bool open_ = false;
};

// Adds the overlay object (AddGUI) unless there is one.
void AddGUI(engine::Engine& e, bool open);

}  // namespace InAppAdvertising
