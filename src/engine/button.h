#pragma once
// A tap target that runs an action on click. The node needs an image that
// takes taps (Image::raycastTarget); `interactable` on the node (or any
// ancestor) switches it off.
#include <functional>

#include "engine/behaviour.h"

namespace engine {

class Button : public BehaviourOf<Button> {
  public:
    std::function<void()> onClick;
    int clicks = 0;  // for tests and debugging

    bool WantsPointer() const override { return true; }
    void OnPointerClick(const PointerEvent&) override {
        ++clicks;
        if (onClick)
            onClick();
    }
    const char* TypeName() const override { return "Button"; }
};

}  // namespace engine
