#pragma once
// A one-line text field. A tap gives it the keyboard focus (the front end
// then starts the system's text input) and puts the caret at the tapped
// character; typed text replaces the selection; Backspace, Delete, Left,
// Right, Home and End edit and move (with Shift they select); Ctrl+A selects
// all, Ctrl+C / Ctrl+X copy and cut, Ctrl+V pastes (the engine's clipboard,
// which the front end fills from the system's); Enter or a tap elsewhere ends
// editing. `caretNode` and `selectionNode` are children of `textNode`.
#include <functional>
#include <string>

#include "engine/behaviour.h"

namespace engine {

class TextInput : public BehaviourOf<TextInput> {
  public:
    std::string text;        // change it through SetText once the field is awake
    int characterLimit = 0;  // in characters; 0: none
    bool interactable = true;
    NodeId textNode;              // shows `text`
    NodeId placeholder;           // shown while `text` is empty and not editing
    NodeId caretNode;             // a thin image, blinking while editing
    NodeId selectionNode;         // an image behind the selected characters
    float caretBlinkRate = 0.5f;  // seconds on, then off
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    // Byte offsets into `text` (on character boundaries).
    size_t caret() const { return caret_; }
    size_t selectionBegin() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    bool editing() const { return editing_; }
    void SetText(std::string_view t, bool notify = true);
    // Caret (and anchor) to a byte offset, snapped to a character start.
    void MoveCaret(size_t at, bool select = false);
    void Focus();

    void Awake() override { Refresh(); }
    void Update(float dt) override;
    void OnDisable() override;
    bool WantsPointer() const override { return true; }
    bool PassesDrag() const override { return true; }
    void OnPointerClick(const PointerEvent& ev) override;
    void OnTextInput(std::string_view utf8) override;
    void OnKeyDown(int key) override;
    void OnFocusLost() override;
    void RemapRefs(NodeRemap& map) override {
        map(textNode);
        map(placeholder);
        map(caretNode);
        map(selectionNode);
    }
    const char* TypeName() const override { return "TextInput"; }

  private:
    void Insert(std::string_view utf8);
    void DeleteSelection();
    void Changed();
    void Refresh();
    float XOf(size_t byte) const;  // in the text node's units
    size_t caret_ = 0;
    size_t anchor_ = 0;
    bool editing_ = false;
    bool dirty_ = true;
    float blink_ = 0.0f;
};

}  // namespace engine
