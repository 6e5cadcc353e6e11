#include "engine/audio.h"

#include <algorithm>

#include "base/log.h"

namespace engine {

SoundHandle NullAudio::Play(std::string_view sound, bool loop, float volume) {
    played_.push_back({std::string(sound), loop, volume});
    SoundHandle h = next_++;
    playing_.push_back(h);
    return h;
}

void NullAudio::Stop(SoundHandle handle) {
    playing_.erase(std::remove(playing_.begin(), playing_.end(), handle), playing_.end());
}

bool NullAudio::IsPlaying(SoundHandle handle) const {
    return std::find(playing_.begin(), playing_.end(), handle) != playing_.end();
}

void NullAudio::SetMasterVolume(float volume) {
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        base::log::Warning("SetMasterVolume({}): volume is 0..1; clamped", volume);
        volume = volume > 1.0f ? 1.0f : 0.0f;
    }
    master_ = volume;
}

int NullAudio::CountPlayed(std::string_view sound) const {
    return static_cast<int>(std::count_if(played_.begin(), played_.end(),
                                          [&](const Played& p) { return p.sound == sound; }));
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
