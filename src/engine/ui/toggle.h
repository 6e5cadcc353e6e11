#pragma once
// An on/off switch: a tap flips `isOn`, shows `graphic` (the check mark)
// while on and reports the new value. Not interactable (own flag or any
// ancestor's): taps do nothing.
#include <functional>
#include <string>

#include "engine/behaviour.h"

namespace engine {

class Toggle : public BehaviourOf<Toggle> {
  public:
    bool isOn = false;
    bool interactable = true;
    NodeId graphic;  // shown while on
    std::function<void(bool)> onValueChanged;
    std::string clickSound = "sfx/button";  // empty: silent

    // Sets the value; `notify` runs onValueChanged when it changed.
    void SetIsOn(bool on, bool notify = true);
    bool IsInteractable() const;

    void Start() override { ShowGraphic(); }
    bool WantsPointer() const override { return true; }
    bool PassesDrag() const override { return true; }
    void OnPointerClick(const PointerEvent&) override;
    const char* TypeName() const override { return "Toggle"; }

  private:
    void ShowGraphic();
};

}  // namespace engine
