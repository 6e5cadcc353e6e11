/*
 * Looks up a node or button by id and changes one property of it, or binds its click. Each helper
 * does nothing when the lookup fails or the node lacks the needed text or image part, so callers
 * can pass optional nodes without checking, but they also get no sign that nothing changed.
 */
#pragma once
// Small node helpers the reward popups share (private to screens/rewards).
#include <string>
#include <utility>

#include "engine/button.h"
#include "engine/engine.h"

namespace gameplay::rewards::detail {

inline void SetText(engine::Engine& e, engine::NodeId n, std::string text) {
    if (engine::Node* node = e.Get(n); node != nullptr && node->text)
        node->text->text = std::move(text);
}

inline void SetPicture(engine::Engine& e, engine::NodeId n, std::string picture) {
    if (engine::Node* node = e.Get(n); node != nullptr && node->image)
        node->image->sprite = std::move(picture);
}

// The amount is stored as given, without clamping, so the caller must keep it in range.
inline void SetFill(engine::Engine& e, engine::NodeId n, float amount) {
    if (engine::Node* node = e.Get(n); node != nullptr && node->image)
        node->image->fillAmount = amount;
}

inline void SetInteractable(engine::Engine& e, engine::NodeId button, bool on) {
    if (auto* b = e.GetBehaviour<engine::Button>(button))
        b->interactable = on;
}

// The button's click runs `action` while `owner` lives.
template <typename F>
void OnClick(engine::Engine& e, engine::NodeId button, engine::NodeId owner, F action) {
    if (auto* b = e.GetBehaviour<engine::Button>(button))
        b->BindClick(owner, std::move(action));
}

}  // namespace gameplay::rewards::detail
