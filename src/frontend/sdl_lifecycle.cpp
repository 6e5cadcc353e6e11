/*
 * Window and app events are boiled down to three calls on the life cycle: quit, minimised and
 * focused. Nothing is remembered here, so repeated events are passed on each time, and the
 * minimised and focused states are reported separately for the life cycle to combine.
 */
#include "frontend/sdl_lifecycle.h"

#include <SDL.h>

#include "engine/app_lifecycle.h"

namespace frontend {

bool HandleLifecycleEvent(const SDL_Event& ev, engine::AppLifecycle& life) {
    switch (ev.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            life.Quit();
            return true;
        // Sent on mobile systems before the app is suspended, while its code can still run.
        case SDL_APP_WILLENTERBACKGROUND:
            life.SetMinimised(true);
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            life.SetMinimised(false);
            return true;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    life.SetMinimised(true);
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    life.SetMinimised(false);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    life.SetFocused(false);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    life.SetFocused(true);
                    return true;
                // Closing the last window makes SDL send SDL_QUIT as well, so Quit can be called
                // twice for one close.
                case SDL_WINDOWEVENT_CLOSE:
                    life.Quit();
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace frontend
