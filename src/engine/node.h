#pragma once
// Scene nodes: a handle type and the data the engine keeps per node. The
// hierarchy (parent, children, active flag) changes only through Engine so
// that it is never changed under a walk; visual data may be edited directly.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/particles.h"

namespace engine {

// A node handle. Generations are unique across the process, so a handle that
// outlived its node (or its engine) never resolves to another node.
struct NodeId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = no node

    bool IsNull() const { return generation == 0; }
    explicit operator bool() const { return generation != 0; }
    bool operator==(const NodeId&) const = default;
};

struct BehaviourId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return generation == 0; }
    bool operator==(const BehaviourId&) const = default;
};

// Where a root node and everything under it is drawn: through the camera in
// world units, on the UI canvas (the 720 x 1280 design fitted into the
// window), or on the height canvas (1280 units per window height, for
// content that scales with the window's height). See Camera.
enum class Space { World, Canvas, HeightCanvas };

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom,
// 1 right, 2 top, 3 left (the side the fill starts from, clockwise).
enum class TextAlign { Left, Center, Right };

struct Image {
    bool enabled = true;
    Color color{};
    std::string sprite;  // picture name; empty draws a plain rectangle
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    float fillAmount = 1.0f;    // 0..1, used when fillMethod is not None
    bool raycastTarget = true;  // takes taps (and stops them reaching nodes below)
    bool mask = false;          // clips every descendant to this node's rectangle
};

struct Text {
    bool enabled = true;
    std::string text;
    float fontSize = 36.0f;  // canvas units
    Color color{0, 0, 0, 1};
    TextAlign align = TextAlign::Center;
    bool raycastTarget = false;
};

// Creation parameters; every field has a usable default.
struct NodeDef {
    std::string name = "Node";
    NodeId parent;  // none: a new root
    bool active = true;
    Vec2 position;          // local, relative to the parent's pivot (its centre)
    float rotation = 0.0f;  // degrees, counter-clockwise
    Vec2 scale{1.0f, 1.0f};
    Vec2 size{100.0f, 100.0f};  // rectangle of a UI element, centred on the pivot
    // The anchors: fractions of the parent's rectangle (a root's is its
    // canvas). `anchor` is anchorMin; anchorMax unset is the same point. When
    // the parent's size changes, the node keeps its offsets from its anchors:
    // it moves with a point anchor and stretches between two.
    Vec2 anchor{0.5f, 0.5f};
    std::optional<Vec2> anchorMax;
    Space space = Space::Canvas;  // roots only
    std::optional<Image> image;
    std::optional<Text> text;
};

class Node {
  public:
    std::string name;
    Vec2 position;
    float rotation = 0.0f;
    Vec2 scale{1.0f, 1.0f};
    Vec2 size{100.0f, 100.0f};
    // Anchors in the parent's rectangle (0..1 each); equal for a point anchor.
    // Change them with Engine::SetAnchors.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    float alpha = 1.0f;        // group alpha: multiplies every image and text below
    bool interactable = true;  // false: taps on this subtree reach no handler
    Space space = Space::Canvas;
    std::optional<Image> image;
    std::optional<Text> text;
    std::optional<ParticleEmitter> particles;  // see Engine::PlayParticles

    NodeId id() const { return id_; }
    NodeId parent() const { return parent_; }
    const std::vector<NodeId>& children() const { return children_; }
    bool activeSelf() const { return active_; }
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
    bool pendingDestroy() const { return pendingDestroy_; }
    const std::vector<BehaviourId>& behaviours() const { return behaviours_; }

  private:
    friend class Engine;
    NodeId id_;
    NodeId parent_;
    std::vector<NodeId> children_;
    std::vector<BehaviourId> behaviours_;
    // The parent's size that position and size were last laid out in; the
    // layout pass moves and stretches the node by its anchors when the
    // parent's size differs (see Engine::LayoutPass).
    Vec2 laidOutIn_;
    bool active_ = true;
    bool dontDestroyOnLoad_ = false;
    bool pendingDestroy_ = false;
};

}  // namespace engine
