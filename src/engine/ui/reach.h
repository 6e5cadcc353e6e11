#pragma once
// Whether a finger can reach a node: is it shown, is any of it inside the
// window (and its masks), and does a tap there land on it, or on something
// drawn over it. For tools and tests that check screens the way a player
// meets them (the headless `ui` and `press`, the layout gallery).
#include "engine/node.h"
#include "engine/renderer.h"

namespace engine {

class Engine;

struct Reach {
    bool shown = false;     // active in the hierarchy
    ScreenRect rect;        // the node's rectangle on screen (pixels from the bottom-left)
    bool onScreen = false;  // some of it is inside the window and its masks
    bool reachable = false;
    Vec2 tapAt;    // where a tap reaches it (the middle of what is seen, when that does)
    NodeId cover;  // not reachable but on screen: what takes the tap in its middle
};

// A tap reaches `node` where the topmost tap-taking image is the node or one
// of its descendants and the tap goes to the node's own handler. The middle
// of the visible part is tried first, then eight points around it.
Reach ReachOf(const Engine& e, NodeId node);

// The rectangle as a window's x, y (from the top-left), width and height.
struct WindowRect {
    float x = 0, y = 0, w = 0, h = 0;
};
WindowRect ToWindow(const Engine& e, const ScreenRect& r);

}  // namespace engine
