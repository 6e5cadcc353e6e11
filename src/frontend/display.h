#pragma once
// The window, its SDL renderer and the text font. Opening fails with one
// line that says what is missing (a display, a renderer, the font package).
#include <memory>
#include <string>

#include "base/result.h"

struct SDL_Window;
struct SDL_Renderer;
typedef struct _TTF_Font TTF_Font;

namespace frontend {

inline constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct DisplayDef {
    std::string title = "Water Sort";
    int width =
        0;  // window size in screen points; 0: the 720 x 1280 portrait fitted to the display
    int height = 0;
    bool software = false;  // SDL's software renderer (also chosen when no other works)
    bool vsync = true;
    std::string fontPath = kFontPath;
};

class Display {
  public:
    static base::Result<std::unique_ptr<Display>> Open(const DisplayDef& def);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    TTF_Font* font() const { return font_; }
    // The drawable size in pixels (differs from the window size on high-DPI screens).
    void OutputSize(int& width, int& height) const;
    const std::string& rendererName() const { return rendererName_; }

  private:
    Display() = default;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    TTF_Font* font_ = nullptr;
    bool ttf_ = false;
    std::string rendererName_;
};

}  // namespace frontend
