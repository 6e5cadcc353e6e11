#pragma once
// The developer overlay as data: windows of rows (a label and a value) and
// buttons with callbacks, filled by game code and drawn by the front end
// (Dear ImGui there; nothing here knows how it is drawn), so the panel is
// built and tested headless. Rows keep their place when their value changes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct DebugItem {
    enum class Kind { Row, Button };
    Kind kind = Kind::Row;
    std::string label;
    std::string value;              // rows
    std::function<void()> onClick;  // buttons
};

struct DebugWindow {
    std::string title;
    std::vector<DebugItem> items;  // in the order shown

    // The row with this label, added at the end when there is none.
    void SetRow(std::string_view label, std::string value);
    // A button; one with the same label is replaced in place.
    void SetButton(std::string_view label, std::function<void()> onClick);
    const DebugItem* Find(std::string_view label) const;
};

class DebugPanel {
  public:
    bool shown() const { return shown_; }
    void SetShown(bool shown) { shown_ = shown; }
    void Toggle() { shown_ = !shown_; }

    // The window with this title, added after the others when there is none.
    DebugWindow& Window(std::string_view title);
    const DebugWindow* FindWindow(std::string_view title) const;
    const std::vector<DebugWindow>& windows() const { return windows_; }
    void RemoveWindow(std::string_view title);

    // Runs the button's callback, as a click on it does; false when the
    // window has no such button.
    bool Click(std::string_view window, std::string_view button);

  private:
    bool shown_ = false;
    std::vector<DebugWindow> windows_;
};

}  // namespace engine
