#include "engine/ui/group_fade.h"

#include "engine/engine.h"

namespace engine {

TweenRef FadeInGroup(Engine& e, NodeId node, float duration) {
    Node* n = e.Get(node);
    if (n && !e.ActiveSelf(node)) {
        n->alpha = 0.0f;
        e.SetActive(node, true);
    }
    if (n)
        n->interactable = true;
    e.tweens().Kill(node);
    return e.tweens().FadeGroup(node, 1.0f, duration);
}

TweenRef FadeOutGroup(Engine& e, NodeId node, float duration, bool hideAtEnd) {
    if (Node* n = e.Get(node))
        n->interactable = false;
    e.tweens().Kill(node);
    return e.tweens().FadeGroup(node, 0.0f, duration).OnComplete([&e, node, hideAtEnd] {
        Node* n = e.TryGet(node);
        if (!n)
            return;
        n->interactable = true;
        if (hideAtEnd) {
            e.SetActive(node, false);
            n->alpha = 1.0f;
        }
    });
}

}  // namespace engine
