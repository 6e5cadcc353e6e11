#include "screens/settings/music_player.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "profile/user_data_manager.h"

namespace gameplay {

bool MusicPlayer::On() const {
    return profile == nullptr || profile->DataUser().music;
}

void MusicPlayer::Start() {
    if (On())
        FadeTo(kVolume, kFadeInSeconds);
}

void MusicPlayer::FadeTo(float target, float seconds) {
    engine::IAudio& audio = engine().audio();
    if (target > 0 && handle_ == 0) {
        volume_ = 0;
        handle_ = audio.Play(kSound, true, 0.0f);
    }
    target_ = target;
    speed_ = seconds > 0 ? std::fabs(target_ - volume_) / seconds : 1e6f;
}

void MusicPlayer::Update(float) {
    if (handle_ == 0 || volume_ == target_)
        return;  // nothing moves: an idle frame does nothing
    // Real time, so triple speed does not hurry the fade.
    const float step = speed_ * engine().clock().unscaledDeltaTime;
    volume_ =
        volume_ < target_ ? std::min(target_, volume_ + step) : std::max(target_, volume_ - step);
    engine::IAudio& audio = engine().audio();
    audio.SetVolume(handle_, volume_);
    if (volume_ <= 0 && target_ <= 0) {
        audio.Stop(handle_);
        handle_ = 0;
    }
}

void MusicPlayer::OnApplicationPause(bool paused) {
    if (!On())
        return;
    if (paused) {
        // The device stops with the game: the music is cut to silence so the
        // resume starts from quiet.
        volume_ = 0;
        target_ = 0;
        if (handle_ != 0)
            engine().audio().SetVolume(handle_, 0);
    } else {
        if (handle_ == 0)
            handle_ = engine().audio().Play(kSound, true, 0.0f);
        FadeTo(kVolume, kFadeInSeconds);
    }
}

void MusicPlayer::SetOn(bool on) {
    FadeTo(on ? kVolume : 0.0f, on ? kFadeInSeconds : kFadeOutSeconds);
}

void MusicPlayer::OnDestroy() {
    if (handle_ != 0)
        engine().audio().Stop(handle_);
    handle_ = 0;
}

}  // namespace gameplay
