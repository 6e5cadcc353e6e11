#pragma once
// Tweens: a property of a node (or any float through a setter) moves from
// its value when the tween starts (after its delay) to an end value.
// Sequences place tweens, intervals and callbacks on one timeline.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/clock.h"
#include "engine/ease.h"
#include "engine/math.h"
#include "engine/node.h"

namespace engine {

class Engine;
class Tweens;

enum class TweenProperty {
    LocalPosition,
    LocalX,
    LocalY,
    WorldPosition,
    AnchoredPosition,
    AnchoredX,
    AnchoredY,
    Rotation,  // degrees, interpolated as a number (no wrap to the short way)
    Scale,
    ScaleX,
    ScaleY,
    ImageAlpha,
    TextAlpha,
    GroupAlpha,
    ImageColor,
    Fill,  // image fill amount
    Size,
    Value,  // a float through a setter
    Sequence,
};

struct TweenId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return generation == 0; }
    bool operator==(const TweenId&) const = default;
};

// What a running tween will do; for tests and debugging.
struct TweenInfo {
    TweenProperty property = TweenProperty::Value;
    NodeId target;
    std::array<float, 4> to{};
    float duration = 0.0f;  // for a sequence: its whole length
    float delay = 0.0f;
    Ease ease = kDefaultEase;
    bool unscaled = false;
};

// A checked handle with chainable settings. Calls on a finished tween do nothing.
class TweenRef {
  public:
    TweenRef() = default;
    TweenRef(Tweens* tweens, TweenId id) : tweens_(tweens), id_(id) {}

    TweenRef& SetEase(Ease ease);
    TweenRef& SetDelay(float seconds);
    TweenRef& SetUnscaled(bool unscaled = true);
    TweenRef& OnComplete(std::function<void()> action);
    // Cancellation follows the owner (the target node unless changed).
    TweenRef& SetOwner(NodeId owner);

    bool IsActive() const;
    void Kill(bool complete = false);
    TweenId id() const { return id_; }

  protected:
    Tweens* tweens_ = nullptr;
    TweenId id_;
};

class SequenceRef : public TweenRef {
  public:
    SequenceRef() = default;
    SequenceRef(Tweens* tweens, TweenId id) : TweenRef(tweens, id) {}

    SequenceRef& Append(TweenRef tween);            // after everything so far
    SequenceRef& Join(TweenRef tween);              // with the last appended
    SequenceRef& Insert(float at, TweenRef tween);  // at a fixed time
    SequenceRef& AppendInterval(float seconds);
    SequenceRef& AppendCallback(std::function<void()> action);
    SequenceRef& InsertCallback(float at, std::function<void()> action);
    float Duration() const;
};

class Tweens {
  public:
    explicit Tweens(Engine& engine) : engine_(engine) {}

    TweenRef MoveLocal(NodeId node, Vec2 to, float duration);
    TweenRef MoveLocalX(NodeId node, float to, float duration);
    TweenRef MoveLocalY(NodeId node, float to, float duration);
    TweenRef MoveWorld(NodeId node, Vec2 to, float duration);
    TweenRef MoveAnchored(NodeId node, Vec2 to, float duration);
    TweenRef MoveAnchoredX(NodeId node, float to, float duration);
    TweenRef MoveAnchoredY(NodeId node, float to, float duration);
    TweenRef Rotate(NodeId node, float degrees, float duration);
    TweenRef Scale(NodeId node, Vec2 to, float duration);
    TweenRef Scale(NodeId node, float to, float duration) {
        return Scale(node, Vec2{to, to}, duration);
    }
    TweenRef ScaleX(NodeId node, float to, float duration);
    TweenRef ScaleY(NodeId node, float to, float duration);
    // Alpha of the node's image, else of its text, else its group alpha.
    TweenRef Fade(NodeId node, float alpha, float duration);
    TweenRef FadeImage(NodeId node, float alpha, float duration);
    TweenRef FadeText(NodeId node, float alpha, float duration);
    TweenRef FadeGroup(NodeId node, float alpha, float duration);
    TweenRef ColorTo(NodeId node, Color to, float duration);
    TweenRef Fill(NodeId node, float amount, float duration);
    TweenRef SizeTo(NodeId node, Vec2 to, float duration);
    TweenRef Value(NodeId owner, float from, float to, float duration,
                   std::function<void(float)> setter);
    SequenceRef Sequence(NodeId owner);

    // Stops the tweens whose owner or target is `node`; with `complete`, each
    // first jumps to its end and runs its completion action. Returns how many.
    int Kill(NodeId node, bool complete = false);
    void Kill(TweenId id, bool complete = false);
    bool IsTweening(NodeId node) const;
    size_t ActiveCount() const;

    std::vector<TweenInfo> Running(NodeId node) const;
    TweenInfo Info(TweenId id) const;

    // Called by the engine once per frame.
    void Update(float scaledDt, float unscaledDt);
    // Drops every tween owned by or targeting a destroyed node (no callbacks).
    void OnNodeDestroyed(NodeId node);

  private:
    friend class TweenRef;
    friend class SequenceRef;

    struct Child {
        TweenId tween;  // null for a callback
        float at = 0.0f;
        std::function<void()> callback;
        bool done = false;
    };
    struct Tween {
        uint32_t generation = 0;
        bool alive = false;
        bool started = false;
        bool inSequence = false;
        TweenProperty property = TweenProperty::Value;
        NodeId target;
        NodeId owner;
        std::array<float, 4> from{};
        std::array<float, 4> to{};
        float duration = 0.0f;
        float delay = 0.0f;
        float elapsed = 0.0f;
        Ease ease = kDefaultEase;
        bool unscaled = false;
        uint64_t createdFrame = 0;
        std::function<void()> onComplete;
        std::function<void(float)> setter;
        std::vector<Child> children;
        float lastAppendAt = 0.0f;
        float minLength = 0.0f;  // sequences: length set by intervals
    };

    TweenRef Make(TweenProperty property, NodeId node, std::array<float, 4> to, float duration);
    Tween* Find(TweenId id);
    const Tween* Find(TweenId id) const;
    float Length(const Tween& t) const;  // delay + duration (sequences: their timeline)
    std::array<float, 4> Read(const Tween& t) const;
    void Apply(const Tween& t, float eased);
    enum class Step { Running, Finished, Killed };
    // Advances tween `index` to `elapsed` on its own timeline.
    Step Advance(uint32_t index, float elapsed);
    void Complete(uint32_t index);  // jump to the end, run callbacks
    void Free(uint32_t index);

    Engine& engine_;
    std::deque<Tween> tweens_;  // stable references while callbacks add tweens
    std::vector<uint32_t> free_;
};

}  // namespace engine
