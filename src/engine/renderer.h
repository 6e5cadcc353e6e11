#pragma once
// The renderer interface. A backend draws the draw list the engine builds
// from the tree: images, texts and particles in draw order (parents before
// children, siblings first to last, world roots before canvas roots), with
// transforms already mapped to screen pixels (origin bottom-left, y up).
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace engine {

class Engine;

struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

struct DrawItem {
    enum class Kind { Image, Text, Particle };
    Kind kind = Kind::Image;
    NodeId node;
    // Maps the node's local units (rectangle centred on 0, size `size`) to screen pixels.
    Affine toScreen;
    Vec2 size;
    Color color;  // alpha already multiplied by the group alphas above
    const Image* image = nullptr;
    const Text* text = nullptr;
    const std::string* sprite = nullptr;  // particles
    bool clipped = false;
    ScreenRect clip;  // when clipped: draw only inside (screen pixels)
    // The nearest mask image above the node (a particle's own node counts),
    // whose glass shape a backend may cut the item to; none when unmasked.
    NodeId mask;
    // What it shows (picture or text, fill, font size) as a hash, made when
    // the item is: items of equal content draw the same (engine/still_prefix.h).
    uint64_t content = 0;
};

// The content hash of an item (DrawItem::content) from its image, text or sprite.
uint64_t ContentOf(const DrawItem& item);

// An item this faint leaves no mark: backends skip it, and it never stands
// in the way of a still prefix (engine/still_prefix.h).
inline bool DrawsNothing(const DrawItem& item) {
    return item.color.a <= 0.002f;
}

struct DrawList {
    std::vector<DrawItem> items;
    // Rebuilds the list from the engine's tree; keeps its capacity. A
    // subtree none of whose nodes changed since the last build (nothing
    // handed out writable: Engine::ChangedRound), drawn from the same place,
    // alpha and clip, has its items copied from the last list, not walked.
    void Build(const Engine& engine);

  private:
    friend struct DrawListBuilder;
    // What a node's subtree gave in the last build: the inputs it was drawn
    // from and where its items are in `last_`.
    struct Memo {
        NodeId node;
        uint64_t build = 0;
        Affine parent;
        float alpha = 0;
        bool clipped = false;
        ScreenRect clip;
        NodeId mask;
        uint32_t begin = 0, count = 0;
    };
    std::vector<DrawItem> last_;
    std::vector<Memo> memos_;  // by node slot index
    uint64_t build_ = 0;
    uint64_t builtInRound_ = 0;  // the engine's change round at the last build
    uint32_t engine_ = 0;        // that engine's serial
};

class IRenderer {
  public:
    virtual ~IRenderer() = default;
    virtual void Render(const Engine& engine) = 0;
};

class NullRenderer final : public IRenderer {
  public:
    void Render(const Engine& engine) override {
        ++frames;
        if (buildDrawList)
            drawList.Build(engine);
    }
    uint64_t frames = 0;
    bool buildDrawList = false;
    DrawList drawList;
};

}  // namespace engine
