#include "engine/button.h"

#include "engine/engine.h"

namespace engine {

bool InteractableInHierarchy(const Engine& e, NodeId node) {
    for (const Node* n = e.TryGet(node); n; n = e.TryGet(n->parent())) {
        if (!n->interactable)
            return false;
    }
    return true;
}

bool Button::IsInteractable() const {
    return interactable && InteractableInHierarchy(engine(), node());
}

void Button::BindClick(NodeId owner, std::function<void()> action) {
    onClick = engine().Bind(owner, std::move(action));
}

void Button::Awake() {
    if (const Node* n = engine().TryGet(Graphic()); n && n->image) {
        normalSprite_ = n->image->sprite;
        baseColor_ = n->image->color;
        captured_ = true;
    }
    ApplyLook();
}

void Button::ApplyLook() {
    const Look want = !IsInteractable() ? Look::Disabled : pressed_ ? Look::Pressed : Look::Normal;
    if (want == look_)
        return;
    Node* n = engine().TryGet(Graphic());
    if (!n || !n->image)
        return;
    Image& img = *n->image;
    if (look_ == Look::Normal || !captured_) {
        // Leaving the normal look: what the image shows now is its own look.
        normalSprite_ = img.sprite;
        baseColor_ = img.color;
        captured_ = true;
    }
    look_ = want;
    const Color tint = want == Look::Pressed    ? pressedColor
                       : want == Look::Disabled ? disabledColor
                                                : Color{1, 1, 1, 1};
    img.color = {baseColor_.r * tint.r, baseColor_.g * tint.g, baseColor_.b * tint.b,
                 baseColor_.a * tint.a};
    const std::string& sprite = want == Look::Pressed && !pressedSprite.empty()     ? pressedSprite
                                : want == Look::Disabled && !disabledSprite.empty() ? disabledSprite
                                                                                    : normalSprite_;
    if (img.sprite != sprite)
        img.sprite = sprite;
}

void Button::OnPointerDown(const PointerEvent&) {
    pressed_ = true;
    ApplyLook();
}

void Button::OnPointerUp(const PointerEvent&) {
    pressed_ = false;
    ApplyLook();
}

void Button::OnPointerClick(const PointerEvent&) {
    if (!IsInteractable())
        return;
    ++clicks;
    if (!clickSound.empty())
        engine().audio().Play(clickSound);
    if (onClick)
        onClick();
}

}  // namespace engine
