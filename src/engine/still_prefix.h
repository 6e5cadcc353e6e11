#pragma once
// Which leading part of the draw list has stood still: the items drawn the
// same (same node, place, size, colour, picture, text, fill and clip) in the
// last `kFrames` frames. Everything under an open popup's panel (the board,
// the HUD, the dimmer) is such a prefix while nothing under it moves, and so
// is a still board with no popup; a backend may draw that part once into a
// picture of its own and copy it each frame (see frontend/still_layer.h).
// Pixels that do not follow from the draw list (a picture drawn again at
// another pixel scale, a window of another size) are the backend's to watch.
#include <cstdint>
#include <vector>

#include "engine/renderer.h"

namespace engine {

class StillPrefix {
  public:
    // Frames an item must have been drawn the same before it counts as
    // still: texts and pictures that settle at a new size are drawn anew
    // within two frames, so a still prefix never holds a passing look.
    static constexpr int kFrames = 4;

    // Compares this frame's list with the last frames' and returns how many
    // of its leading items are still. Allocates only when the list grows.
    int Update(const DrawList& list);
    // Forgets the last frames (the next kFrames - 1 frames report 0).
    void Reset();

  private:
    struct Signature {
        DrawItem::Kind kind = DrawItem::Kind::Image;
        NodeId node;
        Affine toScreen;
        Vec2 size;
        Color color;
        uint64_t content = 0;  // picture or text and how it is filled
        bool clipped = false;
        ScreenRect clip;
        bool operator==(const Signature& o) const;
    };
    static Signature Sign(const DrawItem& item);

    std::vector<Signature> last_, current_;
    int matched_[kFrames - 1] = {};  // leading items equal to the frame before, newest first
    int frames_ = 0;                 // comparisons since the last reset
};

}  // namespace engine
