#include "engine/tween.h"

#include <algorithm>

#include "base/log.h"
#include "engine/detail/generation.h"
#include "engine/detail/slot_index.h"
#include "engine/engine.h"

namespace engine {
namespace {
constexpr float kEndEpsilon = 1e-5f;  // frame times summed in float fall just short of an end
}

// ---- TweenRef ----------------------------------------------------------------

TweenRef& TweenRef::SetEase(Ease ease) {
    if (tweens_)
        if (auto* t = tweens_->Find(id_))
            t->ease = ease;
    return *this;
}
TweenRef& TweenRef::SetDelay(float seconds) {
    if (tweens_)
        if (auto* t = tweens_->Find(id_))
            t->delay = std::max(0.0f, seconds);
    return *this;
}
TweenRef& TweenRef::SetUnscaled(bool unscaled) {
    if (tweens_)
        if (auto* t = tweens_->Find(id_))
            t->unscaled = unscaled;
    return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> action) {
    if (tweens_)
        if (auto* t = tweens_->Find(id_))
            t->onComplete = std::move(action);
    return *this;
}
TweenRef& TweenRef::SetOwner(NodeId owner) {
    if (tweens_)
        if (auto* t = tweens_->Find(id_))
            t->owner = owner;
    return *this;
}
bool TweenRef::IsActive() const {
    return tweens_ && tweens_->Find(id_) != nullptr;
}
void TweenRef::Kill(bool complete) {
    if (tweens_)
        tweens_->Kill(id_, complete);
}

// ---- SequenceRef ---------------------------------------------------------------

SequenceRef& SequenceRef::Insert(float at, TweenRef tween) {
    if (!tweens_)
        return *this;
    auto* seq = tweens_->Find(id_);
    auto* child = tweens_->Find(tween.id());
    if (!seq || !child)
        return *this;
    if (child->inSequence || child->started || child == seq) {
        base::log::Warning("a tween can join one sequence only, before it has started; ignored");
        return *this;
    }
    child->inSequence = true;
    seq->children.push_back({tween.id(), std::max(0.0f, at), {}, false});
    return *this;
}

SequenceRef& SequenceRef::Append(TweenRef tween) {
    float at = Duration();
    if (auto* seq = tweens_ ? tweens_->Find(id_) : nullptr)
        seq->lastAppendAt = at;
    return Insert(at, tween);
}

SequenceRef& SequenceRef::Join(TweenRef tween) {
    auto* seq = tweens_ ? tweens_->Find(id_) : nullptr;
    return seq ? Insert(seq->lastAppendAt, tween) : *this;
}

SequenceRef& SequenceRef::AppendInterval(float seconds) {
    auto* seq = tweens_ ? tweens_->Find(id_) : nullptr;
    if (seq)
        seq->minLength = Duration() + std::max(0.0f, seconds);
    return *this;
}

SequenceRef& SequenceRef::AppendCallback(std::function<void()> action) {
    return InsertCallback(Duration(), std::move(action));
}

SequenceRef& SequenceRef::InsertCallback(float at, std::function<void()> action) {
    auto* seq = tweens_ ? tweens_->Find(id_) : nullptr;
    if (seq)
        seq->children.push_back({TweenId{}, std::max(0.0f, at), std::move(action), false});
    return *this;
}

float SequenceRef::Duration() const {
    const auto* seq = tweens_ ? tweens_->Find(id_) : nullptr;
    return seq ? tweens_->Length(*seq) - seq->delay : 0.0f;
}

// ---- Tweens ----------------------------------------------------------------------

Tweens::Tween* Tweens::Find(TweenId id) {
    if (id.IsNull() || id.index >= tweens_.size())
        return nullptr;
    Tween& t = tweens_[id.index];
    return (t.alive && t.generation == id.generation) ? &t : nullptr;
}
const Tweens::Tween* Tweens::Find(TweenId id) const {
    return const_cast<Tweens*>(this)->Find(id);
}

float Tweens::Length(const Tween& t) const {
    if (t.property != TweenProperty::Sequence)
        return t.delay + t.duration;
    float len = t.minLength;
    for (const Child& c : t.children) {
        float end = c.at;
        if (const Tween* ch = Find(c.tween))
            end += Length(*ch);
        len = std::max(len, end);
    }
    return t.delay + len;
}

TweenRef Tweens::Make(TweenProperty property, NodeId node, std::array<float, 4> to,
                      float duration) {
    if (property != TweenProperty::Value && property != TweenProperty::Sequence &&
        engine_.Get(node) == nullptr) {
        return {};
    }
    if (!(duration >= 0.0f)) {
        base::log::Warning("a tween duration must be >= 0 (got {}); using 0", duration);
        duration = 0.0f;
    }
    const uint32_t index =
        detail::TakeSlotIndex(free_, tweens_.size(), [this] { tweens_.emplace_back(); });
    Tween& t = tweens_[index];
    t = Tween{};
    t.generation = detail::NextGeneration();
    t.alive = true;
    t.property = property;
    t.target = node;
    t.owner = node;
    t.to = to;
    t.duration = duration;
    t.createdFrame = engine_.clock().frameCount;
    return TweenRef(this, TweenId{index, t.generation});
}

TweenRef Tweens::MoveLocal(NodeId n, Vec2 to, float d) {
    return Make(TweenProperty::LocalPosition, n, {to.x, to.y}, d);
}
TweenRef Tweens::MoveLocalX(NodeId n, float to, float d) {
    return Make(TweenProperty::LocalX, n, {to}, d);
}
TweenRef Tweens::MoveLocalY(NodeId n, float to, float d) {
    return Make(TweenProperty::LocalY, n, {to}, d);
}
TweenRef Tweens::MoveWorld(NodeId n, Vec2 to, float d) {
    return Make(TweenProperty::WorldPosition, n, {to.x, to.y}, d);
}
TweenRef Tweens::MoveAnchored(NodeId n, Vec2 to, float d) {
    return Make(TweenProperty::AnchoredPosition, n, {to.x, to.y}, d);
}
TweenRef Tweens::MoveAnchoredX(NodeId n, float to, float d) {
    return Make(TweenProperty::AnchoredX, n, {to}, d);
}
TweenRef Tweens::MoveAnchoredY(NodeId n, float to, float d) {
    return Make(TweenProperty::AnchoredY, n, {to}, d);
}
TweenRef Tweens::Rotate(NodeId n, float deg, float d) {
    return Make(TweenProperty::Rotation, n, {deg}, d);
}
TweenRef Tweens::Scale(NodeId n, Vec2 to, float d) {
    return Make(TweenProperty::Scale, n, {to.x, to.y}, d);
}
TweenRef Tweens::ScaleX(NodeId n, float to, float d) {
    return Make(TweenProperty::ScaleX, n, {to}, d);
}
TweenRef Tweens::ScaleY(NodeId n, float to, float d) {
    return Make(TweenProperty::ScaleY, n, {to}, d);
}
TweenRef Tweens::Fade(NodeId n, float a, float d) {
    const Node* node = engine_.Get(n);
    if (!node)
        return {};
    TweenProperty p = node->image  ? TweenProperty::ImageAlpha
                      : node->text ? TweenProperty::TextAlpha
                                   : TweenProperty::GroupAlpha;
    return Make(p, n, {a}, d);
}
TweenRef Tweens::FadeImage(NodeId n, float a, float d) {
    return Make(TweenProperty::ImageAlpha, n, {a}, d);
}
TweenRef Tweens::FadeText(NodeId n, float a, float d) {
    return Make(TweenProperty::TextAlpha, n, {a}, d);
}
TweenRef Tweens::FadeGroup(NodeId n, float a, float d) {
    return Make(TweenProperty::GroupAlpha, n, {a}, d);
}
TweenRef Tweens::ColorTo(NodeId n, Color c, float d) {
    return Make(TweenProperty::ImageColor, n, {c.r, c.g, c.b, c.a}, d);
}
TweenRef Tweens::Fill(NodeId n, float amount, float d) {
    return Make(TweenProperty::Fill, n, {amount}, d);
}
TweenRef Tweens::SizeTo(NodeId n, Vec2 to, float d) {
    return Make(TweenProperty::Size, n, {to.x, to.y}, d);
}

TweenRef Tweens::Value(NodeId owner, float from, float to, float d,
                       std::function<void(float)> setter) {
    if (!setter) {
        base::log::Warning("a value tween needs a setter; ignored");
        return {};
    }
    if (!owner.IsNull() && !engine_.Get(owner))
        return {};
    TweenRef ref = Make(TweenProperty::Value, owner, {to}, d);
    if (Tween* t = Find(ref.id())) {
        t->from = {from};
        t->setter = std::move(setter);
    }
    return ref;
}

SequenceRef Tweens::Sequence(NodeId owner) {
    if (!owner.IsNull() && !engine_.Get(owner))
        return {};
    TweenRef ref = Make(TweenProperty::Sequence, owner, {}, 0.0f);
    return SequenceRef(this, ref.id());
}

std::array<float, 4> Tweens::Read(const Tween& t) const {
    const Node* n = engine_.TryGet(t.target);
    if (t.property == TweenProperty::Value)
        return t.from;
    if (!n)
        return t.to;
    switch (t.property) {
        case TweenProperty::LocalPosition:
            return {n->position.x, n->position.y};
        case TweenProperty::LocalX:
            return {n->position.x};
        case TweenProperty::LocalY:
            return {n->position.y};
        case TweenProperty::WorldPosition: {
            Vec2 w = engine_.WorldPosition(t.target);
            return {w.x, w.y};
        }
        case TweenProperty::AnchoredPosition: {
            Vec2 a = engine_.AnchoredPosition(t.target);
            return {a.x, a.y};
        }
        case TweenProperty::AnchoredX:
            return {engine_.AnchoredPosition(t.target).x};
        case TweenProperty::AnchoredY:
            return {engine_.AnchoredPosition(t.target).y};
        case TweenProperty::Rotation:
            return {n->rotation};
        case TweenProperty::Scale:
            return {n->scale.x, n->scale.y};
        case TweenProperty::ScaleX:
            return {n->scale.x};
        case TweenProperty::ScaleY:
            return {n->scale.y};
        case TweenProperty::ImageAlpha:
            return {n->image ? n->image->color.a : 1.0f};
        case TweenProperty::TextAlpha:
            return {n->text ? n->text->color.a : 1.0f};
        case TweenProperty::GroupAlpha:
            return {n->alpha};
        case TweenProperty::ImageColor: {
            Color c = n->image ? n->image->color : Color{};
            return {c.r, c.g, c.b, c.a};
        }
        case TweenProperty::Fill:
            return {n->image ? n->image->fillAmount : 1.0f};
        case TweenProperty::Size:
            return {n->size.x, n->size.y};
        case TweenProperty::Value:
        case TweenProperty::Sequence:
            break;
    }
    return t.to;
}

void Tweens::Apply(const Tween& t, float e) {
    auto v = [&](int i) { return Lerp(t.from[i], t.to[i], e); };
    if (t.property == TweenProperty::Value) {
        t.setter(v(0));
        return;
    }
    Node* n = engine_.TryGet(t.target);
    if (!n)
        return;
    switch (t.property) {
        case TweenProperty::LocalPosition:
            n->position = {v(0), v(1)};
            break;
        case TweenProperty::LocalX:
            n->position.x = v(0);
            break;
        case TweenProperty::LocalY:
            n->position.y = v(0);
            break;
        case TweenProperty::WorldPosition:
            engine_.SetWorldPosition(t.target, {v(0), v(1)});
            break;
        case TweenProperty::AnchoredPosition:
            engine_.SetAnchoredPosition(t.target, {v(0), v(1)});
            break;
        case TweenProperty::AnchoredX:
            engine_.SetAnchoredPosition(t.target, {v(0), engine_.AnchoredPosition(t.target).y});
            break;
        case TweenProperty::AnchoredY:
            engine_.SetAnchoredPosition(t.target, {engine_.AnchoredPosition(t.target).x, v(0)});
            break;
        case TweenProperty::Rotation:
            n->rotation = v(0);
            break;
        case TweenProperty::Scale:
            n->scale = {v(0), v(1)};
            break;
        case TweenProperty::ScaleX:
            n->scale.x = v(0);
            break;
        case TweenProperty::ScaleY:
            n->scale.y = v(0);
            break;
        case TweenProperty::ImageAlpha:
            if (n->image)
                n->image->color.a = v(0);
            break;
        case TweenProperty::TextAlpha:
            if (n->text)
                n->text->color.a = v(0);
            break;
        case TweenProperty::GroupAlpha:
            n->alpha = v(0);
            break;
        case TweenProperty::ImageColor:
            if (n->image)
                n->image->color = {v(0), v(1), v(2), v(3)};
            break;
        case TweenProperty::Fill:
            if (n->image)
                n->image->fillAmount = v(0);
            break;
        case TweenProperty::Size:
            engine_.SetSize(t.target, {v(0), v(1)});
            break;
        case TweenProperty::Value:
        case TweenProperty::Sequence:
            break;
    }
}

Tweens::Step Tweens::Advance(uint32_t index, float elapsed) {
    Tween& t = tweens_[index];
    const uint32_t generation = t.generation;
    auto alive = [&] { return tweens_[index].alive && tweens_[index].generation == generation; };
    t.elapsed = elapsed;
    float local = elapsed - t.delay;
    if (local < 0.0f)
        return Step::Running;
    if (t.property != TweenProperty::Sequence) {
        if (!t.started) {
            t.started = true;
            t.from = Read(t);
        }
        float p =
            (t.duration <= 0.0f || local >= t.duration - kEndEpsilon) ? 1.0f : local / t.duration;
        Apply(t, p >= 1.0f ? 1.0f : Evaluate(t.ease, p));
        if (!alive())
            return Step::Killed;
        return p >= 1.0f ? Step::Finished : Step::Running;
    }
    t.started = true;
    bool allDone = true;
    // Children by index: callbacks may add tweens (the deque keeps references) or kill this one.
    for (size_t i = 0; i < tweens_[index].children.size(); ++i) {
        Child& c = tweens_[index].children[i];
        if (c.done)
            continue;
        if (local + kEndEpsilon < c.at) {
            allDone = false;
            continue;
        }
        if (c.tween.IsNull()) {
            c.done = true;
            auto action = c.callback;  // the callback may kill the sequence
            if (action)
                action();
            if (!alive())
                return Step::Killed;
            continue;
        }
        const TweenId childId = c.tween;
        if (!Find(childId)) {
            c.done = true;
            continue;
        }
        Step s = Advance(childId.index, local - c.at);
        if (!alive())
            return Step::Killed;
        if (s == Step::Running) {
            allDone = false;
            continue;
        }
        tweens_[index].children[i].done = true;
        if (Tween* ch = Find(childId)) {
            auto done = std::move(ch->onComplete);
            Free(childId.index);
            if (done)
                done();
            if (!alive())
                return Step::Killed;
        }
    }
    if (allDone && local + kEndEpsilon >= Length(tweens_[index]) - tweens_[index].delay) {
        return Step::Finished;
    }
    return Step::Running;
}

void Tweens::Free(uint32_t index) {
    Tween& t = tweens_[index];
    if (!t.alive)
        return;
    std::vector<Child> children = std::move(t.children);
    t = Tween{};
    free_.push_back(index);
    for (const Child& c : children) {
        if (Find(c.tween))
            Free(c.tween.index);
    }
}

void Tweens::Complete(uint32_t index) {
    const uint32_t generation = tweens_[index].generation;
    Step s = Advance(index, Length(tweens_[index]) + 1.0f);
    if (s == Step::Killed || !tweens_[index].alive || tweens_[index].generation != generation)
        return;
    auto done = std::move(tweens_[index].onComplete);
    Free(index);
    if (done)
        done();
}

void Tweens::Update(float scaledDt, float unscaledDt) {
    const uint64_t frame = engine_.clock().frameCount;
    const size_t count = tweens_.size();
    for (uint32_t i = 0; i < count; ++i) {
        Tween& t = tweens_[i];
        if (!t.alive || t.inSequence || t.createdFrame >= frame)
            continue;
        const uint32_t generation = t.generation;
        Step s = Advance(i, t.elapsed + (t.unscaled ? unscaledDt : scaledDt));
        if (s != Step::Finished || !tweens_[i].alive || tweens_[i].generation != generation)
            continue;
        auto done = std::move(tweens_[i].onComplete);
        Free(i);
        if (done)
            done();
    }
}

int Tweens::Kill(NodeId node, bool complete) {
    if (node.IsNull())
        return 0;
    std::vector<TweenId> victims;
    for (uint32_t i = 0; i < tweens_.size(); ++i) {
        const Tween& t = tweens_[i];
        if (t.alive && !t.inSequence && (t.owner == node || t.target == node)) {
            victims.push_back({i, t.generation});
        }
    }
    for (TweenId id : victims)
        Kill(id, complete);
    return static_cast<int>(victims.size());
}

void Tweens::Kill(TweenId id, bool complete) {
    Tween* t = Find(id);
    if (!t)
        return;
    if (t->inSequence) {
        base::log::Warning("a tween inside a sequence stops with its sequence; kill the sequence");
        return;
    }
    if (complete) {
        Complete(id.index);
    } else {
        Free(id.index);
    }
}

bool Tweens::IsTweening(NodeId node) const {
    for (const Tween& t : tweens_) {
        if (t.alive && (t.owner == node || t.target == node))
            return true;
    }
    return false;
}

size_t Tweens::ActiveCount() const {
    return tweens_.size() - free_.size();
}

TweenInfo Tweens::Info(TweenId id) const {
    TweenInfo info;
    const Tween* t = Find(id);
    if (!t)
        return info;
    info.property = t->property;
    info.target = t->target;
    info.to = t->to;
    info.duration = t->property == TweenProperty::Sequence ? Length(*t) - t->delay : t->duration;
    info.delay = t->delay;
    info.ease = t->ease;
    info.unscaled = t->unscaled;
    return info;
}

std::vector<TweenInfo> Tweens::Running(NodeId node) const {
    std::vector<TweenInfo> out;
    for (uint32_t i = 0; i < tweens_.size(); ++i) {
        const Tween& t = tweens_[i];
        if (t.alive && (t.target == node || t.owner == node))
            out.push_back(Info({i, t.generation}));
    }
    return out;
}

void Tweens::OnNodeDestroyed(NodeId node) {
    for (uint32_t i = 0; i < tweens_.size(); ++i) {
        const Tween& t = tweens_[i];
        if (t.alive && !t.inSequence && (t.owner == node || t.target == node))
            Free(i);
    }
}

}  // namespace engine
