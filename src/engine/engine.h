#pragma once
// The engine: clock, scenes, the node tree and its behaviours, timed tasks,
// tweens, clips, particles, input routing, camera, audio and renderer.
// Everything runs on one thread; Step(dt) runs one frame.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/bind.h"
#include "engine/camera.h"
#include "engine/clip.h"
#include "engine/clock.h"
#include "engine/debug_panel.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/node.h"
#include "engine/platform_info.h"
#include "engine/renderer.h"
#include "engine/sprites.h"
#include "engine/tasks.h"
#include "engine/tween.h"

namespace engine {

using SceneBuilder = std::function<void(Engine&)>;

struct EngineDef {
    std::unique_ptr<IRenderer> renderer;  // null: NullRenderer
    std::unique_ptr<IAudio> audio;        // null: NullAudio
    int screenWidth = 720;
    int screenHeight = 1280;
    bool loadAssets = true;  // read assets/config/clips.json and sprites.json
};

class Engine {
  public:
    explicit Engine(EngineDef def = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that is running (the last one constructed and not yet destroyed).
    static Engine* Current();

    // ---- frame loop ----
    // One frame: input, Start, Update, tasks, tweens, clips, particles,
    // deferred destroys, a pending scene load, then drawing.
    void Step(float dt);
    // Steps `seconds` in frames of `dt`.
    void Run(float seconds, float dt = 1.0f / 60.0f);
    const Clock& clock() const { return clock_; }
    void SetTimeScale(float scale);
    float timeScale() const { return clock_.timeScale; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int targetFrameRate() const { return targetFrameRate_; }

    void SetPaused(bool paused);  // OnApplicationPause on every behaviour
    void Quit();                  // OnApplicationQuit on every behaviour; sets quitRequested
    bool quitRequested() const { return quitRequested_; }

    // ---- scenes ----
    void RegisterScene(int index, SceneBuilder builder);
    // Loads at the end of the current frame (at once when called outside Step):
    // every node not kept by DontDestroyOnLoad is destroyed, then the builder runs
    // and the new scene's behaviours wake together.
    void LoadScene(int index);
    int activeScene() const { return activeScene_; }
    void DontDestroyOnLoad(NodeId node);  // applies to the node's root

    // ---- nodes ----
    NodeId CreateNode(const NodeDef& def = {});
    NodeId CreateNode(std::string name, NodeId parent = {});
    // A deep copy of `original` (its subtree, visuals and copyable behaviours)
    // under `parent` (none: a root). The copy keeps the original's local
    // transform, or its world place when `keepWorld`.
    NodeId Instantiate(NodeId original, NodeId parent = {}, bool keepWorld = false);
    // An inactive root holding templates for Instantiate; recreated after a scene change.
    NodeId TemplateRoot();
    // Removes the node and its subtree; its tasks, tweens and clips stop. During a
    // frame, a scene build or a callback it waits for the end of the frame.
    void Destroy(NodeId node);
    bool IsAlive(NodeId node) const;  // false for stale handles; true until the end of the frame
    Node* Get(NodeId node);           // null (and a log line) for a stale handle
    const Node* Get(NodeId node) const;
    Node* TryGet(NodeId node);  // null without logging
    const Node* TryGet(NodeId node) const;

    void SetActive(NodeId node, bool active);
    bool ActiveSelf(NodeId node) const;
    bool ActiveInHierarchy(NodeId node) const;

    NodeId Parent(NodeId node) const;
    const std::vector<NodeId>& Children(NodeId node) const;
    const std::vector<NodeId>& Roots() const { return roots_; }
    // Re-parent (none: make a root). keepWorld keeps its place on screen.
    void SetParent(NodeId node, NodeId parent, bool keepWorld = true);
    // Order among siblings: 0 is drawn first (below).
    int SiblingIndex(NodeId node) const;
    void SetSiblingIndex(NodeId node, int index);
    void SetAsFirstSibling(NodeId node) { SetSiblingIndex(node, 0); }
    void SetAsLastSibling(NodeId node);
    // "a/b/c" below `node`, by name; null when absent.
    NodeId FindChild(NodeId node, std::string_view path) const;
    // First node with that name (roots first, depth first).
    NodeId FindNode(std::string_view name) const;
    Space SpaceOf(NodeId node) const;  // the space of its root

    // ---- transforms (local = relative to the parent's pivot) ----
    Vec2 LocalPosition(NodeId node) const;
    void SetLocalPosition(NodeId node, Vec2 position);
    float Rotation(NodeId node) const;
    void SetRotation(NodeId node, float degrees);
    Vec2 LocalScale(NodeId node) const;
    void SetLocalScale(NodeId node, Vec2 scale);
    Affine LocalToWorldMatrix(NodeId node) const;
    Vec2 WorldPosition(NodeId node) const;
    void SetWorldPosition(NodeId node, Vec2 position);
    float WorldRotation(NodeId node) const;
    void SetWorldRotation(NodeId node, float degrees);
    Vec2 LossyScale(NodeId node) const;
    Vec2 LocalToWorld(NodeId node, Vec2 localPoint) const;
    Vec2 WorldToLocal(NodeId node, Vec2 worldPoint) const;

    // ---- layout (engine_layout.cpp): rectangles anchored in the parent's ----
    // live rectangle; a canvas root's parent rectangle is the window in its
    // canvas's units. When a parent's size changes, every child keeps its
    // offsets from its anchors (moves with a point anchor, stretches between two).
    // The position relative to the anchors' middle point.
    Vec2 AnchoredPosition(NodeId node) const;
    void SetAnchoredPosition(NodeId node, Vec2 position);
    Vec2 Size(NodeId node) const;
    // Sets the rectangle's size and lays its children out in it at once.
    void SetSize(NodeId node, Vec2 size);
    // New anchors (fractions 0..1, min <= max); the node stays where it is.
    void SetAnchors(NodeId node, Vec2 anchorMin, Vec2 anchorMax);
    // The rectangle's corners relative to the anchors' corners.
    Vec2 OffsetMin(NodeId node) const;
    Vec2 OffsetMax(NodeId node) const;
    void SetOffsets(NodeId node, Vec2 offsetMin, Vec2 offsetMax);
    // Lays out every node whose parent's size changed (sizes written directly
    // included). Runs before every drawing, and at once on SetScreenSize.
    void LayoutPass();
    // Rounds of layout passes: a node, or one in its subtree, handed out
    // writable (Get, TryGet, the engine's own changes) in round ChangedRound;
    // the current round is changeRound(). A subtree whose ChangedRound is
    // below the round of a previous look has not changed since (the draw
    // list copies its items). 0 for a stale handle.
    uint64_t ChangedRound(NodeId node) const;
    uint64_t changeRound() const { return layoutRound_; }
    // The window's new size: the camera, the layout pass, then
    // OnScreenResized on every behaviour. Front ends call it on a resize.
    void SetScreenSize(int widthPx, int heightPx);
    // Screen pixels <-> a node's space (world through the camera, or canvas).
    Vec2 ScreenToSpace(Space space, Vec2 screenPx) const;
    Vec2 SpaceToScreen(Space space, Vec2 point) const;
    Affine NodeToScreen(NodeId node) const;
    Affine SpaceToScreenMatrix(Space space) const;

    // ---- behaviours ----
    template <typename T, typename... Args>
    T* AddBehaviour(NodeId node, Args&&... args);
    template <typename T>
    T* GetBehaviour(NodeId node) const;
    template <typename T>
    T* GetBehaviourInChildren(NodeId node, bool includeInactive = false) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    void DestroyBehaviour(BehaviourId id);  // at the end of the frame
    Behaviour* GetBehaviour(BehaviourId id) const;
    void ForEachBehaviour(const std::function<void(Behaviour&)>& fn) const;

    // ---- services ----
    Tasks& tasks() { return tasks_; }
    Tweens& tweens() { return tweens_; }
    ClipLibrary& clips() { return clips_; }
    Camera& camera() { return camera_; }
    const Camera& camera() const { return camera_; }
    IAudio& audio() { return *audio_; }
    IRenderer& renderer() { return *renderer_; }
    LayoutLibrary& layouts() { return layouts_; }
    Sprites& sprites() { return sprites_; }
    const Sprites& sprites() const { return sprites_; }
    // Sizes the node to its image's picture; false (and a log line) when the
    // picture's size is not known.
    bool SetNativeSize(NodeId node);
    PlatformInfo& platform() { return platform_; }
    const PlatformInfo& platform() const { return platform_; }
    // The developer overlay's windows, drawn by the front end while shown.
    DebugPanel& debugPanel() { return debugPanel_; }
    const DebugPanel& debugPanel() const { return debugPanel_; }

    // Plays a named clip on the node, replacing the one it plays. False (and a
    // log line) for an unknown clip or node.
    bool PlayClip(NodeId node, std::string_view clip, ClipCallbacks callbacks = {});
    bool IsPlayingClip(NodeId node, std::string_view clip = {}) const;
    void StopClip(NodeId node);

    // Emits a burst from the node's emitter (set node->particles first).
    void PlayParticles(NodeId node);
    size_t LiveParticles(NodeId node) const;

    // ---- input (queued, delivered at the start of the next Step) ----
    void PostPointerDown(Vec2 screenPx, int pointerId = 0);
    void PostPointerMove(Vec2 screenPx, int pointerId = 0);
    void PostPointerUp(Vec2 screenPx, int pointerId = 0);
    void PostKey(int key, bool down);
    // The mouse wheel at a point: `notches` x right, y away from the user.
    void PostScroll(Vec2 screenPx, Vec2 notches);
    // Typed text (UTF-8) for the behaviour that has keyboard focus.
    void PostText(std::string_view utf8);
    // Down and up at one point, delivered in the next Step.
    void PostTap(Vec2 screenPx) {
        PostPointerDown(screenPx);
        PostPointerUp(screenPx);
    }
    // Taps the centre of a node on screen.
    void PostTapOn(NodeId node);
    // The node a tap at this point would reach (the topmost tap-taking image), or null.
    NodeId HitTest(Vec2 screenPx) const;
    // The handler that takes a tap at this point (the nearest node at or above
    // the hit with a pointer behaviour), or null: none, or a non-interactable
    // group swallows it.
    NodeId TapTarget(Vec2 screenPx) const { return HandlerFor(HitTest(screenPx)); }
    // The handler taps on this node go to (itself or the nearest above), or null.
    NodeId HandlerOf(NodeId node) const { return HandlerFor(node); }
    // The node's rectangle on screen: its bounds in pixels from the bottom-left.
    ScreenRect ScreenRectOf(NodeId node) const;
    // The part of it a finger can see: inside the window and every mask above it.
    ScreenRect VisibleRectOf(NodeId node) const;
    // Keys that went down / up during this frame, and keys held.
    bool GetKeyDown(int key) const;
    bool GetKeyUp(int key) const;
    bool GetKey(int key) const;
    float dragThresholdPx = 10.0f;

    // ---- keyboard focus and text ----
    // The behaviour that receives typed text and key presses (OnTextInput,
    // OnKeyDown); null: none. The previous one gets OnFocusLost.
    void SetFocus(BehaviourId id);
    BehaviourId focus() const { return focus_; }
    // True while a focused behaviour takes text: the front end starts the
    // system's text input (and its on-screen keyboard) then.
    bool wantsTextInput() const { return !focus_.IsNull() && GetBehaviour(focus_) != nullptr; }
    // The clipboard as the engine sees it: the front end fills `text` from the
    // system before posting a paste key, and copies it out when `serial` moves.
    struct Clipboard {
        std::string text;
        uint32_t serial = 0;
        void Set(std::string_view t) {
            text.assign(t);
            ++serial;
        }
    };
    Clipboard& clipboard() { return clipboard_; }
    // Width of a plain (untagged) text at a font size, in the text's units. The
    // SDL front end installs its font's measure; headless it is an estimate.
    using TextMeasure = std::function<float(std::string_view, float fontSize)>;
    void SetTextMeasure(TextMeasure m) { textMeasure_ = std::move(m); }
    float MeasureText(std::string_view text, float fontSize) const;

    uint32_t serial() const { return serial_; }

    // ---- callbacks bound to an owner (engine/bind.h) ----
    // The node as a callback keeps it: it reads as gone once the node or this
    // engine is. A null or destroyed node is logged.
    Owner OwnerOf(NodeId node) const;
    // `fn` that runs only while `owner` lives and this engine exists; main thread only.
    template <typename F>
    Bound<std::decay_t<F>> Bind(NodeId owner, F&& fn) const {
        return engine::Bind(OwnerOf(owner), std::forward<F>(fn));
    }

  private:
    friend Behaviour* ResolveBehaviour(BehaviourId id);
    friend class Behaviour;
    struct Slot;
    struct BehaviourSlot;
    struct ClipPlayback;
    struct PointerState;
    struct InputEvent;
    struct CallbackScope;

    Behaviour* AddBehaviourPtr(NodeId node, std::unique_ptr<Behaviour> b);
    void WakeBehaviour(Behaviour& b);
    void EnableChanged(Behaviour& b, bool nowActive);
    void PropagateActive(NodeId node, bool nowActive);
    void DestroyNow(NodeId node);
    void FlushDestroys();
    void DoLoadScene(int index);
    void DispatchInput();
    void UpdateClips(float scaledDt, float unscaledDt);
    void ApplyClipValue(NodeId target, ClipProperty property, float value);
    void UpdateParticles(float scaledDt, float unscaledDt);
    NodeId CopySubtree(NodeId original, NodeId parent, NodeRemap& remap,
                       std::vector<std::pair<Behaviour*, const Behaviour*>>& copies);
    NodeId HandlerFor(NodeId hit) const;
    NodeId DragHandlerFor(NodeId handler) const;
    // A writable node: recorded as touched, so the next layout pass looks at
    // it (fields may be written through the pointer). Reading goes through
    // the const overload or Peek, which record nothing.
    Node* NodeAt(NodeId id);
    const Node* NodeAt(NodeId id) const;
    Node* Peek(NodeId id);  // the engine's own walks that write no size
    Slot* SlotAt(NodeId id) const;
    void Touch(Slot& s);
    void Detach(Node& n);
    void Attach(Node& n, NodeId parent, int index);
    Vec2 ParentRectSize(const Node& n) const;
    void LayOut(Node& n, Vec2 parentSize);
    void LayOutChanged(Node& n, Vec2 parentSize, bool sizeMayDiffer);
    void LayOutAll();
    void NextLayoutRound();
    // `id` as a T that FindObjectOfType may return, or null.
    template <typename T>
    T* Findable(BehaviourId id, bool includeInactive) const;
    template <typename T>
    static T* As(Behaviour* b) {
        return dynamic_cast<T*>(b);
    }

    uint32_t serial_;
    std::shared_ptr<Engine*> life_;  // what Owner handles read; null once this engine is gone
    Clock clock_;
    int targetFrameRate_ = 60;
    bool quitRequested_ = false;
    bool inStep_ = false;
    int buildingScene_ = 0;
    int callbackDepth_ = 0;
    std::vector<BehaviourId> pendingWake_;

    std::vector<std::unique_ptr<Slot>> nodes_;
    std::vector<uint32_t> freeNodes_;
    // Nodes handed out writable since the last layout pass (each once a
    // round, so it never holds more than nodes_.size(): reserved as the slot
    // table grows, no allocation in a frame); the pass looks only at these.
    std::vector<uint32_t> touched_;
    std::vector<std::pair<uint32_t, uint32_t>> touchedByDepth_;  // (depth, index), the pass's order
    uint64_t layoutRound_ = 1;
    std::vector<NodeId> roots_;
    std::vector<std::unique_ptr<BehaviourSlot>> behaviours_;
    std::vector<uint32_t> freeBehaviours_;
    std::vector<BehaviourId> order_;  // update order (creation order)
    std::vector<NodeId> pendingDestroy_;
    std::vector<BehaviourId> pendingBehaviourDestroy_;
    NodeId templateRoot_;

    std::vector<std::pair<int, SceneBuilder>> scenes_;
    int activeScene_ = -1;
    int pendingScene_ = -1;

    Tasks tasks_;
    Tweens tweens_;
    ClipLibrary clips_;
    std::vector<ClipPlayback> playing_;
    std::vector<NodeId> emitting_;
    uint64_t clipSerial_ = 0;
    Camera camera_;
    std::unique_ptr<IAudio> audio_;
    std::unique_ptr<IRenderer> renderer_;
    PlatformInfo platform_;
    DebugPanel debugPanel_;
    Sprites sprites_;
    LayoutLibrary layouts_;

    std::vector<InputEvent> inputQueue_;
    std::vector<InputEvent> inputWork_;
    std::vector<PointerState> pointers_;
    std::vector<int> keysDown_, keysUp_, keysHeld_;
    uint32_t seed_ = 12345;
    BehaviourId focus_;
    Clipboard clipboard_;
    TextMeasure textMeasure_;
};

// ---- templates ----

template <typename T, typename... Args>
T* Engine::AddBehaviour(NodeId node, Args&&... args) {
    static_assert(std::is_base_of_v<Behaviour, T>, "AddBehaviour<T>: T must derive from Behaviour");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    return AddBehaviourPtr(node, std::move(owned)) ? raw : nullptr;
}

template <typename T>
T* Engine::GetBehaviour(NodeId node) const {
    const Node* n = TryGet(node);
    if (!n)
        return nullptr;
    for (BehaviourId id : n->behaviours()) {
        if (T* t = As<T>(GetBehaviour(id)))
            return t;
    }
    return nullptr;
}

template <typename T>
T* Engine::GetBehaviourInChildren(NodeId node, bool includeInactive) const {
    const Node* n = TryGet(node);
    if (!n || (!includeInactive && !ActiveInHierarchy(node)))
        return nullptr;
    if (T* t = GetBehaviour<T>(node))
        return t;
    for (NodeId c : n->children()) {
        if (T* t = GetBehaviourInChildren<T>(c, includeInactive))
            return t;
    }
    return nullptr;
}

template <typename T>
T* Engine::Findable(BehaviourId id, bool includeInactive) const {
    Behaviour* b = GetBehaviour(id);
    T* t = As<T>(b);
    if (!t)
        return nullptr;
    const Node* n = TryGet(b->node());
    if (!n || n->pendingDestroy())
        return nullptr;
    if (!includeInactive && (!b->enabled() || !ActiveInHierarchy(b->node())))
        return nullptr;
    return t;
}

template <typename T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    for (BehaviourId id : order_) {
        if (T* t = Findable<T>(id, includeInactive))
            return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (BehaviourId id : order_) {
        if (T* t = Findable<T>(id, includeInactive))
            out.push_back(t);
    }
    return out;
}

}  // namespace engine
