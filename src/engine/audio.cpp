#include "engine/audio.h"

#include <algorithm>

#include "base/log.h"

namespace engine {

SoundHandle NullAudio::Play(std::string_view sound, bool loop, float volume) {
    if (played_.size() >= 2 * kHistory)
        played_.erase(played_.begin(), played_.end() - static_cast<std::ptrdiff_t>(kHistory - 1));
    played_.push_back({std::string(sound), loop, volume, master_});
    auto it = counts_.find(sound);
    if (it == counts_.end())
        it = counts_.emplace(std::string(sound), 0).first;
    ++it->second;
    if (playing_.size() >= kHistory) {
        auto oneShot =
            std::find_if(playing_.begin(), playing_.end(), [](const auto& p) { return !p.second; });
        if (oneShot != playing_.end()) {
            volumes_.erase(oneShot->first);
            playing_.erase(oneShot);
        }
    }
    SoundHandle h = next_++;
    playing_.push_back({h, loop});
    volumes_[h] = volume;
    return h;
}

void NullAudio::Stop(SoundHandle handle) {
    std::erase_if(playing_, [&](const auto& p) { return p.first == handle; });
    volumes_.erase(handle);
}

void NullAudio::SetVolume(SoundHandle handle, float volume) {
    if (auto it = volumes_.find(handle); it != volumes_.end())
        it->second = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
}

float NullAudio::VolumeOf(SoundHandle handle) const {
    auto it = volumes_.find(handle);
    return it == volumes_.end() ? -1.0f : it->second;
}

bool NullAudio::IsPlaying(SoundHandle handle) const {
    return std::any_of(playing_.begin(), playing_.end(),
                       [&](const auto& p) { return p.first == handle; });
}

void NullAudio::SetMasterVolume(float volume) {
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        base::log::Warning("SetMasterVolume({}): volume is 0..1; clamped", volume);
        volume = volume > 1.0f ? 1.0f : 0.0f;
    }
    master_ = volume;
}

int NullAudio::CountPlayed(std::string_view sound) const {
    auto it = counts_.find(sound);
    return it == counts_.end() ? 0 : it->second;
}

void AudioSource::Play(IAudio& audio) {
    if (sound_.empty())
        return;
    if (handle_ != 0)
        audio.Stop(handle_);
    handle_ = audio.Play(sound_, loop_, volume);
}

void AudioSource::Stop(IAudio& audio) {
    if (handle_ != 0)
        audio.Stop(handle_);
    handle_ = 0;
}

}  // namespace engine
