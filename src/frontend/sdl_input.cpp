/*
 * SDL events become pointer, scroll, key and text posts on the engine, while quitting and resizing
 * are only reported back for the caller to act on. Every position passes through one conversion to
 * drawable pixels, and every key through one table in which 0 means the key is dropped. The
 * clipboard moves in two places: into the engine when a paste key goes down, and out to the system
 * in the sync step, which also matches SDL's text input to what the engine wants.
 */
#include "frontend/sdl_input.h"

#include <SDL.h>

#include "engine/engine.h"

namespace frontend {
namespace {

// Window points -> drawable pixels, y up.
engine::Vec2 ToScreen(SDL_Window* window, float x, float y) {
    // On a high-density display the renderer has more pixels than the window has points. With a
    // 400x300 window and an 800x600 output, point (100, 50) becomes (200, 500). Without a renderer
    // both sizes are the window's and the scale is 1.
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    if (SDL_Renderer* r = SDL_GetRenderer(window))
        SDL_GetRendererOutputSize(r, &pw, &ph);
    else
        SDL_GetWindowSize(window, &pw, &ph);
    const float sx = ww > 0 ? static_cast<float>(pw) / ww : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(ph) / wh : 1.0f;
    return {x * sx, ph - y * sy};
}

// Fingers are pointers 1.. so they never collide with the mouse (0).
int FingerPointer(SDL_FingerID id) {
    // The 64-bit id is folded into 1..1000, so 2345 becomes 346. It is made unsigned first because
    // a negative id would leave a negative remainder.
    return 1 + static_cast<int>(static_cast<uint64_t>(id) % 1000u);
}

}  // namespace

int EngineKey(int k) {
    // SDL's codes for these keys are their ASCII characters, letters in lower case even with Shift
    // held, so they pass unchanged.
    if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9') || k == '`')
        return k;
    switch (k) {
        case SDLK_BACKSPACE:
            return engine::key::kBackspace;
        case SDLK_TAB:
            return engine::key::kTab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return engine::key::kEnter;
        case SDLK_ESCAPE:
        // The Android back button acts as Escape.
        case SDLK_AC_BACK:
            return engine::key::kEscape;
        case SDLK_SPACE:
            return engine::key::kSpace;
        case SDLK_LEFT:
            return engine::key::kLeft;
        case SDLK_RIGHT:
            return engine::key::kRight;
        case SDLK_UP:
            return engine::key::kUp;
        case SDLK_DOWN:
            return engine::key::kDown;
        case SDLK_HOME:
            return engine::key::kHome;
        case SDLK_END:
            return engine::key::kEnd;
        case SDLK_DELETE:
            return engine::key::kDelete;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return engine::key::kShift;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        // The GUI keys, Command on a Mac, count as Control, in line with the paste test in
        // HandleEvent.
        case SDLK_LGUI:
        case SDLK_RGUI:
            return engine::key::kControl;
        default:
            break;
    }
    // SDL numbers F1 to F12 in sequence, so F3 gives kF1 + 2; the engine's codes must run in the
    // same order.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return engine::key::kF1 + (k - SDLK_F1);
    return 0;
}

InputResult HandleEvent(const SDL_Event& ev, SDL_Window* window, engine::Engine& e) {
    InputResult r;
    switch (ev.type) {
        case SDL_QUIT:
            r.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                r.resized = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of touches. They are skipped here, or a tap would
            // arrive twice, once as the mouse and once as a finger.
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                e.PostPointerDown(ToScreen(window, static_cast<float>(ev.button.x),
                                           static_cast<float>(ev.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                e.PostPointerUp(ToScreen(window, static_cast<float>(ev.button.x),
                                         static_cast<float>(ev.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // Moves are posted only while the left button is held, so plain hovering does not
            // reach the engine.
            if (ev.motion.which != SDL_TOUCH_MOUSEID && (ev.motion.state & SDL_BUTTON_LMASK))
                e.PostPointerMove(ToScreen(window, static_cast<float>(ev.motion.x),
                                           static_cast<float>(ev.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Finger positions are 0..1 of the window.
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window, &ww, &wh);
            // Goes by way of window points: 0.5 across a 400-point window is 200, which ToScreen
            // then scales to pixels.
            const engine::Vec2 p = ToScreen(window, ev.tfinger.x * ww, ev.tfinger.y * wh);
            const int id = FingerPointer(ev.tfinger.fingerId);
            if (ev.type == SDL_FINGERDOWN)
                e.PostPointerDown(p, id);
            else if (ev.type == SDL_FINGERUP)
                e.PostPointerUp(p, id);
            else
                e.PostPointerMove(p, id);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            // The event's own x and y are scroll amounts, so the place comes from the mouse's
            // current position.
            SDL_GetMouseState(&mx, &my);
            // A flipped wheel reports its amounts with the opposite sign; this turns them back, so
            // the engine sees one convention.
            const float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            e.PostScroll(
                ToScreen(window, static_cast<float>(mx), static_cast<float>(my)),
                {flip * static_cast<float>(ev.wheel.x), flip * static_cast<float>(ev.wheel.y)});
            break;
        }
        case SDL_TEXTINPUT:
            e.PostText(ev.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Ctrl+V: the system's clipboard becomes the engine's before the key arrives.
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_v &&
                (ev.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) && SDL_HasClipboardText()) {
                // SDL hands over the buffer, so it is freed here. The serial is left alone, so
                // SyncTextInput does not take the pasted text for a new copy.
                if (char* text = SDL_GetClipboardText()) {
                    e.clipboard().text = text;
                    SDL_free(text);
                }
            }
            // Held editing keys repeat for a focused text field.
            if (ev.key.repeat && ev.type == SDL_KEYDOWN && e.wantsTextInput()) {
                // A release followed by a press makes each repeat look like a fresh keystroke.
                if (int k = EngineKey(ev.key.keysym.sym)) {
                    e.PostKey(k, false);
                    e.PostKey(k, true);
                }
                break;
            }
            // Other repeats are dropped: a key held outside a text field is one press and, later,
            // one release.
            if (!ev.key.repeat) {
                if (int k = EngineKey(ev.key.keysym.sym))
                    e.PostKey(k, ev.type == SDL_KEYDOWN);
            }
            break;
        default:
            break;
    }
    return r;
}

void SyncTextInput(engine::Engine& e) {
    // The serial last sent to the system. It is one value for the whole process, whichever engine
    // is passed in.
    static uint32_t copied = 0;
    const bool want = e.wantsTextInput();
    // Comparing with SDL's own state means text input is started or stopped only on a change, not
    // every frame.
    if (want != (SDL_IsTextInputActive() == SDL_TRUE)) {
        if (want)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    if (e.clipboard().serial != copied) {
        copied = e.clipboard().serial;
        SDL_SetClipboardText(e.clipboard().text.c_str());
    }
}

}  // namespace frontend
