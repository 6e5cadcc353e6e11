#include "engine/ui/toggle.h"

#include "engine/button.h"
#include "engine/engine.h"

namespace engine {

bool Toggle::IsInteractable() const {
    return interactable && InteractableInHierarchy(engine(), node());
}

void Toggle::SetIsOn(bool on, bool notify) {
    const bool changed = on != isOn;
    isOn = on;
    ShowGraphic();
    if (changed && notify && onValueChanged)
        onValueChanged(isOn);
}

void Toggle::ShowGraphic() {
    if (graphic && engine().TryGet(graphic))
        engine().SetActive(graphic, isOn);
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (!IsInteractable())
        return;
    if (!clickSound.empty())
        engine().audio().Play(clickSound);
    SetIsOn(!isOn);
}

}  // namespace engine
