#pragma once
// Group fades: a node and everything below it fade together through the
// node's group alpha. A fade-in shows the node first (from alpha 0 when it
// was hidden); a fade-out turns the group's taps off while it runs and, with
// `hideAtEnd`, hides the node at the end (alpha back to 1 for next time).
#include "engine/tween.h"

namespace engine {

class Engine;

TweenRef FadeInGroup(Engine& e, NodeId node, float duration);
TweenRef FadeOutGroup(Engine& e, NodeId node, float duration, bool hideAtEnd = true);

}  // namespace engine
