#pragma once
// Copies of a picture's texture at whole-pixel sizes, each scaled once and
// then copied pixel for pixel. Particles (the win popup's confetti, the
// chest's bursts) are drawn at sizes no picture has: on the software
// renderer each scaled, blended copy went through a smoothed pass of its
// own (a popup's hundred confetti pieces were more than half its frame).
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace frontend {

class SizedCopies {
  public:
    static constexpr int kMaxCopies = 64;  // a few pictures at the sizes a burst passes
    static constexpr int kMaxSide = 256;   // larger ones stay scaled as they are drawn

    explicit SizedCopies(SDL_Renderer* renderer);
    ~SizedCopies();
    SizedCopies(const SizedCopies&) = delete;
    SizedCopies& operator=(const SizedCopies&) = delete;

    // `source` (the picture `name`) at `width` x `height` pixels, made on
    // first ask: the same smoothed scaling a scaled copy has. Null when too
    // large or where the renderer draws into no texture (draw it scaled).
    // Call between draws, never inside a batch: it changes the render target
    // and leaves the clip rectangle off.
    SDL_Texture* Get(const std::string& name, SDL_Texture* source, int width, int height,
                     uint64_t frame);
    // Lets every copy go (the pictures were drawn anew: another pixel scale).
    void Clear();
    int size() const { return static_cast<int>(copies_.size()); }

  private:
    struct Copy {
        std::string name;
        SDL_Texture* source = nullptr;
        int width = 0, height = 0;
        SDL_Texture* texture = nullptr;
        uint64_t lastFrame = 0;
    };
    SDL_Renderer* renderer_;
    std::vector<Copy> copies_;
    bool failed_ = false;
};

}  // namespace frontend
