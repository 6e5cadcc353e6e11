/*
 * Sounds are synthesized once at the device's rate, and playing one points a voice from a fixed
 * pool at its samples. SDL's audio thread then calls back into the mixer, which adds up the voices
 * and moves their positions. Voices and master volume are shared with that thread, so the game's
 * side changes them under the device lock while a device is open. With no device there is no
 * callback, and the per-frame update moves the voices instead.
 */
#include "frontend/sdl_audio.h"

#include <SDL.h>

#include <algorithm>

#include "base/log.h"
#include "frontend/sound_synth.h"

namespace frontend {

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        base::log::Warning("no sound: cannot start SDL audio ({})", SDL_GetError());
    } else {
        SDL_AudioSpec want{}, have{};
        want.freq = kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = &SdlAudio::Callback;
        want.userdata = this;
        // Only the frequency may differ from what was asked; SDL converts format and channels
        // itself, so the mixer can count on mono floats.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0)
            base::log::Warning("no sound: cannot open an audio device ({})", SDL_GetError());
        else
            rate_ = have.freq;
    }
    // Runs before the device is unpaused, so no callback sees a half-filled map. It runs without a
    // device too, at the default rate, because the sample counts decide how long a silent sound
    // lasts.
    for (SynthSound& s : SynthesizeSounds(rate_))
        sounds_[s.name] = std::move(s.samples);
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, 0);
}

// A paused device gets no callbacks, so voices hold their positions and still count as playing.
// Update does not move them either, as the device stays open.
void SdlAudio::SetPaused(bool paused) {
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

SdlAudio::~SdlAudio() {
    // Closing ends the callbacks before the voices and samples they read are destroyed.
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Lock() const {
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
}
void SdlAudio::Unlock() const {
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

engine::SoundHandle SdlAudio::Play(std::string_view sound, bool loop, float volume) {
    auto it = sounds_.find(std::string(sound));
    if (it == sounds_.end()) {
        // The insert succeeds only the first time a name is seen, so a sound asked for every frame
        // is logged once.
        if (warned_.insert(std::string(sound)).second)
            base::log::Warning("sound \"{}\" is not known; nothing is played", sound);
        return 0;
    }
    Lock();
    // A free voice, else the one nearest its end gives way.
    Voice* slot = nullptr;
    for (Voice& v : voices_) {
        if (v.handle == 0) {
            slot = &v;
            break;
        }
    }
    if (!slot) {
        slot = &voices_[0];
        for (Voice& v : voices_) {
            if (!v.loop && v.samples->size() - v.position < slot->samples->size() - slot->position)
                slot = &v;
        }
    }
    // Taking over a voice in use replaces its handle, so the old handle matches nothing: stopping
    // it or setting its volume has no effect. The sample pointer stays good because `sounds_` is
    // not changed after the constructor.
    const engine::SoundHandle h = next_++;
    *slot = Voice{h, &it->second, 0, loop, std::clamp(volume, 0.0f, 1.0f)};
    Unlock();
    return h;
}

void SdlAudio::Stop(engine::SoundHandle handle) {
    if (handle == 0)
        return;
    Lock();
    for (Voice& v : voices_) {
        if (v.handle == handle)
            v = Voice{};
    }
    Unlock();
}

bool SdlAudio::IsPlaying(engine::SoundHandle handle) const {
    // Free voices carry handle 0, so without this test 0 would seem to be playing whenever a voice
    // is free.
    if (handle == 0)
        return false;
    Lock();
    bool playing = false;
    for (const Voice& v : voices_)
        playing = playing || v.handle == handle;
    Unlock();
    return playing;
}

int SdlAudio::voicesInUse() const {
    Lock();
    int n = 0;
    for (const Voice& v : voices_)
        n += v.handle != 0;
    Unlock();
    return n;
}

void SdlAudio::SetVolume(engine::SoundHandle handle, float volume) {
    if (handle == 0)
        return;
    Lock();
    for (Voice& v : voices_) {
        if (v.handle == handle)
            v.volume = std::clamp(volume, 0.0f, 1.0f);
    }
    Unlock();
}

void SdlAudio::SetMasterVolume(float volume) {
    Lock();
    master_ = std::clamp(volume, 0.0f, 1.0f);
    Unlock();
}

void SdlAudio::Update() {
    if (device_ != 0)
        return;
    // Silent: advance the voices by a frame's worth of samples.
    const int frames = rate_ / 60;
    for (Voice& v : voices_) {
        if (v.handle == 0)
            continue;
        // At a rate of 44100 this is 735 samples a call, which matches real time at 60 calls a
        // second. A loop of 1000 samples at 900 goes to 1635 and wraps to 635.
        v.position += frames;
        if (v.position >= v.samples->size()) {
            if (v.loop)
                v.position %= v.samples->size();
            else
                v = Voice{};
        }
    }
    ++silentTicks_;
}

// SDL gives the length in bytes; with one channel a float is a frame, so 4096 bytes are 1024
// frames.
void SdlAudio::Callback(void* self, uint8_t* stream, int len) {
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<float*>(stream),
                                      len / static_cast<int>(sizeof(float)));
}

void SdlAudio::Mix(float* out, int frames) {
    // SDL expects the callback to fill the whole buffer, and the voices below only add to it.
    std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices_) {
        if (v.handle == 0)
            continue;
        const std::vector<float>& s = *v.samples;
        const float gain = v.volume * master_;
        for (int i = 0; i < frames; ++i) {
            // Tested before each read, so a voice may end one buffer with its position equal to
            // the size and be freed or rewound in the next.
            if (v.position >= s.size()) {
                if (!v.loop) {
                    v = Voice{};
                    break;
                }
                v.position = 0;
            }
            out[i] += s[v.position++] * gain;
        }
    }
    // Clamped after all voices are summed: 0.7 and 0.6 make 1.3, which goes out as 1.0.
    for (int i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace frontend
