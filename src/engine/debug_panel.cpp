#include "engine/debug_panel.h"

#include <algorithm>

namespace engine {

void DebugWindow::SetRow(std::string_view label, std::string value) {
    for (DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Row && item.label == label) {
            item.value = std::move(value);
            return;
        }
    }
    items.push_back({DebugItem::Kind::Row, std::string(label), std::move(value), {}});
}

void DebugWindow::SetButton(std::string_view label, std::function<void()> onClick) {
    for (DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Button && item.label == label) {
            item.onClick = std::move(onClick);
            return;
        }
    }
    items.push_back({DebugItem::Kind::Button, std::string(label), {}, std::move(onClick)});
}

const DebugItem* DebugWindow::Find(std::string_view label) const {
    for (const DebugItem& item : items) {
        if (item.label == label)
            return &item;
    }
    return nullptr;
}

bool DebugPanel::shown() const {
    return shown_ && std::any_of(windows_.begin(), windows_.end(),
                                 [](const DebugWindow& w) { return w.open; });
}

void DebugPanel::SetWindowOpen(std::string_view title, bool open) {
    for (DebugWindow& w : windows_) {
        if (w.title == title) {
            w.open = open;
            if (open)
                shown_ = true;
        }
    }
}

bool DebugPanel::WindowShown(std::string_view title) const {
    const DebugWindow* w = FindWindow(title);
    return shown_ && w != nullptr && w->open;
}

DebugWindow& DebugPanel::Window(std::string_view title) {
    for (DebugWindow& w : windows_) {
        if (w.title == title)
            return w;
    }
    windows_.push_back({std::string(title), {}, {}, true});
    return windows_.back();
}

const DebugWindow* DebugPanel::FindWindow(std::string_view title) const {
    for (const DebugWindow& w : windows_) {
        if (w.title == title)
            return &w;
    }
    return nullptr;
}

void DebugPanel::RemoveWindow(std::string_view title) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const DebugWindow& w) { return w.title == title; }),
                   windows_.end());
}

bool DebugPanel::Click(std::string_view window, std::string_view button) {
    const DebugWindow* w = FindWindow(window);
    if (!w)
        return false;
    for (const DebugItem& item : w->items) {
        if (item.kind == DebugItem::Kind::Button && item.label == button) {
            // A copy: the callback may change the panel it was found in.
            std::function<void()> action = item.onClick;
            if (action)
                action();
            return true;
        }
    }
    return false;
}

}  // namespace engine
