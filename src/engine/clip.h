#pragma once
// Named animation clips described as data (assets/config/clips.json):
// keyframed tracks on a node or a child path, and events at given times.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace engine {

enum class ClipProperty {
    Scale,
    ScaleX,
    ScaleY,
    PositionX,
    PositionY,  // local
    Rotation,
    Alpha,  // group alpha of the node
    ImageAlpha,
    Fill,
    Active,  // 0 hides, anything else shows
};

struct ClipKey {
    float time = 0.0f;
    float value = 0.0f;
};

struct ClipTrack {
    std::string path;  // child path from the playing node ("" = the node itself)
    ClipProperty property = ClipProperty::Scale;
    std::vector<ClipKey> keys;  // by time; linear between keys, held outside
};

struct ClipEvent {
    float time = 0.0f;
    std::string name;
};

struct AnimationClip {
    std::string name;
    float length = 0.0f;  // the last key or event time when not given
    bool unscaled = false;
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events;
};

class ClipLibrary {
  public:
    // {"clips": {"popupin": {"length": 0.3, "tracks": [{"property": "scale",
    //   "keys": [[0, 0.5], [0.3, 1]]}], "events": [{"time": 0.3, "name": "EndIn"}]}}}
    base::Result<void> LoadJson(std::string_view text);
    // assets/config/clips.json
    base::Result<void> LoadDefault();
    void Add(AnimationClip clip);
    const AnimationClip* Find(std::string_view name) const;
    std::optional<size_t> IndexOf(std::string_view name) const;
    const AnimationClip* At(size_t index) const {
        return index < clips_.size() ? &clips_[index] : nullptr;
    }
    size_t size() const { return clips_.size(); }

  private:
    std::vector<AnimationClip> clips_;
};

float SampleTrack(const ClipTrack& track, float time);

struct ClipCallbacks {
    std::function<void(std::string_view event)> onEvent;
    std::function<void()> onComplete;
};

}  // namespace engine
