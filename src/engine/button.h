#pragma once
// A tap target that runs an action on click. The node needs an image that
// takes taps (Image::raycastTarget). It shows three looks (normal, pressed,
// disabled) by picture and tint, plays the click sound, and ignores taps
// while not interactable (its own flag, or `interactable` on its node or any
// ancestor). A drag that starts on it goes to the scroll area or list above.
#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace engine {

class Engine;

// False when `interactable` is off on the node or any of its ancestors.
bool InteractableInHierarchy(const Engine& e, NodeId node);

class Button : public BehaviourOf<Button> {
  public:
    enum class Look { Normal, Pressed, Disabled };

    std::function<void()> onClick;
    int clicks = 0;  // for tests and debugging
    bool interactable = true;
    // Pictures per look; empty keeps the picture the image had when it woke.
    std::string pressedSprite;
    std::string disabledSprite;
    // Tints multiplied into the image's own colour.
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    std::string clickSound = "sfx/button";  // empty: silent
    NodeId targetGraphic;                   // the image showing the looks (null: this node)

    // Sets onClick to `action` bound to `owner` (Engine::Bind): a click after
    // the owner went does nothing. The owner is the object the action serves.
    void BindClick(NodeId owner, std::function<void()> action);

    // Own flag and every `interactable` from this node up.
    bool IsInteractable() const;
    Look look() const { return look_; }

    void Awake() override;
    void Update(float) override { ApplyLook(); }
    void OnDisable() override { pressed_ = false; }
    bool WantsPointer() const override { return true; }
    bool PassesDrag() const override { return true; }
    void OnPointerDown(const PointerEvent&) override;
    void OnPointerUp(const PointerEvent&) override;
    void OnPointerClick(const PointerEvent&) override;
    const char* TypeName() const override { return "Button"; }
    // Brings the image to the current look at once (also done every frame).
    void ApplyLook();

  private:
    NodeId Graphic() const { return targetGraphic ? targetGraphic : node(); }
    Look look_ = Look::Normal;
    bool pressed_ = false;
    bool captured_ = false;
    std::string normalSprite_;
    Color baseColor_{};
};

}  // namespace engine
