#pragma once
// The engine's private records (node slots, behaviour slots, clip playbacks,
// pointer state, queued input), shared by the files that implement Engine.
#include "engine/engine.h"

namespace engine {

struct Engine::Slot {
    uint32_t generation = 0;
    bool alive = false;
    // The layout round (Engine::layoutRound_) in which a writable handle to
    // this node was last given out: the node is then in Engine::touched_.
    uint64_t touchedRound = 0;
    // The last round in which this node or one below it was: the draw list
    // copies a subtree none of whose nodes changed since it was built.
    uint64_t subtreeRound = 0;
    Node node;
};

struct Engine::BehaviourSlot {
    uint32_t generation = 0;
    std::unique_ptr<Behaviour> behaviour;
};

struct Engine::ClipPlayback {
    bool alive = false;
    NodeId node;
    size_t clip = 0;  // index in the library (which only grows)
    float time = 0.0f;
    size_t nextEvent = 0;
    uint64_t serial = 0;
    uint64_t createdFrame = 0;
    ClipCallbacks callbacks;
};

struct Engine::PointerState {
    int id = 0;
    NodeId target;
    NodeId dragTarget;  // where drag events go (target, or the handler it passes drags to)
    NodeId hit;
    Vec2 press;
    Vec2 last;
    bool dragging = false;
};

struct Engine::InputEvent {
    enum class Type { Down, Move, Up, Key, Scroll, Text } type = Type::Down;
    Vec2 position;
    int pointerId = 0;
    int key = 0;
    bool down = false;
    Vec2 scroll;
    std::string text;  // typed text (Type::Text)
};

// Marks that user callbacks are running: a Destroy from inside one waits for
// the end of the frame, so pointers the caller holds stay valid.
struct Engine::CallbackScope {
    explicit CallbackScope(Engine& engine) : e(engine) { ++e.callbackDepth_; }
    ~CallbackScope() { --e.callbackDepth_; }
    Engine& e;
};

}  // namespace engine
