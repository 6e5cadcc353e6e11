#pragma once
// SDL_ttf flushes its glyph cache on every size change, even to the size it
// already has: the size is set only when it changes, so a text drawn again
// at the same size (a list's numbers as it scrolls) keeps its glyphs.
// Main thread only, as every use of the font.
#include <SDL_ttf.h>

namespace frontend {

namespace detail {
struct FontPx {
    TTF_Font* font = nullptr;
    int px = -1;
};
inline FontPx& LastFontPx() {
    static FontPx last;
    return last;
}
}  // namespace detail

inline void SetFontPx(TTF_Font* font, int px) {
    detail::FontPx& last = detail::LastFontPx();
    if (font == last.font && px == last.px)
        return;
    TTF_SetFontSize(font, px);
    last = {font, px};
}

// A font opened or closed: its size is not known any more.
inline void ForgetFontPx() {
    detail::LastFontPx() = {};
}

}  // namespace frontend
