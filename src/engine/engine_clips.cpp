// Named animation clips played on nodes: keyframed values, events in time
// order, completion.
#include "engine/engine.h"

#include <algorithm>

#include "base/log.h"
#include "engine/detail/engine_parts.h"

namespace engine {

// ---- clips --------------------------------------------------------------------

bool Engine::PlayClip(NodeId node, std::string_view clipName, ClipCallbacks callbacks) {
    if (!Get(node))
        return false;
    const AnimationClip* clip = clips_.Find(clipName);
    if (clip == nullptr) {
        base::log::Error(
            "PlayClip: no animation clip named '{}'; add it to assets/config/clips.json", clipName);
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

}  // namespace engine
