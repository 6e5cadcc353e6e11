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
    DebugItem item;
    item.label = std::string(label);
    item.value = std::move(value);
    items.push_back(std::move(item));
}

void DebugWindow::SetButton(std::string_view label, std::function<void()> onClick) {
    for (DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Button && item.label == label) {
            item.onClick = std::move(onClick);
            return;
        }
    }
    DebugItem item;
    item.kind = DebugItem::Kind::Button;
    item.label = std::string(label);
    item.onClick = std::move(onClick);
    items.push_back(std::move(item));
}

const DebugItem* DebugWindow::Find(std::string_view label) const {
    for (const DebugItem& item : items) {
        if (item.label == label)
            return &item;
    }
    return nullptr;
}

DebugItem& DebugWindow::Input(std::string_view label, std::string_view initial) {
    for (DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Input && item.label == label)
            return item;
    }
    DebugItem item;
    item.kind = DebugItem::Kind::Input;
    item.label = std::string(label);
    item.value = std::string(initial);
    items.push_back(std::move(item));
    return items.back();
}

DebugItem& DebugWindow::Choice(std::string_view label, std::vector<std::string> options) {
    DebugItem* found = nullptr;
    for (DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Choice && item.label == label)
            found = &item;
    }
    if (found == nullptr) {
        DebugItem item;
        item.kind = DebugItem::Kind::Choice;
        item.label = std::string(label);
        items.push_back(std::move(item));
        found = &items.back();
    }
    found->options = std::move(options);
    const int n = static_cast<int>(found->options.size());
    found->choice = std::clamp(found->choice, 0, std::max(n - 1, 0));
    return *found;
}

std::string DebugWindow::InputText(std::string_view label) const {
    for (const DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Input && item.label == label)
            return item.value;
    }
    return {};
}

int DebugWindow::ChoiceIndex(std::string_view label) const {
    for (const DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Choice && item.label == label)
            return item.choice;
    }
    return 0;
}

bool DebugWindow::Type(std::string_view label, std::string text) {
    for (DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Input && item.label == label) {
            item.value = std::move(text);
            return true;
        }
    }
    return false;
}

bool DebugWindow::Pick(std::string_view label, int index) {
    for (DebugItem& item : items) {
        if (item.kind == DebugItem::Kind::Choice && item.label == label) {
            if (index < 0 || index >= static_cast<int>(item.options.size()))
                return false;
            item.choice = index;
            return true;
        }
    }
    return false;
}

void DebugWindow::Remove(std::string_view label) {
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const DebugItem& i) { return i.label == label; }),
                items.end());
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
