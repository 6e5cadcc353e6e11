#pragma once
// A choice among options: the caption shows the chosen option; a tap opens
// the list (one row per option, copied from `itemTemplate`, a child of
// `list` with a text), a tap on a row chooses it and closes the list, a tap
// on the caption again closes it unchanged.
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"

namespace engine {

class Dropdown : public BehaviourOf<Dropdown> {
  public:
    std::vector<std::string> options;
    int value = 0;
    bool interactable = true;
    NodeId captionText;   // a text node showing options[value]
    NodeId list;          // the list container, hidden while closed
    NodeId itemTemplate;  // a row below `list`: its text (or its first text child) shows the option
    float rowHeight = 0;  // 0: the template's height
    std::function<void(int)> onValueChanged;
    std::string clickSound = "sfx/button";

    // Chooses an option (clamped); `notify` runs onValueChanged when it changed.
    void SetValue(int index, bool notify = true);
    void Show();
    void Hide();
    bool expanded() const { return expanded_; }
    // The row nodes of the open list, in option order.
    const std::vector<NodeId>& rows() const { return rows_; }

    void Start() override;
    void OnDisable() override { Hide(); }
    bool WantsPointer() const override { return true; }
    bool PassesDrag() const override { return true; }
    void OnPointerClick(const PointerEvent&) override;
    void RemapRefs(NodeRemap& map) override {
        map(captionText);
        map(list);
        map(itemTemplate);
        rows_.clear();
    }
    const char* TypeName() const override { return "Dropdown"; }

  private:
    void ShowCaption();
    bool expanded_ = false;
    std::vector<NodeId> rows_;
};

// A row of an open dropdown: choosing it sets the dropdown's value.
class DropdownItem : public BehaviourOf<DropdownItem> {
  public:
    Ref<Dropdown> owner;
    int index = 0;
    bool WantsPointer() const override { return true; }
    void OnPointerClick(const PointerEvent&) override;
    const char* TypeName() const override { return "DropdownItem"; }
};

// The text node of `node`: its own text, else the first child with one.
NodeId TextNodeOf(const class Engine& e, NodeId node);

}  // namespace engine
