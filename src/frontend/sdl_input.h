#pragma once
// SDL events to the engine: mouse and touch (tap and drag) as pointer events
// in drawable pixels from the bottom-left, the wheel, keys as the engine's key
// codes, typed text, and the clipboard for Ctrl+V.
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
// Once a frame after Step: starts or stops the system's text input as a text
// field takes or loses the focus, and copies text the game copied to the
// system's clipboard.
void SyncTextInput(engine::Engine& engine);

}  // namespace frontend
