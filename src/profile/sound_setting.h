#pragma once
// The stored sound and vibration switches ("opensound", "openvibrate": 0 on,
// 1 off). The sound switch is applied to the master volume at every start,
// so a switch that shows off after a restart is also silent.
namespace engine {
class IAudio;
}

namespace meta {

bool SoundOn();
bool VibrationOn();
// Master volume 1 when the stored sound switch is on, else 0.
void ApplyStoredSound(engine::IAudio& audio);

}  // namespace meta
