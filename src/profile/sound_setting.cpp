#include "profile/sound_setting.h"

#include "engine/audio.h"
#include "profile/settings_keys.h"

namespace meta {

bool SoundOn() {
    return settings::Get(settings::kOpenSound) != 1;
}

bool VibrationOn() {
    return settings::Get(settings::kOpenVibrate) != 1;
}

void ApplyStoredSound(engine::IAudio& audio) {
    audio.SetMasterVolume(SoundOn() ? 1.0f : 0.0f);
}

}  // namespace meta
