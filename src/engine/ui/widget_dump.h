#pragma once
// What the screens show, for scripts and tests: the nodes that carry a
// widget (button, toggle, dropdown, text input, scroll area, list, popup),
// a text or a filled image, in draw order, as one JSON line:
//   {"widgets": [{"name": "btnUndo", "type": "button", "active": true,
//                 "interactable": true, "text": "Undo"}, ...]}
// `active` is active in the hierarchy; `text` (size tags removed) is the
// node's own text or, for a widget, its first text below; `fill` is given
// for images with a fill method; `rect` is [x, y, w, h] in window pixels from
// the top-left, `onScreen` whether any of it is seen (inside the window and
// its masks), and for a widget `reachable` whether a tap reaches it, else
// `cover`: the node that takes the tap in its middle. Templates are left out.
#include <string>

#include "engine/node.h"

namespace engine {

class Engine;

std::string DumpWidgetsLine(const Engine& e);
// The widget kind on a node ("button", ...), or null.
const char* WidgetKind(const Engine& e, NodeId node);

}  // namespace engine
