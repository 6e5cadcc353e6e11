#pragma once
// The developer overlay drawn with Dear ImGui (Debian's libimgui-dev: its
// SDL2 platform backend, and the SDL_Renderer backend compiled here from the
// package's example sources) over the game's frame, from the engine's
// headless DebugPanel. Only the front end includes ImGui. While the panel is
// hidden the layer draws nothing and costs nothing per frame. One layer at a
// time (ImGui's context is process-wide).
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "frontend/display.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {
class DebugPanel;
}

namespace frontend {

struct OverlayRect {
    float x = 0, y = 0, w = 0, h = 0;  // window points from the top-left
    bool Contains(float px, float py) const {
        return px >= x && py >= y && px < x + w && py < y + h;
    }
};

class ImGuiLayer {
  public:
    // `fontPath` missing or unreadable: ImGui's built-in font, with a warning.
    static base::Result<std::unique_ptr<ImGuiLayer>> Create(
        SDL_Window* window, SDL_Renderer* renderer, const std::string& fontPath = kFontPath);
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // Hands the event to ImGui. True when the game must not see it: a mouse
    // or touch press over a window of the shown panel.
    bool ProcessEvent(const SDL_Event& event, const engine::DebugPanel& panel);
    // Draws the shown panel over what the renderer holds (call before
    // presenting); a button clicked runs its callback after the frame is built.
    void Draw(engine::DebugPanel& panel);
    // Where the windows were drawn in the last frame (none while hidden).
    const std::vector<OverlayRect>& windowRects() const { return rects_; }

  private:
    ImGuiLayer() = default;
    SDL_Window* window_ = nullptr;
    std::vector<OverlayRect> rects_;
    bool drawnLastFrame_ = false;
};

}  // namespace frontend
