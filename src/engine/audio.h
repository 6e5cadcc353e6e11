#pragma once
// Sounds by name and a master volume. The null version plays nothing and
// keeps the recent requests (and a count per sound) so tests can read what
// was played; a long headless run keeps only a bounded history.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using SoundHandle = uint32_t;  // 0 = none

class IAudio {
  public:
    virtual ~IAudio() = default;
    virtual SoundHandle Play(std::string_view sound, bool loop = false, float volume = 1.0f) = 0;
    virtual void Stop(SoundHandle handle) = 0;
    virtual bool IsPlaying(SoundHandle handle) const = 0;
    virtual void SetMasterVolume(float volume) = 0;  // 0..1
    // A playing sound's own volume (0..1), for fades; unknown handles are ignored.
    virtual void SetVolume(SoundHandle /*handle*/, float /*volume*/) {}
    virtual float MasterVolume() const = 0;
    virtual void Update() {}  // once per frame
};

class NullAudio final : public IAudio {
  public:
    struct Played {
        std::string sound;
        bool loop = false;
        float volume = 1.0f;
        float master = 1.0f;  // the master volume when it was asked for (0: not heard)
    };

    SoundHandle Play(std::string_view sound, bool loop = false, float volume = 1.0f) override;
    void Stop(SoundHandle handle) override;
    // Without real lengths, a sound counts as playing until stopped.
    bool IsPlaying(SoundHandle handle) const override;
    void SetMasterVolume(float volume) override;
    float MasterVolume() const override { return master_; }
    void SetVolume(SoundHandle handle, float volume) override;
    // The last volume a playing sound was given (Play's, then SetVolume's); -1: not playing.
    float VolumeOf(SoundHandle handle) const;

    // At least the last kHistory requests, oldest first (at most twice as many).
    static constexpr size_t kHistory = 256;
    const std::vector<Played>& played() const { return played_; }
    // Every request for `sound` since the start or the last Clear.
    int CountPlayed(std::string_view sound) const;
    void Clear() {
        played_.clear();
        counts_.clear();
    }

  private:
    std::vector<Played> played_;
    std::map<std::string, int, std::less<>> counts_;
    // Handles counted as playing, with their loop flag. One-shot sounds that
    // nobody stops are forgotten oldest first beyond kHistory.
    std::vector<std::pair<SoundHandle, bool>> playing_;
    std::map<SoundHandle, float> volumes_;  // of the playing sounds
    SoundHandle next_ = 1;
    float master_ = 1.0f;
};

// A node's sound source: one named sound that can be (re)started and stopped.
class AudioSource {
  public:
    AudioSource() = default;
    explicit AudioSource(std::string sound, bool loop = false)
        : sound_(std::move(sound)), loop_(loop) {}
    void Play(IAudio& audio);
    void Stop(IAudio& audio);
    bool IsPlaying(const IAudio& audio) const { return handle_ != 0 && audio.IsPlaying(handle_); }
    const std::string& sound() const { return sound_; }
    float volume = 1.0f;

  private:
    std::string sound_;
    bool loop_ = false;
    SoundHandle handle_ = 0;
};

}  // namespace engine
