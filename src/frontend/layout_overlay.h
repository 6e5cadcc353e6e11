#pragma once
// The layout authors' view (F9 in the windowed game): every shown node's
// rectangle outlined over the frame, so anchors, sizes and overlaps can be
// seen at any window shape. Tap targets a finger reaches are green, tap
// targets it cannot reach (off screen, covered) red, other pictures and
// texts cyan, empty containers grey; a dot marks each node's anchor point
// (the middle of its anchors) in its parent.
struct SDL_Renderer;

namespace engine {
class Engine;
}

namespace frontend {

// Draws over what the renderer drew; the engine is only read.
void DrawLayoutRects(SDL_Renderer* renderer, const engine::Engine& engine);

}  // namespace frontend
