#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/detail/generation.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
std::atomic<uint32_t> g_serial{0};
const std::vector<NodeId> kNoChildren;
}  // namespace

uint32_t detail::NextGeneration() {
    static std::atomic<uint32_t> next{0};
    uint32_t g = ++next;
    if (g == 0)
        g = ++next;  // 0 means "no object"
    return g;
}

struct Engine::Slot {
    uint32_t generation = 0;
    bool alive = false;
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
    NodeId hit;
    Vec2 press;
    Vec2 last;
    bool dragging = false;
};

struct Engine::InputEvent {
    enum class Type { Down, Move, Up, Key } type = Type::Down;
    Vec2 position;
    int pointerId = 0;
    int key = 0;
    bool down = false;
};

// Marks that user callbacks are running: a Destroy from inside one waits for
// the end of the frame, so pointers the caller holds stay valid.
struct Engine::CallbackScope {
    explicit CallbackScope(Engine& engine) : e(engine) { ++e.callbackDepth_; }
    ~CallbackScope() { --e.callbackDepth_; }
    Engine& e;
};

Behaviour* ResolveBehaviour(BehaviourId id) {
    if (id.IsNull() || g_current == nullptr)
        return nullptr;
    return g_current->GetBehaviour(id);
}

void NodeRemap::operator()(NodeId& id) const {
    for (const auto& [from, to] : nodes_) {
        if (from == id) {
            id = to;
            return;
        }
    }
}

BehaviourId NodeRemap::MapBehaviour(BehaviourId id) const {
    for (const auto& [from, to] : behaviours_) {
        if (from == id)
            return to;
    }
    return id;
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (engine_ == nullptr || !engine_->ActiveInHierarchy(node_))
        return;
    Engine::CallbackScope scope(*engine_);
    if (enabled) {
        engine_->WakeBehaviour(*this);
    } else if (onEnableCalled_) {
        onEnableCalled_ = false;
        OnDisable();
    }
}

// ---------------------------------------------------------------------------

Engine::Engine(EngineDef def)
    : serial_(++g_serial),
      tasks_(*this),
      tweens_(*this),
      audio_(def.audio ? std::move(def.audio) : std::make_unique<NullAudio>()),
      renderer_(def.renderer ? std::move(def.renderer) : std::make_unique<NullRenderer>()) {
    g_current = this;
    camera_.SetScreenSize(def.screenWidth, def.screenHeight);
    if (def.loadAssets) {
        if (auto r = clips_.LoadDefault(); !r.ok()) {
            log::Warning("animation clips not loaded: {}", r.error());
        }
        if (auto text = resources::LoadText("config/sprites"); text.ok()) {
            if (auto r = sprites_.LoadJson(*text); !r.ok())
                log::Warning("{}", r.error());
        }
    }
}

Engine::~Engine() {
    Engine* previous = g_current;
    g_current = this;
    std::vector<NodeId> roots = roots_;
    for (NodeId r : roots) {
        if (Node* n = NodeAt(r))
            n->pendingDestroy_ = true;
    }
    for (NodeId r : roots)
        DestroyNow(r);
    g_current = previous == this ? nullptr : previous;
}

Engine* Engine::Current() {
    return g_current;
}

// ---- frame loop -------------------------------------------------------------

void Engine::Step(float dt) {
    if (dt < 0.0f || !std::isfinite(dt)) {
        log::Error("Engine::Step({}): frame time must be a finite value >= 0; frame skipped", dt);
        return;
    }
    g_current = this;
    inStep_ = true;
    clock_.unscaledDeltaTime = dt;
    clock_.deltaTime = dt * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    clock_.unscaledTime += dt;
    clock_.realtimeSinceStartup += dt;
    ++clock_.frameCount;

    keysDown_.clear();
    keysUp_.clear();
    DispatchInput();

    // Behaviours added during this loop start next frame.
    const size_t count = order_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = GetBehaviour(order_[i]);
        if (b == nullptr || !b->enabled_ || !b->onEnableCalled_)
            continue;
        if (!b->started_) {
            b->started_ = true;
            b->Start();
            if (GetBehaviour(order_[i]) != b || !b->enabled_ || !b->onEnableCalled_)
                continue;
        }
        b->Update(clock_.deltaTime);
    }

    tasks_.Run();
    tweens_.Update(clock_.deltaTime, clock_.unscaledDeltaTime);
    UpdateClips(clock_.deltaTime, clock_.unscaledDeltaTime);
    UpdateParticles(clock_.deltaTime, clock_.unscaledDeltaTime);
    audio_->Update();

    FlushDestroys();
    if (pendingScene_ >= 0) {
        int scene = pendingScene_;
        pendingScene_ = -1;
        DoLoadScene(scene);
        FlushDestroys();
    }
    inStep_ = false;
    renderer_->Render(*this);
}

void Engine::Run(float seconds, float dt) {
    if (dt <= 0.0f) {
        log::Error("Engine::Run: frame time must be > 0");
        return;
    }
    long frames = std::lround(seconds / dt);
    for (long i = 0; i < frames; ++i)
        Step(dt);
}

void Engine::SetTimeScale(float scale) {
    if (scale < 0.0f || !std::isfinite(scale)) {
        log::Error("SetTimeScale({}): the time scale must be >= 0; kept {}", scale,
                   clock_.timeScale);
        return;
    }
    clock_.timeScale = scale;
}

void Engine::SetPaused(bool paused) {
    CallbackScope scope(*this);
    std::vector<BehaviourId> ids = order_;
    for (BehaviourId id : ids) {
        if (Behaviour* b = GetBehaviour(id); b && b->awoken_)
            b->OnApplicationPause(paused);
    }
}

void Engine::Quit() {
    CallbackScope scope(*this);
    std::vector<BehaviourId> ids = order_;
    for (BehaviourId id : ids) {
        if (Behaviour* b = GetBehaviour(id); b && b->awoken_)
            b->OnApplicationQuit();
    }
    quitRequested_ = true;
}

// ---- scenes -----------------------------------------------------------------

void Engine::RegisterScene(int index, SceneBuilder builder) {
    for (auto& [i, b] : scenes_) {
        if (i == index) {
            b = std::move(builder);
            return;
        }
    }
    scenes_.emplace_back(index, std::move(builder));
}

void Engine::LoadScene(int index) {
    if (inStep_) {
        pendingScene_ = index;
    } else {
        DoLoadScene(index);
    }
}

void Engine::DoLoadScene(int index) {
    CallbackScope scope(*this);
    const SceneBuilder* builder = nullptr;
    for (const auto& [i, b] : scenes_) {
        if (i == index)
            builder = &b;
    }
    if (builder == nullptr) {
        log::Error(
            "LoadScene({0}): no scene {0} is registered; call RegisterScene({0}, builder) first",
            index);
        return;
    }
    std::vector<NodeId> doomed;
    for (NodeId r : roots_) {
        const Node* n = NodeAt(r);
        if (n && !n->dontDestroyOnLoad_)
            doomed.push_back(r);
    }
    for (NodeId r : doomed) {
        if (Node* n = NodeAt(r))
            n->pendingDestroy_ = true;
    }
    for (NodeId r : doomed)
        DestroyNow(r);
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [this](BehaviourId id) { return GetBehaviour(id) == nullptr; }),
                 order_.end());

    activeScene_ = index;
    SceneBuilder build = *builder;  // the builder may register scenes
    ++buildingScene_;
    build(*this);
    --buildingScene_;
    if (buildingScene_ == 0) {
        std::vector<BehaviourId> wake;
        wake.swap(pendingWake_);
        for (BehaviourId id : wake) {
            if (Behaviour* b = GetBehaviour(id); b && ActiveInHierarchy(b->node_))
                WakeBehaviour(*b);
        }
    }
}

void Engine::DontDestroyOnLoad(NodeId node) {
    Node* n = Get(node);
    if (n == nullptr)
        return;
    while (!n->parent_.IsNull())
        n = NodeAt(n->parent_);
    n->dontDestroyOnLoad_ = true;
}

// ---- nodes ------------------------------------------------------------------

Node* Engine::NodeAt(NodeId id) {
    if (id.generation == 0 || id.index >= nodes_.size())
        return nullptr;
    Slot* s = nodes_[id.index].get();
    return (s && s->alive && s->generation == id.generation) ? &s->node : nullptr;
}

const Node* Engine::NodeAt(NodeId id) const {
    return const_cast<Engine*>(this)->NodeAt(id);
}

Node* Engine::TryGet(NodeId node) {
    return NodeAt(node);
}
const Node* Engine::TryGet(NodeId node) const {
    return NodeAt(node);
}

Node* Engine::Get(NodeId node) {
    Node* n = NodeAt(node);
    if (n == nullptr) {
        if (node.IsNull()) {
            log::Warning("a null node handle was used; create the node first or check the handle");
        } else {
            log::Warning(
                "stale node handle (index {}, generation {}): that node was destroyed; check "
                "IsAlive(id) before using a kept handle",
                node.index, node.generation);
        }
    }
    return n;
}

const Node* Engine::Get(NodeId node) const {
    return const_cast<Engine*>(this)->Get(node);
}

bool Engine::IsAlive(NodeId node) const {
    return NodeAt(node) != nullptr;
}

void Engine::Detach(Node& n) {
    std::vector<NodeId>* list = &roots_;
    if (Node* p = NodeAt(n.parent_))
        list = &p->children_;
    list->erase(std::remove(list->begin(), list->end(), n.id_), list->end());
    n.parent_ = {};
}

void Engine::Attach(Node& n, NodeId parent, int index) {
    std::vector<NodeId>* list = &roots_;
    Node* p = NodeAt(parent);
    if (p)
        list = &p->children_;
    n.parent_ = p ? parent : NodeId{};
    if (index < 0 || index > static_cast<int>(list->size()))
        index = static_cast<int>(list->size());
    list->insert(list->begin() + index, n.id_);
}

NodeId Engine::CreateNode(const NodeDef& def) {
    if (!def.parent.IsNull() && Get(def.parent) == nullptr) {
        log::Warning("CreateNode('{}'): its parent is gone; created as a root", def.name);
    }
    uint32_t index;
    if (!freeNodes_.empty()) {
        index = freeNodes_.back();
        freeNodes_.pop_back();
    } else {
        index = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back(std::make_unique<Slot>());
    }
    Slot& s = *nodes_[index];
    s.generation = detail::NextGeneration();
    s.alive = true;
    s.node = Node{};
    Node& n = s.node;
    n.id_ = NodeId{index, s.generation};
    n.name = def.name;
    n.position = def.position;
    n.rotation = def.rotation;
    n.scale = def.scale;
    n.size = def.size;
    n.anchor = def.anchor;
    n.space = def.space;
    n.image = def.image;
    n.text = def.text;
    n.active_ = def.active;
    Attach(n, def.parent, -1);
    return n.id_;
}

NodeId Engine::CreateNode(std::string name, NodeId parent) {
    NodeDef def;
    def.name = std::move(name);
    def.parent = parent;
    return CreateNode(def);
}

NodeId Engine::TemplateRoot() {
    if (!IsAlive(templateRoot_)) {
        NodeDef def;
        def.name = "[Templates]";
        def.active = false;
        templateRoot_ = CreateNode(def);
    }
    return templateRoot_;
}

NodeId Engine::CopySubtree(NodeId original, NodeId parent, NodeRemap& remap,
                           std::vector<std::pair<Behaviour*, const Behaviour*>>& copies) {
    const Node* src = NodeAt(original);
    if (src == nullptr)
        return {};
    NodeDef def;
    def.name = src->name;
    def.parent = parent;
    def.active = src->active_;
    def.space = src->space;
    NodeId id = CreateNode(def);
    Node& n = *NodeAt(id);
    src = NodeAt(original);  // CreateNode may have grown the slot table (slots are stable anyway)
    n.position = src->position;
    n.rotation = src->rotation;
    n.scale = src->scale;
    n.size = src->size;
    n.anchor = src->anchor;
    n.alpha = src->alpha;
    n.interactable = src->interactable;
    n.image = src->image;
    n.text = src->text;
    if (src->particles) {
        n.particles =
            ParticleEmitter{src->particles->def, {}, src->particles->tintSet, src->particles->tint};
    }
    remap.nodes_.emplace_back(original, id);
    std::vector<BehaviourId> behaviours = src->behaviours_;
    for (BehaviourId bid : behaviours) {
        const Behaviour* b = GetBehaviour(bid);
        if (b == nullptr)
            continue;
        std::unique_ptr<Behaviour> clone = b->Clone();
        if (!clone) {
            log::Warning(
                "Instantiate: behaviour {} on '{}' was not copied; derive it from "
                "BehaviourOf<T> (or override Clone) to copy it with its node",
                b->TypeName(), src->name);
            continue;
        }
        clone->enabled_ = b->enabled_;
        Behaviour* added = AddBehaviourPtr(id, std::move(clone));
        if (added) {
            remap.behaviours_.emplace_back(bid, added->id_);
            copies.emplace_back(added, b);
        }
    }
    std::vector<NodeId> children = NodeAt(original)->children_;
    for (NodeId c : children)
        CopySubtree(c, id, remap, copies);
    return id;
}

NodeId Engine::Instantiate(NodeId original, NodeId parent, bool keepWorld) {
    if (Get(original) == nullptr)
        return {};
    if (!parent.IsNull() && Get(parent) == nullptr)
        return {};
    Affine screen = NodeToScreen(original);
    NodeRemap remap;
    std::vector<std::pair<Behaviour*, const Behaviour*>> copies;
    ++buildingScene_;  // wake the copy's behaviours only once refs are remapped
    NodeId copy = CopySubtree(original, parent, remap, copies);
    if (parent.IsNull())
        NodeAt(copy)->space = SpaceOf(original);  // a new root draws where the original did
    for (auto& [added, src] : copies)
        added->RemapRefs(remap);
    if (keepWorld) {
        Affine local = NodeToScreen(parent.IsNull() ? copy : parent);
        if (!parent.IsNull()) {
            local = local.Inverse() * screen;
        } else {
            local = SpaceToScreenMatrix(SpaceOf(copy)).Inverse() * screen;
        }
        Node& n = *NodeAt(copy);
        n.position = {local.tx, local.ty};
        n.rotation = local.RotationDegrees();
        n.scale = local.Scale();
    }
    --buildingScene_;
    if (buildingScene_ == 0) {
        std::vector<BehaviourId> wake;
        wake.swap(pendingWake_);
        for (BehaviourId id : wake) {
            if (Behaviour* b = GetBehaviour(id); b && ActiveInHierarchy(b->node_))
                WakeBehaviour(*b);
        }
    }
    return copy;
}

void Engine::Destroy(NodeId node) {
    Node* n = Get(node);
    if (n == nullptr || n->pendingDestroy_)
        return;
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        Node* m = NodeAt(stack.back());
        stack.pop_back();
        if (!m)
            continue;
        m->pendingDestroy_ = true;
        for (NodeId c : m->children_)
            stack.push_back(c);
    }
    pendingDestroy_.push_back(node);
    if (!inStep_ && buildingScene_ == 0 && callbackDepth_ == 0) {
        // Outside a frame nothing walks the tree: no need to wait.
        FlushDestroys();
    }
}

void Engine::DestroyBehaviour(BehaviourId id) {
    if (GetBehaviour(id) == nullptr)
        return;
    pendingBehaviourDestroy_.push_back(id);
    if (!inStep_ && buildingScene_ == 0 && callbackDepth_ == 0)
        FlushDestroys();
}

void Engine::DestroyNow(NodeId node) {
    CallbackScope scope(*this);
    Node* n = NodeAt(node);
    if (n == nullptr)
        return;
    // Callbacks of the whole subtree first, while the tree is intact.
    std::vector<NodeId> subtree{node};
    for (size_t i = 0; i < subtree.size(); ++i) {
        if (Node* m = NodeAt(subtree[i])) {
            for (NodeId c : m->children_)
                subtree.push_back(c);
        }
    }
    for (NodeId id : subtree) {
        Node* m = NodeAt(id);
        if (!m)
            continue;
        std::vector<BehaviourId> bs = m->behaviours_;
        for (BehaviourId bid : bs) {
            Behaviour* b = GetBehaviour(bid);
            if (b && b->onEnableCalled_) {
                b->onEnableCalled_ = false;
                b->OnDisable();
            }
        }
        for (BehaviourId bid : bs) {
            Behaviour* b = GetBehaviour(bid);
            if (b && b->awoken_)
                b->OnDestroy();
        }
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        Node* m = NodeAt(*it);
        if (!m)
            continue;
        tasks_.CancelOwned(*it);
        tweens_.OnNodeDestroyed(*it);
        StopClip(*it);
        for (BehaviourId bid : m->behaviours_) {
            if (bid.index < behaviours_.size() && behaviours_[bid.index] &&
                behaviours_[bid.index]->generation == bid.generation) {
                behaviours_[bid.index]->behaviour.reset();
                behaviours_[bid.index]->generation = 0;
                freeBehaviours_.push_back(bid.index);
            }
        }
        Detach(*m);
        Slot& s = *nodes_[it->index];
        s.alive = false;
        s.generation = 0;
        s.node = Node{};
        freeNodes_.push_back(it->index);
    }
}

void Engine::FlushDestroys() {
    while (!pendingDestroy_.empty() || !pendingBehaviourDestroy_.empty()) {
        std::vector<NodeId> nodes;
        nodes.swap(pendingDestroy_);
        for (NodeId id : nodes)
            DestroyNow(id);
        std::vector<BehaviourId> bs;
        bs.swap(pendingBehaviourDestroy_);
        for (BehaviourId id : bs) {
            Behaviour* b = GetBehaviour(id);
            if (!b)
                continue;
            if (b->onEnableCalled_) {
                b->onEnableCalled_ = false;
                b->OnDisable();
            }
            if (b->awoken_)
                b->OnDestroy();
            if (Node* n = NodeAt(b->node_)) {
                n->behaviours_.erase(std::remove(n->behaviours_.begin(), n->behaviours_.end(), id),
                                     n->behaviours_.end());
            }
            behaviours_[id.index]->behaviour.reset();
            behaviours_[id.index]->generation = 0;
            freeBehaviours_.push_back(id.index);
        }
    }
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [this](BehaviourId id) { return GetBehaviour(id) == nullptr; }),
                 order_.end());
}

bool Engine::ActiveSelf(NodeId node) const {
    const Node* n = NodeAt(node);
    return n && n->active_;
}

bool Engine::ActiveInHierarchy(NodeId node) const {
    const Node* n = NodeAt(node);
    if (!n)
        return false;
    while (n) {
        if (!n->active_)
            return false;
        n = NodeAt(n->parent_);
    }
    return true;
}

void Engine::PropagateActive(NodeId node, bool nowActive) {
    CallbackScope scope(*this);
    // Collect first: callbacks may change the tree.
    std::vector<BehaviourId> affected;
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        Node* n = NodeAt(id);
        // Below the changed node, a hidden child keeps its subtree hidden either way.
        if (!n || (id != node && !n->active_))
            continue;
        for (BehaviourId b : n->behaviours_)
            affected.push_back(b);
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it)
            stack.push_back(*it);
    }
    for (BehaviourId id : affected) {
        Behaviour* b = GetBehaviour(id);
        if (!b)
            continue;
        if (nowActive) {
            if (buildingScene_ > 0) {
                pendingWake_.push_back(id);
            } else {
                WakeBehaviour(*b);
            }
        } else if (b->onEnableCalled_) {
            b->onEnableCalled_ = false;
            b->OnDisable();
        }
    }
}

void Engine::SetActive(NodeId node, bool active) {
    Node* n = Get(node);
    if (!n || n->active_ == active)
        return;
    bool was = ActiveInHierarchy(node);
    n->active_ = active;
    bool now = ActiveInHierarchy(node);
    if (was != now)
        PropagateActive(node, now);
}

NodeId Engine::Parent(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->parent_ : NodeId{};
}

const std::vector<NodeId>& Engine::Children(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->children_ : kNoChildren;
}

void Engine::SetParent(NodeId node, NodeId parent, bool keepWorld) {
    Node* n = Get(node);
    if (!n)
        return;
    if (!parent.IsNull()) {
        if (Get(parent) == nullptr)
            return;
        for (NodeId p = parent; !p.IsNull(); p = NodeAt(p)->parent_) {
            if (p == node) {
                log::Error(
                    "SetParent('{}'): a node cannot become a child of itself or of its own "
                    "descendant; hierarchy left unchanged",
                    n->name);
                return;
            }
        }
    }
    bool was = ActiveInHierarchy(node);
    Affine screen = NodeToScreen(node);
    Space oldSpace = SpaceOf(node);
    Detach(*n);
    Attach(*n, parent, -1);
    if (parent.IsNull())
        n->space = oldSpace;
    if (keepWorld) {
        Affine parentToScreen =
            parent.IsNull() ? SpaceToScreenMatrix(n->space) : NodeToScreen(parent);
        Affine local = parentToScreen.Inverse() * screen;
        n->position = {local.tx, local.ty};
        n->rotation = local.RotationDegrees();
        n->scale = local.Scale();
    }
    bool now = ActiveInHierarchy(node);
    if (was != now)
        PropagateActive(node, now);
}

int Engine::SiblingIndex(NodeId node) const {
    const Node* n = Get(node);
    if (!n)
        return -1;
    const std::vector<NodeId>& list = n->parent_.IsNull() ? roots_ : NodeAt(n->parent_)->children_;
    auto it = std::find(list.begin(), list.end(), node);
    return static_cast<int>(it - list.begin());
}

void Engine::SetSiblingIndex(NodeId node, int index) {
    Node* n = Get(node);
    if (!n)
        return;
    std::vector<NodeId>& list = n->parent_.IsNull() ? roots_ : NodeAt(n->parent_)->children_;
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, node);
}

void Engine::SetAsLastSibling(NodeId node) {
    SetSiblingIndex(node, 1 << 30);
}

NodeId Engine::FindChild(NodeId node, std::string_view path) const {
    NodeId cur = node;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Node* n = NodeAt(cur);
        if (!n)
            return {};
        NodeId found;
        for (NodeId c : n->children_) {
            const Node* cn = NodeAt(c);
            if (cn && cn->name == part) {
                found = c;
                break;
            }
        }
        if (found.IsNull())
            return {};
        cur = found;
    }
    return cur;
}

NodeId Engine::FindNode(std::string_view name) const {
    std::vector<NodeId> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        const Node* n = NodeAt(id);
        if (!n)
            continue;
        if (n->name == name && !n->pendingDestroy_)
            return id;
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it)
            stack.push_back(*it);
    }
    return {};
}

Space Engine::SpaceOf(NodeId node) const {
    const Node* n = NodeAt(node);
    if (!n)
        return Space::Canvas;
    while (!n->parent_.IsNull())
        n = NodeAt(n->parent_);
    return n->space;
}

// ---- transforms ---------------------------------------------------------------

Vec2 Engine::LocalPosition(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->position : Vec2{};
}
void Engine::SetLocalPosition(NodeId node, Vec2 position) {
    if (Node* n = Get(node))
        n->position = position;
}
float Engine::Rotation(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->rotation : 0.0f;
}
void Engine::SetRotation(NodeId node, float degrees) {
    if (Node* n = Get(node))
        n->rotation = degrees;
}
Vec2 Engine::LocalScale(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->scale : Vec2{1, 1};
}
void Engine::SetLocalScale(NodeId node, Vec2 scale) {
    if (Node* n = Get(node))
        n->scale = scale;
}

Affine Engine::LocalToWorldMatrix(NodeId node) const {
    const Node* n = NodeAt(node);
    Affine m;
    while (n) {
        m = Affine::Trs(n->position, n->rotation, n->scale) * m;
        n = NodeAt(n->parent_);
    }
    return m;
}

Vec2 Engine::WorldPosition(NodeId node) const {
    if (!Get(node))
        return {};
    Affine m = LocalToWorldMatrix(node);
    return {m.tx, m.ty};
}

void Engine::SetWorldPosition(NodeId node, Vec2 position) {
    Node* n = Get(node);
    if (!n)
        return;
    n->position =
        n->parent_.IsNull() ? position : LocalToWorldMatrix(n->parent_).Inverse().Apply(position);
}

float Engine::WorldRotation(NodeId node) const {
    const Node* n = Get(node);
    float r = 0.0f;
    while (n) {
        r += n->rotation;
        n = NodeAt(n->parent_);
    }
    return r;
}

void Engine::SetWorldRotation(NodeId node, float degrees) {
    Node* n = Get(node);
    if (!n)
        return;
    n->rotation = degrees - (n->parent_.IsNull() ? 0.0f : WorldRotation(n->parent_));
}

Vec2 Engine::LossyScale(NodeId node) const {
    return LocalToWorldMatrix(node).Scale();
}

Vec2 Engine::LocalToWorld(NodeId node, Vec2 p) const {
    return LocalToWorldMatrix(node).Apply(p);
}
Vec2 Engine::WorldToLocal(NodeId node, Vec2 p) const {
    return LocalToWorldMatrix(node).Inverse().Apply(p);
}

static Vec2 AnchorOffset(const Engine& e, const Node& n) {
    Vec2 parentSize = e.camera().CanvasSize();
    if (const Node* p = e.TryGet(n.parent()))
        parentSize = p->size;
    return {(n.anchor.x - 0.5f) * parentSize.x, (n.anchor.y - 0.5f) * parentSize.y};
}

Vec2 Engine::AnchoredPosition(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->position - AnchorOffset(*this, *n) : Vec2{};
}

void Engine::SetAnchoredPosition(NodeId node, Vec2 position) {
    if (Node* n = Get(node))
        n->position = position + AnchorOffset(*this, *n);
}

Vec2 Engine::Size(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->size : Vec2{};
}
void Engine::SetSize(NodeId node, Vec2 size) {
    if (Node* n = Get(node))
        n->size = size;
}

Affine Engine::SpaceToScreenMatrix(Space space) const {
    const float w = static_cast<float>(camera_.ScreenWidth());
    const float h = static_cast<float>(camera_.ScreenHeight());
    if (space == Space::Canvas) {
        float s = camera_.CanvasScale();
        return {s, 0, 0, s, w / 2, h / 2};
    }
    float s = camera_.PixelsPerWorldUnit();
    return {s, 0, 0, s, w / 2 - camera_.position.x * s, h / 2 - camera_.position.y * s};
}

Vec2 Engine::ScreenToSpace(Space space, Vec2 p) const {
    return SpaceToScreenMatrix(space).Inverse().Apply(p);
}
Vec2 Engine::SpaceToScreen(Space space, Vec2 p) const {
    return SpaceToScreenMatrix(space).Apply(p);
}

Affine Engine::NodeToScreen(NodeId node) const {
    return SpaceToScreenMatrix(SpaceOf(node)) * LocalToWorldMatrix(node);
}

// ---- behaviours -----------------------------------------------------------------

Behaviour* Engine::GetBehaviour(BehaviourId id) const {
    if (id.generation == 0 || id.index >= behaviours_.size())
        return nullptr;
    const BehaviourSlot* s = behaviours_[id.index].get();
    return (s && s->generation == id.generation) ? s->behaviour.get() : nullptr;
}

Behaviour* Engine::AddBehaviourPtr(NodeId node, std::unique_ptr<Behaviour> b) {
    Node* n = Get(node);
    if (!n)
        return nullptr;
    uint32_t index;
    if (!freeBehaviours_.empty()) {
        index = freeBehaviours_.back();
        freeBehaviours_.pop_back();
    } else {
        index = static_cast<uint32_t>(behaviours_.size());
        behaviours_.push_back(std::make_unique<BehaviourSlot>());
    }
    BehaviourSlot& s = *behaviours_[index];
    s.generation = detail::NextGeneration();
    Behaviour* raw = b.get();
    raw->engine_ = this;
    raw->node_ = node;
    raw->id_ = BehaviourId{index, s.generation};
    raw->awoken_ = false;
    raw->started_ = false;
    raw->onEnableCalled_ = false;
    s.behaviour = std::move(b);
    n->behaviours_.push_back(raw->id_);
    order_.push_back(raw->id_);
    if (ActiveInHierarchy(node)) {
        if (buildingScene_ > 0) {
            pendingWake_.push_back(raw->id_);
        } else {
            WakeBehaviour(*raw);
        }
    }
    return raw;
}

void Engine::WakeBehaviour(Behaviour& b) {
    CallbackScope scope(*this);
    BehaviourId id = b.id_;
    if (!b.awoken_) {
        b.awoken_ = true;
        b.Awake();
        if (GetBehaviour(id) != &b)
            return;
    }
    if (b.enabled_ && !b.onEnableCalled_ && ActiveInHierarchy(b.node_)) {
        b.onEnableCalled_ = true;
        b.OnEnable();
    }
}

void Engine::ForEachBehaviour(const std::function<void(Behaviour&)>& fn) const {
    std::vector<BehaviourId> ids = order_;
    for (BehaviourId id : ids) {
        if (Behaviour* b = GetBehaviour(id))
            fn(*b);
    }
}

bool Engine::SetNativeSize(NodeId node) {
    Node* n = Get(node);
    if (!n)
        return false;
    if (!n->image) {
        log::Warning("SetNativeSize('{}'): the node has no image", n->name);
        return false;
    }
    auto size = sprites_.Size(n->image->sprite);
    if (!size) {
        log::Warning(
            "SetNativeSize('{}'): the size of picture '{}' is not known; register it "
            "with sprites().Set or list it in assets/config/sprites.json",
            n->name, n->image->sprite);
        return false;
    }
    n->size = *size;
    return true;
}

// ---- clips --------------------------------------------------------------------

bool Engine::PlayClip(NodeId node, std::string_view clipName, ClipCallbacks callbacks) {
    if (!Get(node))
        return false;
    const AnimationClip* clip = clips_.Find(clipName);
    if (clip == nullptr) {
        log::Error("PlayClip: no animation clip named '{}'; add it to assets/config/clips.json",
                   clipName);
        return false;
    }
    StopClip(node);
    ClipPlayback p;
    p.alive = true;
    p.node = node;
    p.clip = *clips_.IndexOf(clipName);
    p.serial = ++clipSerial_;
    p.createdFrame = clock_.frameCount;
    p.callbacks = std::move(callbacks);
    // Show the first frame at once.
    for (const ClipTrack& t : clip->tracks) {
        NodeId target = t.path.empty() ? node : FindChild(node, t.path);
        ApplyClipValue(target, t.property, SampleTrack(t, 0.0f));
    }
    for (auto& slot : playing_) {
        if (!slot.alive) {
            slot = std::move(p);
            return true;
        }
    }
    playing_.push_back(std::move(p));
    return true;
}

bool Engine::IsPlayingClip(NodeId node, std::string_view clip) const {
    for (const auto& p : playing_) {
        if (p.alive && p.node == node && (clip.empty() || clips_.At(p.clip)->name == clip))
            return true;
    }
    return false;
}

void Engine::StopClip(NodeId node) {
    for (auto& p : playing_) {
        if (p.alive && p.node == node) {
            p.alive = false;
            p.callbacks = {};
        }
    }
}

void Engine::ApplyClipValue(NodeId target, ClipProperty property, float v) {
    Node* n = TryGet(target);
    if (!n)
        return;
    switch (property) {
        case ClipProperty::Scale:
            n->scale = {v, v};
            break;
        case ClipProperty::ScaleX:
            n->scale.x = v;
            break;
        case ClipProperty::ScaleY:
            n->scale.y = v;
            break;
        case ClipProperty::PositionX:
            n->position.x = v;
            break;
        case ClipProperty::PositionY:
            n->position.y = v;
            break;
        case ClipProperty::Rotation:
            n->rotation = v;
            break;
        case ClipProperty::Alpha:
            n->alpha = v;
            break;
        case ClipProperty::ImageAlpha:
            if (n->image)
                n->image->color.a = v;
            break;
        case ClipProperty::Fill:
            if (n->image)
                n->image->fillAmount = v;
            break;
        case ClipProperty::Active:
            SetActive(target, v != 0.0f);
            break;
    }
}

void Engine::UpdateClips(float scaledDt, float unscaledDt) {
    const size_t count = playing_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!playing_[i].alive || playing_[i].createdFrame >= clock_.frameCount)
            continue;
        const AnimationClip* clip = clips_.At(playing_[i].clip);
        ClipPlayback& p = playing_[i];
        const uint64_t serial = p.serial;
        p.time += clip->unscaled ? unscaledDt : scaledDt;
        const bool ended = p.time >= clip->length - 1e-5f;
        const float t = ended ? clip->length : p.time;
        for (const ClipTrack& track : clip->tracks) {
            NodeId target = track.path.empty() ? p.node : FindChild(p.node, track.path);
            ApplyClipValue(target, track.property, SampleTrack(track, t));
        }
        // Events in time order; each may replace this clip (then the rest is dropped).
        auto same = [&] { return playing_[i].alive && playing_[i].serial == serial; };
        while (same() && playing_[i].nextEvent < clip->events.size() &&
               clip->events[playing_[i].nextEvent].time <= t + 1e-5f) {
            const std::string& name = clip->events[playing_[i].nextEvent++].name;
            auto onEvent = playing_[i].callbacks.onEvent;
            if (onEvent)
                onEvent(name);
        }
        if (ended && same()) {
            auto done = std::move(playing_[i].callbacks.onComplete);
            playing_[i].alive = false;
            playing_[i].callbacks = {};
            if (done)
                done();
        }
    }
}

// ---- particles ------------------------------------------------------------------

namespace {
float NextRandom(uint32_t& s) {  // xorshift32, [0, 1)
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
}
}  // namespace

void Engine::PlayParticles(NodeId node) {
    Node* n = Get(node);
    if (!n)
        return;
    if (!n->particles) {
        log::Warning("PlayParticles('{}'): the node has no emitter; set node->particles first",
                     n->name);
        return;
    }
    ParticleEmitter& e = *n->particles;
    const ParticleBurstDef& d = e.def;
    Vec2 origin = LocalToWorld(node, {0, 0});
    Vec2 box{d.emitBox.x * d.sizeMultiplier.x, d.emitBox.y * d.sizeMultiplier.y};
    for (int i = 0; i < d.count; ++i) {
        Particle p;
        p.position =
            origin + Vec2{(NextRandom(seed_) - 0.5f) * box.x, (NextRandom(seed_) - 0.5f) * box.y};
        float a = (d.angle + (NextRandom(seed_) - 0.5f) * d.spread) * kDegToRad;
        float speed = Lerp(d.speedMin, d.speedMax, NextRandom(seed_));
        p.velocity = {std::cos(a) * speed, std::sin(a) * speed};
        p.lifetime = Lerp(d.lifetimeMin, d.lifetimeMax, NextRandom(seed_));
        p.color = d.colors.empty() ? Color{} : d.colors[static_cast<size_t>(i) % d.colors.size()];
        if (e.tintSet) {
            p.color.r = e.tint.r;
            p.color.g = e.tint.g;
            p.color.b = e.tint.b;
        }
        e.live.push_back(p);
    }
    if (std::find(emitting_.begin(), emitting_.end(), node) == emitting_.end())
        emitting_.push_back(node);
}

size_t Engine::LiveParticles(NodeId node) const {
    const Node* n = TryGet(node);
    return n && n->particles ? n->particles->live.size() : 0;
}

void Engine::UpdateParticles(float scaledDt, float unscaledDt) {
    for (size_t i = 0; i < emitting_.size();) {
        Node* n = TryGet(emitting_[i]);
        if (!n || !n->particles || n->particles->live.empty()) {
            emitting_[i] = emitting_.back();
            emitting_.pop_back();
            continue;
        }
        ParticleEmitter& e = *n->particles;
        float dt = e.def.unscaled ? unscaledDt : scaledDt;
        for (size_t k = 0; k < e.live.size();) {
            Particle& p = e.live[k];
            p.age += dt;
            if (p.age >= p.lifetime) {
                p = e.live.back();
                e.live.pop_back();
                continue;
            }
            p.velocity += e.def.gravity * dt;
            p.position += p.velocity * dt;
            ++k;
        }
        ++i;
    }
}

// ---- input ------------------------------------------------------------------------

void Engine::PostPointerDown(Vec2 p, int id) {
    inputQueue_.push_back({InputEvent::Type::Down, p, id, 0, true});
}
void Engine::PostPointerMove(Vec2 p, int id) {
    inputQueue_.push_back({InputEvent::Type::Move, p, id, 0, false});
}
void Engine::PostPointerUp(Vec2 p, int id) {
    inputQueue_.push_back({InputEvent::Type::Up, p, id, 0, false});
}
void Engine::PostKey(int key, bool down) {
    inputQueue_.push_back({InputEvent::Type::Key, {}, 0, key, down});
}

void Engine::PostTapOn(NodeId node) {
    if (!Get(node))
        return;
    PostTap(NodeToScreen(node).Apply({0, 0}));
}

bool Engine::GetKeyDown(int key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}
bool Engine::GetKeyUp(int key) const {
    return std::find(keysUp_.begin(), keysUp_.end(), key) != keysUp_.end();
}
bool Engine::GetKey(int key) const {
    return std::find(keysHeld_.begin(), keysHeld_.end(), key) != keysHeld_.end();
}

namespace {
bool Inside(const Affine& toScreen, Vec2 size, Vec2 p) {
    Vec2 local = toScreen.Inverse().Apply(p);
    return std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.y) <= size.y * 0.5f;
}
}  // namespace

NodeId Engine::HitTest(Vec2 p) const {
    NodeId best;
    // Walk in draw order; the last hit is the topmost.
    struct Walker {
        const Engine& e;
        Vec2 p;
        NodeId& best;
        void Visit(NodeId id, const Affine& parent) {
            const Node* n = e.NodeAt(id);
            if (!n || !n->activeSelf() || n->pendingDestroy())
                return;
            Affine m = parent * Affine::Trs(n->position, n->rotation, n->scale);
            bool inside = Inside(m, n->size, p);
            bool takes = (n->image && n->image->enabled && n->image->raycastTarget) ||
                         (n->text && n->text->enabled && n->text->raycastTarget);
            if (takes && inside)
                best = id;
            if (n->image && n->image->enabled && n->image->mask && !inside)
                return;  // clipped
            for (NodeId c : n->children())
                Visit(c, m);
        }
    } walker{*this, p, best};
    for (Space space : {Space::World, Space::Canvas}) {
        for (NodeId r : roots_) {
            const Node* n = NodeAt(r);
            if (n && n->space == space)
                walker.Visit(r, SpaceToScreenMatrix(space));
        }
    }
    return best;
}

NodeId Engine::HandlerFor(NodeId hit) const {
    NodeId handler;
    for (NodeId id = hit; !id.IsNull();) {
        const Node* n = NodeAt(id);
        if (!n)
            break;
        if (!n->interactable)
            return {};  // a non-interactable group swallows the tap
        if (handler.IsNull()) {
            for (BehaviourId b : n->behaviours_) {
                const Behaviour* beh = GetBehaviour(b);
                if (beh && beh->enabled_ && beh->onEnableCalled_ && beh->WantsPointer()) {
                    handler = id;
                    break;
                }
            }
        }
        id = n->parent_;
    }
    return handler;
}

void Engine::DispatchInput() {
    inputWork_.clear();
    inputWork_.swap(inputQueue_);
    auto deliver = [this](NodeId target, PointerEvent ev,
                          void (Behaviour::*fn)(const PointerEvent&)) {
        const Node* n = NodeAt(target);
        if (!n)
            return;
        ev.target = target;
        std::vector<BehaviourId> ids = n->behaviours_;
        for (BehaviourId id : ids) {
            Behaviour* b = GetBehaviour(id);
            if (b && b->enabled_ && b->onEnableCalled_ && b->WantsPointer())
                (b->*fn)(ev);
        }
    };
    for (const InputEvent& in : inputWork_) {
        if (in.type == InputEvent::Type::Key) {
            if (in.down) {
                keysDown_.push_back(in.key);
                if (!GetKey(in.key))
                    keysHeld_.push_back(in.key);
            } else {
                keysUp_.push_back(in.key);
                keysHeld_.erase(std::remove(keysHeld_.begin(), keysHeld_.end(), in.key),
                                keysHeld_.end());
            }
            continue;
        }
        auto state = std::find_if(pointers_.begin(), pointers_.end(),
                                  [&](const PointerState& s) { return s.id == in.pointerId; });
        PointerEvent ev;
        ev.pointerId = in.pointerId;
        ev.screen = in.position;
        if (in.type == InputEvent::Type::Down) {
            if (state != pointers_.end())
                pointers_.erase(state);
            PointerState s;
            s.id = in.pointerId;
            s.hit = HitTest(in.position);
            s.target = HandlerFor(s.hit);
            s.press = s.last = in.position;
            pointers_.push_back(s);
            ev.pressScreen = in.position;
            ev.hit = s.hit;
            deliver(s.target, ev, &Behaviour::OnPointerDown);
            continue;
        }
        if (state == pointers_.end())
            continue;  // move or release without a press
        PointerState s = *state;
        ev.delta = in.position - s.last;
        ev.pressScreen = s.press;
        ev.hit = s.hit;
        state->last = in.position;
        if (in.type == InputEvent::Type::Move) {
            if (!s.dragging && Length(in.position - s.press) >= dragThresholdPx) {
                state->dragging = true;
                deliver(s.target, ev, &Behaviour::OnBeginDrag);
            }
            auto again = std::find_if(pointers_.begin(), pointers_.end(),
                                      [&](const PointerState& x) { return x.id == in.pointerId; });
            if (again != pointers_.end() && again->dragging)
                deliver(s.target, ev, &Behaviour::OnDrag);
            continue;
        }
        // Up
        pointers_.erase(state);
        deliver(s.target, ev, &Behaviour::OnPointerUp);
        if (s.dragging) {
            deliver(s.target, ev, &Behaviour::OnEndDrag);
        } else if (!s.target.IsNull() && HandlerFor(HitTest(in.position)) == s.target) {
            deliver(s.target, ev, &Behaviour::OnPointerClick);
        }
    }
}

}  // namespace engine
