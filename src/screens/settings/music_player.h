#pragma once
// The background music: the synthesized loop "music/loop", quiet, played
// while the profile's `music` switch is on. It fades in at the start and at
// every resume, and drops out at a pause (the device stops with the game).
#include "engine/audio.h"
#include "engine/behaviour.h"

class UserDataManager;

namespace gameplay {

class MusicPlayer : public engine::BehaviourOf<MusicPlayer> {
  public:
    static constexpr const char* kSound = "music/loop";
    static constexpr float kVolume = 0.35f;        // under the game's own sounds
    static constexpr float kFadeInSeconds = 1.5f;  // at start and resume
    static constexpr float kFadeOutSeconds = 0.4f;

    UserDataManager* profile = nullptr;  // its `music` switch; null: on

    void Start() override;
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;
    // The switch changed: fades in, or out and stops.
    void SetOn(bool on);

    bool playing() const { return handle_ != 0; }
    float volume() const { return volume_; }
    engine::SoundHandle handle() const { return handle_; }
    const char* TypeName() const override { return "MusicPlayer"; }

  private:
    bool On() const;
    void FadeTo(float target, float seconds);
    engine::SoundHandle handle_ = 0;
    float volume_ = 0;
    float target_ = 0;
    float speed_ = 0;  // volume per second towards the target
};

}  // namespace gameplay
