#pragma once
// Input events. Screen coordinates are pixels from the bottom-left corner,
// y up; the SDL front end flips its own y before posting.
#include <cstdint>

#include "engine/math.h"
#include "engine/node.h"

namespace engine {

struct PointerEvent {
    int pointerId = 0;
    Vec2 screen;       // pixels
    Vec2 delta;        // pixels since the last event of this pointer
    Vec2 pressScreen;  // where the press began
    NodeId target;     // the node whose handler receives the event
    NodeId hit;        // the node actually under the pointer (may be a child of target)
    Vec2 scroll;       // mouse wheel: notches (x right, y away from the user)
};

// Key codes: printable ASCII for letters (lower case) and digits, plus these.
namespace key {
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kBackQuote = '`';
constexpr int kLeft = 0x101;
constexpr int kRight = 0x102;
constexpr int kUp = 0x103;
constexpr int kDown = 0x104;
constexpr int kHome = 0x105;
constexpr int kEnd = 0x106;
constexpr int kDelete = 0x107;
constexpr int kShift = 0x108;    // either shift key, held for selections
constexpr int kControl = 0x109;  // either control (or command) key
constexpr int kF1 = 0x111;       // kF1 + n - 1 for Fn
}  // namespace key

}  // namespace engine
