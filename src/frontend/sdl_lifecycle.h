#pragma once
// SDL's window and app events as the app life cycle (engine/app_lifecycle.h):
// minimised or hidden, and the focus lost, put the app in the background;
// restored and focused bring it back; SDL_QUIT (the last window closed) quits.
union SDL_Event;

namespace engine {
class AppLifecycle;
}

namespace frontend {

// True when the event was one of these (it may still matter to others).
bool HandleLifecycleEvent(const SDL_Event& event, engine::AppLifecycle& lifecycle);

}  // namespace frontend
