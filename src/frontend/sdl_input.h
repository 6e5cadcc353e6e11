#pragma once
// SDL events to the engine: mouse and touch (tap and drag) as pointer events
// in drawable pixels from the bottom-left, keys as the engine's key codes.
union SDL_Event;
struct SDL_Window;

namespace engine {
class Engine;
}

namespace frontend {

struct InputResult {
    bool quit = false;
    bool resized = false;
};

// Handles one event; returns what the window loop must do about it.
InputResult HandleEvent(const SDL_Event& event, SDL_Window* window, engine::Engine& engine);
// The engine key code of an SDL key, or 0 for keys the game does not read.
int EngineKey(int sdlKey);

}  // namespace frontend
