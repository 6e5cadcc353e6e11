#pragma once
// The SDL audio backend: a small mixer of synthesized sounds with a master
// volume. Without an audio device (none present, or SDL_AUDIODRIVER=dummy
// fails) the game runs silent; sounds still count as playing for their length.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio.h"

namespace frontend {

class SdlAudio final : public engine::IAudio {
  public:
    SdlAudio();  // opens the default device; logs and stays silent when it cannot
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    engine::SoundHandle Play(std::string_view sound, bool loop = false,
                             float volume = 1.0f) override;
    void Stop(engine::SoundHandle handle) override;
    bool IsPlaying(engine::SoundHandle handle) const override;
    void SetMasterVolume(float volume) override;
    float MasterVolume() const override { return master_; }
    void SetVolume(engine::SoundHandle handle, float volume) override;
    void Update() override;

    bool deviceOpen() const { return device_ != 0; }
    int voicesInUse() const;
    // Stops (and restarts) the device while the app is in the background, so
    // nothing plays on with the game stopped (a looped fill would gurgle on).
    void SetPaused(bool paused);

  private:
    struct Voice {
        engine::SoundHandle handle = 0;
        const std::vector<float>* samples = nullptr;
        size_t position = 0;
        bool loop = false;
        float volume = 1.0f;
    };
    static void Callback(void* self, uint8_t* stream, int len);
    void Mix(float* out, int frames);
    void Lock() const;
    void Unlock() const;

    std::unordered_map<std::string, std::vector<float>> sounds_;
    std::unordered_set<std::string> warned_;
    std::array<Voice, 16> voices_{};
    engine::SoundHandle next_ = 1;
    float master_ = 1.0f;
    uint32_t device_ = 0;
    int rate_ = 44100;
    uint64_t silentTicks_ = 0;  // without a device: the clock that ends voices
};

}  // namespace frontend
