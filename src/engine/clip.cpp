#include "engine/clip.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/resources.h"

namespace engine {
namespace {

std::optional<ClipProperty> ParseProperty(std::string_view s) {
    struct Entry {
        std::string_view name;
        ClipProperty property;
    };
    static constexpr Entry kTable[] = {
        {"scale", ClipProperty::Scale},         {"scaleX", ClipProperty::ScaleX},
        {"scaleY", ClipProperty::ScaleY},       {"positionX", ClipProperty::PositionX},
        {"positionY", ClipProperty::PositionY}, {"rotation", ClipProperty::Rotation},
        {"alpha", ClipProperty::Alpha},         {"imageAlpha", ClipProperty::ImageAlpha},
        {"fill", ClipProperty::Fill},           {"active", ClipProperty::Active},
    };
    for (const Entry& e : kTable) {
        if (e.name == s)
            return e.property;
    }
    return std::nullopt;
}

}  // namespace

float SampleTrack(const ClipTrack& track, float time) {
    const auto& k = track.keys;
    if (k.empty())
        return 0.0f;
    if (time <= k.front().time)
        return k.front().value;
    if (time >= k.back().time)
        return k.back().value;
    for (size_t i = 1; i < k.size(); ++i) {
        if (time <= k[i].time) {
            float span = k[i].time - k[i - 1].time;
            float t = span > 0 ? (time - k[i - 1].time) / span : 1.0f;
            return k[i - 1].value + (k[i].value - k[i - 1].value) * t;
        }
    }
    return k.back().value;
}

base::Result<void> ClipLibrary::LoadJson(std::string_view text) {
    base::Json root;
    try {
        root = base::Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return base::MakeError(std::string("clips: ") + e.what());
    }
    const base::Json& clips = root.contains("clips") ? root["clips"] : root;
    if (!clips.is_object())
        return base::MakeError("clips: expected an object of clips by name");
    std::vector<AnimationClip> loaded;
    // Authored numbers within bounds a clip can play (a double past float's
    // range is undefined when cast); the error names the clip and the key.
    std::string bad;
    const auto number = [&bad](const base::Json& v, const std::string& where, float lo, float hi) {
        const double d = v.get<double>();  // throws for a non-number, reported below
        if (!(d >= lo && d <= hi)) {
            if (bad.empty())
                bad = fmt::format("clips: {} is {}, outside {:g} to {:g}", where, v.dump(), lo, hi);
            return lo;
        }
        return static_cast<float>(d);
    };
    constexpr float kMaxSeconds = 600, kMaxValue = 1e6f;
    try {
        for (auto it = clips.begin(); it != clips.end(); ++it) {
            AnimationClip c;
            c.name = it.key();
            const std::string at = "clip '" + c.name + "' ";
            const base::Json& j = it.value();
            float last = 0.0f;
            for (const base::Json& tj : j.value("tracks", base::Json::array())) {
                ClipTrack t;
                t.path = tj.value("path", std::string());
                auto prop = ParseProperty(tj.value("property", std::string()));
                if (!prop) {
                    return base::MakeError(
                        "clips: clip '" + c.name + "' has a track with unknown property '" +
                        tj.value("property", std::string()) +
                        "' (use scale, scaleX, scaleY, positionX, positionY, rotation, "
                        "alpha, imageAlpha, fill or active)");
                }
                t.property = *prop;
                for (const base::Json& kj : tj.at("keys")) {
                    t.keys.push_back({number(kj.at(0), at + "key time", 0, kMaxSeconds),
                                      number(kj.at(1), at + "key value", -kMaxValue, kMaxValue)});
                }
                std::sort(t.keys.begin(), t.keys.end(),
                          [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; });
                if (!t.keys.empty())
                    last = std::max(last, t.keys.back().time);
                c.tracks.push_back(std::move(t));
            }
            for (const base::Json& ej : j.value("events", base::Json::array())) {
                ClipEvent e{number(ej.at("time"), at + "event time", 0, kMaxSeconds),
                            ej.at("name").get<std::string>()};
                last = std::max(last, e.time);
                c.events.push_back(std::move(e));
            }
            std::stable_sort(
                c.events.begin(), c.events.end(),
                [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
            c.length =
                j.contains("length") ? number(j["length"], at + "length", 0, kMaxSeconds) : last;
            c.unscaled = j.value("unscaled", false);
            loaded.push_back(std::move(c));
        }
    } catch (const nlohmann::json::exception& e) {
        return base::MakeError(std::string("clips: ") + e.what());
    }
    if (!bad.empty())
        return base::MakeError(bad);
    for (auto& c : loaded)
        Add(std::move(c));
    return {};
}

base::Result<void> ClipLibrary::LoadDefault() {
    auto text = base::resources::LoadText("config/clips");
    if (!text.ok())
        return base::MakeError(text.error());
    return LoadJson(*text);
}

void ClipLibrary::Add(AnimationClip clip) {
    for (auto& c : clips_) {
        if (c.name == clip.name) {
            c = std::move(clip);
            return;
        }
    }
    clips_.push_back(std::move(clip));
}

std::optional<size_t> ClipLibrary::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].name == name)
            return i;
    }
    return std::nullopt;
}

const AnimationClip* ClipLibrary::Find(std::string_view name) const {
    auto i = IndexOf(name);
    return i ? &clips_[*i] : nullptr;
}

}  // namespace engine
