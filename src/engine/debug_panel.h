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
    // Rows show a value; buttons run onClick; inputs hold a text the
    // developer types (value); choices one of `options` (choice).
    enum class Kind { Row, Button, Input, Choice };
    Kind kind = Kind::Row;
    std::string label;
    std::string value;                 // rows, inputs
    std::function<void()> onClick;     // buttons
    std::vector<std::string> options;  // choices
    int choice = 0;                    // choices: index into options
    // Items with the same non-zero line are drawn side by side.
    int line = 0;
    bool hidden = false;  // kept (with what was typed) but not drawn: another page
};

// A grid of cells drawn under a window's rows (the ads table): text cells,
// or buttons where a cell has an action; sizes in screen pixels. A drag of
// the left button over the grid reports its horizontal movement.
struct DebugGrid {
    enum class LogColor { Normal, Success, Error };
    std::vector<std::vector<std::string>> cells;              // rows of columns
    std::vector<std::vector<std::function<void()>>> actions;  // same shape; empty: text
    float cellWidth = 200;
    float cellHeight = 60;
    float textSize = 33;       // pixels
    float smallTextSize = 22;  // the rows marked small
    std::vector<bool> smallRows;
    bool showLog = false;
    float logHeight = 600;
    std::vector<std::pair<std::string, LogColor>> log;
    std::function<void(float dx)> onDrag;
    bool Empty() const { return cells.empty(); }
};

struct DebugWindow {
    std::string title;
    std::vector<DebugItem> items;  // in the order shown
    DebugGrid grid;
    // Drawn while the panel is shown; each window is opened and closed on
    // its own (its key, its Close button), so opening one opens no other.
    bool open = true;

    // The row with this label, added at the end when there is none.
    void SetRow(std::string_view label, std::string value);
    // A button; one with the same label is replaced in place.
    void SetButton(std::string_view label, std::function<void()> onClick);
    const DebugItem* Find(std::string_view label) const;
    // A text input, added with `initial` when there is none (a typed text stays).
    DebugItem& Input(std::string_view label, std::string_view initial = {});
    // A choice, added when there is none; its options are replaced and the
    // index kept in range.
    DebugItem& Choice(std::string_view label, std::vector<std::string> options);
    // The text of an input or the index of a choice ("" / 0 when missing).
    std::string InputText(std::string_view label) const;
    int ChoiceIndex(std::string_view label) const;
    // Sets what a developer would type or pick; false when there is no such item.
    bool Type(std::string_view label, std::string text);
    bool Pick(std::string_view label, int index);
    void Remove(std::string_view label);
};

class DebugPanel {
  public:
    // Shown: switched on and with at least one open window.
    bool shown() const;
    void SetShown(bool shown) { shown_ = shown; }
    void Toggle() { shown_ = !shown_; }
    // Opens or closes one window (none of that title: nothing); opening one
    // switches the panel on.
    void SetWindowOpen(std::string_view title, bool open);
    // The window is open and the panel shown.
    bool WindowShown(std::string_view title) const;

    // The window with this title, added after the others when there is none.
    DebugWindow& Window(std::string_view title);
    const DebugWindow* FindWindow(std::string_view title) const;
    const std::vector<DebugWindow>& windows() const { return windows_; }
    std::vector<DebugWindow>& windows() { return windows_; }
    void RemoveWindow(std::string_view title);

    // Runs the button's callback, as a click on it does; false when the
    // window has no such button.
    bool Click(std::string_view window, std::string_view button);

  private:
    bool shown_ = false;
    std::vector<DebugWindow> windows_;
};

}  // namespace engine
