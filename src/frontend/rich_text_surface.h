#pragma once
// Texts with size tags drawn by SDL_ttf: each run at its own size, runs of
// a line sharing one baseline, lines aligned left, centred or right. (Tagged
// texts break lines only at "\n"; plain texts wrap to their rectangle.)
#include <SDL_pixels.h>

#include <string_view>

#include "engine/node.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace frontend {

// A surface of `text` in `color` with sizes in pixels at `pxPerUnit`; null on failure.
SDL_Surface* RenderRichText(TTF_Font* font, std::string_view text, float baseSize, float pxPerUnit,
                            engine::TextAlign align, SDL_Color color);

}  // namespace frontend
