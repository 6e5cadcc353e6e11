// The engine's lifetime and the frame step: the clock, then input, behaviours,
// tasks, tweens, clips, particles, deferred destroys and scene loads, the
// layout pass, then drawing.
#include "engine/engine.h"

#include <atomic>
#include <cmath>

#include "base/log.h"
#include "base/resources.h"
#include "engine/detail/engine_parts.h"
#include "engine/detail/generation.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
std::atomic<uint32_t> g_serial{0};
}  // namespace

uint32_t detail::NextGeneration() {
    static std::atomic<uint32_t> next{0};
    uint32_t g = ++next;
    if (g == 0)
        g = ++next;  // 0 means "no object"
    return g;
}

Engine::Engine(EngineDef def)
    : serial_(++g_serial),
      life_(std::make_shared<Engine*>(this)),
      tasks_(*this),
      tweens_(*this),
      audio_(def.audio ? std::move(def.audio) : std::make_unique<NullAudio>()),
      renderer_(def.renderer ? std::move(def.renderer) : std::make_unique<NullRenderer>()) {
    g_current = this;
    camera_.SetScreenSize(def.screenWidth, def.screenHeight);
    if (def.loadAssets) {
        if (auto r = clips_.LoadDefault(); !r.ok()) {
            base::log::Warning("animation clips not loaded: {}", r.error());
        }
        if (auto text = base::resources::LoadText("config/sprites"); text.ok()) {
            if (auto r = sprites_.LoadJson(*text); !r.ok())
                base::log::Warning("{}", r.error());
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
    // Callbacks bound to this engine's nodes that outlive it do nothing.
    *life_ = nullptr;
    g_current = previous == this ? nullptr : previous;
}

Engine* Engine::Current() {
    return g_current;
}

// ---- frame loop -------------------------------------------------------------

void Engine::Step(float dt) {
    if (dt < 0.0f || !std::isfinite(dt)) {
        base::log::Error("Engine::Step({}): frame time must be a finite value >= 0; frame skipped",
                         dt);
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
    // Sizes written directly during the frame: children follow before drawing.
    LayoutPass();
    renderer_->Render(*this);
}

void Engine::Run(float seconds, float dt) {
    if (dt <= 0.0f) {
        base::log::Error("Engine::Run: frame time must be > 0");
        return;
    }
    long frames = std::lround(seconds / dt);
    for (long i = 0; i < frames; ++i)
        Step(dt);
}

void Engine::SetTimeScale(float scale) {
    if (scale < 0.0f || !std::isfinite(scale)) {
        base::log::Error("SetTimeScale({}): the time scale must be >= 0; kept {}", scale,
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

}  // namespace engine
