/*
 * Tagged text is parsed into runs, each run is cut at its newlines, and each piece is rendered to
 * a surface of its own while the width, ascent and descent of its line are gathered. Only after
 * that pass can the output be sized and the pieces copied onto it, since alignment needs the
 * finished line widths and the shared baseline needs the largest ascent of the line. The caller's
 * font changes its pixel size along the way and keeps the last one set.
 */
#include "frontend/rich_text_surface.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/rich_text.h"
#include "frontend/font_size.h"

namespace frontend {
namespace {

struct Piece {
    SDL_Surface* surface = nullptr;
    int ascent = 0;
    int line = 0;
};

// Rounds to whole pixels and holds the result in 4..400: 30 units at 1.5 give 45, while 2 units at
// 1.0 give 4.
int Px(float size, float pxPerUnit) {
    return std::clamp(static_cast<int>(std::lround(size * pxPerUnit)), 4, 400);
}

}  // namespace

SDL_Surface* RenderRichText(TTF_Font* font, std::string_view text, float baseSize, float pxPerUnit,
                            engine::TextAlign align, SDL_Color color) {
    engine::RichText rich;
    engine::ParseRichText(text, baseSize, rich);
    std::vector<Piece> pieces;
    std::vector<int> lineWidth(1, 0), lineAscent(1, 0), lineDescent(1, 0);
    int line = 0;
    // A line with nothing on it keeps the height of the base size.
    auto fontAt = [&](int px, int& ascent, int& descent) {
        frontend::SetFontPx(font, px);
        ascent = TTF_FontAscent(font);
        // SDL_ttf reports the descent as a negative number below the baseline; negated, it adds to
        // the ascent to give a line height.
        descent = -TTF_FontDescent(font);
    };
    auto holdLine = [&](float size) {
        int a = 0, d = 0;
        fontAt(Px(size, pxPerUnit), a, d);
        lineAscent[line] = std::max(lineAscent[line], a);
        lineDescent[line] = std::max(lineDescent[line], d);
    };
    holdLine(baseSize);
    for (const engine::TextRun& run : rich.runs) {
        std::string_view part(rich.plain.data() + run.begin, run.end - run.begin);
        while (!part.empty()) {
            const size_t nl = part.find('\n');
            // With no newline left, `nl` is npos and the rest of the run is taken. The copy
            // supplies the terminating zero that SDL_ttf needs and a string_view lacks.
            const std::string piece(part.substr(0, nl));
            if (!piece.empty()) {
                int a = 0, d = 0;
                fontAt(Px(run.fontSize, pxPerUnit), a, d);
                if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, piece.c_str(), color)) {
                    pieces.push_back({s, a, line});
                    lineWidth[line] += s->w;
                    lineAscent[line] = std::max(lineAscent[line], a);
                    lineDescent[line] = std::max(lineDescent[line], d);
                }
            }
            if (nl == std::string_view::npos)
                break;
            part.remove_prefix(nl + 1);
            ++line;
            lineWidth.push_back(0);
            lineAscent.push_back(0);
            lineDescent.push_back(0);
            // The new line is at least as tall as the run that holds the newline, so a blank line
            // still takes up room.
            holdLine(run.fontSize);
        }
    }
    const int width = std::max(1, *std::max_element(lineWidth.begin(), lineWidth.end()));
    int height = 0;
    for (size_t i = 0; i < lineAscent.size(); ++i)
        height += lineAscent[i] + lineDescent[i];
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, width, std::max(1, height), 32, SDL_PIXELFORMAT_RGBA32);
    if (out) {
        SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
        int top = 0, x = 0, current = -1;
        for (const Piece& p : pieces) {
            while (current < p.line) {
                if (current >= 0)
                    top += lineAscent[current] + lineDescent[current];
                ++current;
                const int free = width - lineWidth[current];
                x = align == engine::TextAlign::Left    ? 0
                    : align == engine::TextAlign::Right ? free
                                                        : free / 2;
            }
            // Glyph pixels replace the background with their alpha intact; blending would mix
            // their soft edges with its white.
            SDL_SetSurfaceBlendMode(p.surface, SDL_BLENDMODE_NONE);
            // Puts the piece on the common baseline: in a line of ascent 40, a piece of ascent 25
            // starts 15 pixels below the top.
            SDL_Rect at{x, top + lineAscent[current] - p.ascent, p.surface->w, p.surface->h};
            SDL_BlitSurface(p.surface, nullptr, out, &at);
            x += p.surface->w;
        }
    }
    for (const Piece& p : pieces)
        SDL_FreeSurface(p.surface);
    return out;
}

}  // namespace frontend
