#include "frontend/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/rich_text.h"
#include "frontend/draw_calls.h"
#include "frontend/font_size.h"
#include "frontend/glass_profile.h"
#include "frontend/png_file.h"
#include "frontend/rich_text_surface.h"

namespace frontend {

using engine::Affine;
using engine::DrawItem;
using engine::Vec2;

struct SdlRenderer::TextEntry {
    engine::NodeId node;
    std::string text;
    int px = 0;
    int wrap = 0;
    engine::TextAlign align = engine::TextAlign::Center;
    uint32_t rgb = 0;     // the text's colour, drawn into the texture (0xRRGGBB00)
    float drawScale = 1;  // drawn this much larger than the texture (a size in change)
    int pendingPx = 0, pendingWrap = 0;
    uint64_t pendingFrame = 0;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    uint64_t lastFrame = 0;
};

// A convex polygon in a node's local units; clipping a quad by a few convex
// pieces never needs more points than this.
struct SdlRenderer::Poly {
    static constexpr int kMax = 24;
    Vec2 p[kMax];
    int n = 0;
    void Push(Vec2 v) {
        if (n < kMax)
            p[n++] = v;
    }
};

namespace {

float Cross(Vec2 a, Vec2 b, Vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Sutherland-Hodgman: `poly` cut to the convex polygon `c` (either winding).
template <typename P>
void ClipConvex(P& poly, const Vec2* c, int cn) {
    float area = 0;
    for (int i = 0; i < cn; ++i) {
        const Vec2& a = c[i];
        const Vec2& b = c[(i + 1) % cn];
        area += a.x * b.y - b.x * a.y;
    }
    const float sgn = area >= 0 ? 1.0f : -1.0f;
    P out;
    for (int e = 0; e < cn && poly.n > 0; ++e) {
        const Vec2 a = c[e], b = c[(e + 1) % cn];
        if (a == b)
            continue;
        out.n = 0;
        for (int i = 0; i < poly.n; ++i) {
            const Vec2 cur = poly.p[i];
            const Vec2 prev = poly.p[(i + poly.n - 1) % poly.n];
            const float sc = sgn * Cross(a, b, cur), sp = sgn * Cross(a, b, prev);
            if (sc >= 0) {
                if (sp < 0)
                    out.Push(prev + (cur - prev) * (sp / (sp - sc)));
                out.Push(cur);
            } else if (sp >= 0) {
                out.Push(prev + (cur - prev) * (sp / (sp - sc)));
            }
        }
        poly = out;
    }
}

// A radial fill as a fan around the centre: the rectangle's outline swept
// clockwise from the side `origin` names (0 bottom, 1 right, 2 top, 3 left).
template <typename P>
void RadialFill(P& pie, float w, float h, int origin, float amount) {
    constexpr float kPi = 3.14159265f;
    const float f = std::clamp(amount, 0.0f, 1.0f);
    if (f <= 0.0f)
        return;
    const float start = (-90.0f + 90.0f * static_cast<float>(((origin % 4) + 4) % 4)) * kPi / 180.f;
    const float sweep = f * 2 * kPi;
    const float hw = w / 2, hh = h / 2;
    auto at = [&](float a) {
        const float c = std::cos(a), s = std::sin(a);
        const float t = std::min(std::fabs(c) > 1e-6f ? hw / std::fabs(c) : 1e9f,
                                 std::fabs(s) > 1e-6f ? hh / std::fabs(s) : 1e9f);
        return Vec2{c * t, s * t};
    };
    float steps[6];
    int n = 0;
    steps[n++] = 0.0f;
    for (Vec2 corner : {Vec2{hw, hh}, Vec2{-hw, hh}, Vec2{-hw, -hh}, Vec2{hw, -hh}}) {
        float s = std::fmod(start - std::atan2(corner.y, corner.x), 2 * kPi);
        if (s < 0)
            s += 2 * kPi;
        if (s > 0 && s < sweep)
            steps[n++] = s;
    }
    steps[n++] = sweep;
    for (int i = 1; i < n; ++i)  // a handful of values: insertion sort
        for (int j = i; j > 0 && steps[j - 1] > steps[j]; --j)
            std::swap(steps[j - 1], steps[j]);
    pie.Push({0, 0});
    for (int i = 0; i < n; ++i)
        pie.Push(at(start - steps[i]));  // clockwise: the angle falls
}

// The rectangle x0..x1, y0..y1 of an item (mapped into the mask's units by
// `toMask`) lies inside the outline below `top`: its corners and edge middles do.
bool InsideOutline(const std::vector<Vec2>& o, float top, Vec2 maskSize, const Affine& toMask,
                   float x0, float y0, float x1, float y1) {
    if (maskSize.x <= 0 || maskSize.y <= 0)
        return false;
    const float xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    const Vec2 pts[8] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1},
                         {xm, y0}, {x1, ym}, {xm, y1}, {x0, ym}};
    for (const Vec2& p : pts) {
        const Vec2 m = toMask.Apply(p);
        const float v = m.y / maskSize.y + 0.5f;
        if (v < o.front().x || v > std::min(top, o.back().x) ||
            std::fabs(m.x) > HalfWidthAt(o, v) * maskSize.x)
            return false;
    }
    return true;
}

uint32_t Packed(SDL_Color c) {
    return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 |
           static_cast<uint32_t>(c.b) << 8 | c.a;
}

SDL_Color ToSdl(const engine::Color& c) {
    auto byte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// As ARGB8888, the format our loops and SDL's fast blitter read.
SDL_Texture* Upload(SDL_Renderer* r, SDL_Surface* s) {
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return nullptr;
    SDL_Texture* t = MakeTexture(r, argb->w, argb->h, argb->pixels, argb->pitch);
    if (argb != s)
        SDL_FreeSurface(argb);
    return t;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, TTF_Font* font, PictureBook book)
    : renderer_(renderer),
      font_(font),
      cache_(renderer, std::move(book)),
      draw_(renderer),
      still_(renderer) {
    batch_.reserve(4096);
    list_.items.reserve(512);
}

SdlRenderer::~SdlRenderer() {
    for (TextEntry& t : texts_) {
        if (t.texture)
            SDL_DestroyTexture(t.texture);
    }
}

base::Result<std::unique_ptr<SdlRenderer>> SdlRenderer::Create(SDL_Renderer* renderer,
                                                               TTF_Font* font, PictureBook book) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer(renderer, font, std::move(book)));
    if (auto ok = r->Upload(); !ok)
        return base::MakeError(ok.error());
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    return r;
}

base::Result<void> SdlRenderer::Upload() {
    // What every screen shows at once is drawn up front; the rest (skins,
    // other glass shapes, most icons) the first time it is used.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (h > 0 && w > 0)
        cache_.SetPixelScale(
            std::min(static_cast<float>(h) / engine::Camera::kCanvasReferenceHeight,
                     static_cast<float>(w) / engine::Camera::kCanvasReferenceWidth));
    // The pieces most popups share are here too, so a popup's first opening
    // does not draw them all in one frame.
    for (const char* name : {"tube/layer",
                             "tube/mark",
                             "tube/wave0",
                             "tube/wave1",
                             "tube/stream",
                             "fx/confetti",
                             "fx/spark",
                             "ui/bar",
                             "ui/logo",
                             "bg:0",
                             "ui/panel",
                             "ui/button",
                             "ui/button_pressed",
                             "ui/button_disabled",
                             "ui/round",
                             "icon/close",
                             "ui/coin",
                             "ui/gem",
                             "ui/ad",
                             "ui/star",
                             "ui/star_empty"}) {
        if (auto ok = cache_.Load(name); !ok)
            return ok;
    }
    return {};
}

void SdlRenderer::RegisterSizes(engine::Sprites& sprites) const {
    const PictureBook& book = cache_.book();
    for (const std::string& name : book.Names()) {
        if (auto size = book.Size(name))
            sprites.Set(name, *size);
    }
}

void SdlRenderer::InstallTextMeasure(engine::Engine& engine) const {
    TTF_Font* font = font_;
    if (!font)
        return;
    engine.SetTextMeasure([font](std::string_view text, float size) {
        if (text.empty() || size <= 0)
            return 0.0f;
        const int px = std::clamp(static_cast<int>(std::lround(size)), 4, 400);
        frontend::SetFontPx(font, px);
        const std::string s(text);
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0)
            return 0.0f;
        return static_cast<float>(w) * size / static_cast<float>(px);
    });
}

const TextureCache::Entry* SdlRenderer::PictureFor(const DrawItem& item) {
    const std::string& name = item.image->sprite;
    const uint32_t at = item.node.index;
    if (pictures_.size() <= at)
        pictures_.resize(at + 1);  // (grows with the engine's node table)
    PictureMemo& m = pictures_[at];
    if (m.node == item.node && m.epoch == cache_.entriesEpoch() && m.sprite == name)
        return m.picture;
    const TextureCache::Entry* pic = cache_.Get(name);
    m.node = item.node;
    m.sprite = name;
    m.picture = pic;
    m.epoch = cache_.entriesEpoch();  // (after Get: a picture it loaded moved it)
    return pic;
}

SDL_Texture* SdlRenderer::TextureFor(const std::string& name) {
    const TextureCache::Entry* e = cache_.Get(name);
    return e ? e->texture : nullptr;
}

const SdlRenderer::TextEntry* SdlRenderer::TextFor(const DrawItem& item, float scale) {
    const engine::Text& t = *item.text;
    if (t.text.empty() || !font_)
        return nullptr;
    const int px = std::clamp(static_cast<int>(std::lround(t.fontSize * scale)), 4, 400);
    const int wrap = item.size.x > 0 ? static_cast<int>(item.size.x * scale) : 0;
    TextEntry* e = nullptr;
    for (TextEntry& c : texts_) {
        if (c.node == item.node) {
            e = &c;
            break;
        }
    }
    // The colour goes into the glyphs (a plain copy blends fastest); only the
    // alpha is applied when drawn, so a fade does not draw the text again.
    SDL_Color fg = ToSdl(item.color);
    fg.a = 255;
    const uint32_t rgb = Packed(fg) & 0xFFFFFF00u;
    if (e && e->px == px && e->wrap == wrap && e->align == t.align && e->rgb == rgb &&
        e->text == t.text) {
        e->lastFrame = frame_;
        e->drawScale = 1;
        return e;
    }
    // Only the size differs (a popup scaling in): the texture there is
    // stretched until the size holds for two frames, then drawn anew, within
    // a budget a frame (a popup that has grown settles all its texts in one
    // frame: 2 ms); the others stay stretched a frame longer (not in a
    // scripted run, which draws the same frames on any machine).
    if (e && e->texture && e->align == t.align && e->rgb == rgb && e->text == t.text) {
        const bool steady =
            e->pendingPx == px && e->pendingWrap == wrap && e->pendingFrame + 1 == frame_;
        const bool spent = textMs_ > kTextBudgetMs && !cache_.book().repeatable();
        if (!steady || spent) {
            e->pendingPx = px;
            e->pendingWrap = wrap;
            e->pendingFrame = frame_;
            e->lastFrame = frame_;
            e->drawScale = static_cast<float>(px) / static_cast<float>(e->px);
            ++passing_;
            return e;
        }
    }
    // New words past the budget wait a frame (old words or none: a passing look).
    if (textMs_ > kTextBudgetMs && !cache_.book().repeatable()) {
        ++passing_;
        if (e && e->texture)
            e->lastFrame = frame_;
        return e && e->texture ? e : nullptr;
    }
    if (!e) {
        texts_.emplace_back();
        e = &texts_.back();
        e->node = item.node;
    }
    if (e->texture) {
        SDL_DestroyTexture(e->texture);
        e->texture = nullptr;
    }
    e->text = t.text;
    e->px = px;
    e->wrap = wrap;
    e->align = t.align;
    e->rgb = rgb;
    e->lastFrame = frame_;
    e->drawScale = 1;
    const auto t0 = std::chrono::steady_clock::now();
    SetFontPx(font_, px);
    TTF_SetFontWrappedAlign(font_, t.align == engine::TextAlign::Left ? TTF_WRAPPED_ALIGN_LEFT
                                   : t.align == engine::TextAlign::Right
                                       ? TTF_WRAPPED_ALIGN_RIGHT
                                       : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s =
        engine::HasRichTags(t.text) ? RenderRichText(font_, t.text, t.fontSize, scale, t.align, fg)
        : wrap > 0
            ? TTF_RenderUTF8_Blended_Wrapped(font_, t.text.c_str(), fg, static_cast<uint32_t>(wrap))
            : TTF_RenderUTF8_Blended(font_, t.text.c_str(), fg);
    if (!s)
        return nullptr;
    e->texture = frontend::Upload(renderer_, s);
    e->width = s->w;
    e->height = s->h;
    SDL_FreeSurface(s);
    textMs_ +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return e->texture ? e : nullptr;
}

void SdlRenderer::ClearOnce() {
    if (cleared_)
        return;
    cleared_ = true;
    draw_.Clear();
}

void SdlRenderer::Flush() {
    if (batch_.empty())
        return;
    ClearOnce();
    draw_.Geometry(batchTexture_, batch_.data(), static_cast<int>(batch_.size()));
    stats_.batches++;
    stats_.vertices += static_cast<int>(batch_.size());
    batch_.clear();
}

void SdlRenderer::Copy(SDL_Texture* tex, const DrawItem& item, float x0, float y0, float x1,
                       float y1, float qx0, float qy0, float qw, float qh,
                       const TextureCache::Entry* pic, const std::string* name) {
    Flush();
    batchTexture_ = nullptr;
    const Affine& m = item.toScreen;
    const Vec2 p0 = m.Apply({x0, y0}), p1 = m.Apply({x1, y1});
    SDL_FRect dst{std::min(p0.x, p1.x), screenHeight_ - std::max(p0.y, p1.y),
                  std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
    SDL_Color col = ToSdl(item.color);
    if (item.kind == DrawItem::Kind::Text)
        col.r = col.g = col.b = 255;  // in the glyphs already
    ++stats_.batches;
    if (!tex) {
        ClearOnce();
        // An opaque rectangle is filled, not blended (a list's backdrop).
        draw_.Fill(dst, col, col.a != 255);
        return;
    }
    bool opaque = pic && pic->opaque;
    // A picture that keeps its size on screen is copied from a texture drawn
    // at exactly that size: pixel for pixel, with no scaling pass.
    bool exact = false;
    if (pic && name && pic->slice <= 0 && m.a > 0 && m.d > 0) {
        const int pw = static_cast<int>(std::lround(qw * m.a));
        const int ph = static_cast<int>(std::lround(qh * m.d));
        if (const TextureCache::Entry* e = cache_.AtPixelSize(*name, pw, ph, Packed(col))) {
            tex = e->texture;
            opaque = e->opaque;
            exact = true;
            col = {255, 255, 255, 255};  // in its pixels already
        }
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    // Already pixel for pixel (texts, pictures at their own size): snap to
    // whole pixels so SDL does not take its scaling path for a rounding.
    if (!exact && m.a > 0 && m.d > 0 && std::fabs(qw * m.a - static_cast<float>(tw)) < 0.5f &&
        std::fabs(qh * m.d - static_cast<float>(th)) < 0.5f)
        exact = true;
    const float u0 = (x0 - qx0) / qw, u1 = (x1 - qx0) / qw;
    const float v0 = 1.0f - (y1 - qy0) / qh, v1 = 1.0f - (y0 - qy0) / qh;
    SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)), 0,
                 0};
    src.w = std::max(1, static_cast<int>(std::lround(u1 * tw)) - src.x);
    src.h = std::max(1, static_cast<int>(std::lround(v1 * th)) - src.y);
    if (exact) {
        const Vec2 corner = m.Apply({qx0, qy0 + qh});  // the picture's top left
        dst = {std::round(corner.x) + src.x, std::round(screenHeight_ - corner.y) + src.y,
               static_cast<float>(src.w), static_cast<float>(src.h)};
    }
    const bool noBlend = col.a == 255 && opaque;
    if (!cleared_ && !(noBlend && dst.x <= 0 && dst.y <= 0 && dst.x + dst.w >= screenWidth_ &&
                       dst.y + dst.h >= screenHeight_))
        ClearOnce();
    cleared_ = true;  // a full-screen opaque picture needs no clear under it
    const int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0);
    draw_.Copy(tex, &src, dst, col, !noBlend, flip);
}

void SdlRenderer::CopySliced(const TextureCache::Entry& pic, const std::string& name,
                             const DrawItem& item, float w, float h) {
    Flush();
    ClearOnce();
    batchTexture_ = nullptr;
    int tw = 0, th = 0;
    SDL_QueryTexture(pic.texture, nullptr, nullptr, &tw, &th);
    // The corners keep `slice` units of the node (its own scale applies), so
    // a panel's round corners look the same on any size of panel.
    const float bx = std::min(pic.slice, w / 2), by = std::min(pic.slice, h / 2);
    const float tbx = pic.slice * tw / pic.size.x, tby = pic.slice * th / pic.size.y;
    const float lx[4] = {-w / 2, -w / 2 + bx, w / 2 - bx, w / 2};
    const float ly[4] = {h / 2, h / 2 - by, -h / 2 + by, -h / 2};  // top row first, as the texture
    const int tx[4] = {0, static_cast<int>(std::lround(tbx)),
                       tw - static_cast<int>(std::lround(tbx)), tw};
    const int ty[4] = {0, static_cast<int>(std::lround(tby)),
                       th - static_cast<int>(std::lround(tby)), th};
    const SDL_Color col = ToSdl(item.color);
    const Affine& m = item.toScreen;
    // At a steady size: one copy of the panel composed at that size.
    const int pw = static_cast<int>(std::lround(w * m.a)),
              ph = static_cast<int>(std::lround(h * m.d));
    if (const TextureCache::Entry* e = cache_.AtPixelSize(
            name, pw, ph, Packed(col), std::max(1, static_cast<int>(std::lround(bx * m.a))),
            std::max(1, static_cast<int>(std::lround(by * m.d))))) {
        const Vec2 corner = m.Apply({-w / 2, h / 2});
        const float left = std::round(corner.x), top = std::round(screenHeight_ - corner.y);
        const SDL_Color white{255, 255, 255, 255};
        // Opaque inside its corners (a pixel more, for the corners' smoothing):
        // the rim blended in four bands, the middle copied as it is.
        const int cx = std::max(1, static_cast<int>(std::lround(bx * m.a))) + 1;
        const int cy = std::max(1, static_cast<int>(std::lround(by * m.d))) + 1;
        if (col.a == 255 && pic.opaqueMiddle && pw > 2 * cx && ph > 2 * cy) {
            const SDL_Rect parts[5] = {{0, 0, pw, cy},
                                       {0, ph - cy, pw, cy},
                                       {0, cy, cx, ph - 2 * cy},
                                       {pw - cx, cy, cx, ph - 2 * cy},
                                       {cx, cy, pw - 2 * cx, ph - 2 * cy}};
            for (int i = 0; i < 5; ++i) {
                const SDL_Rect& src = parts[i];
                const SDL_FRect dst{left + static_cast<float>(src.x),
                                    top + static_cast<float>(src.y), static_cast<float>(src.w),
                                    static_cast<float>(src.h)};
                draw_.Copy(e->texture, &src, dst, white, i != 4);
            }
            stats_.batches += 5;
            return;
        }
        const SDL_FRect dst{left, top, static_cast<float>(pw), static_cast<float>(ph)};
        draw_.Copy(e->texture, nullptr, dst, white, true);
        ++stats_.batches;
        return;
    }
    // Its size or alpha in change (a popup scaling and fading in): the panel
    // composed at its size at rest, in its colour, stretched and faded as one.
    const float s = cache_.pixelScale();
    SDL_Color rgb = col;
    rgb.a = 255;
    if (const TextureCache::Entry* e = cache_.AtPixelSize(
            name, static_cast<int>(std::lround(w * s)), static_cast<int>(std::lround(h * s)),
            Packed(rgb), std::max(1, static_cast<int>(std::lround(bx * s))),
            std::max(1, static_cast<int>(std::lround(by * s))))) {
        const Vec2 p0 = m.Apply({-w / 2, h / 2}), p1 = m.Apply({w / 2, -h / 2});
        const SDL_FRect dst{p0.x, screenHeight_ - p0.y, p1.x - p0.x, p0.y - p1.y};
        draw_.Copy(e->texture, nullptr, dst, {255, 255, 255, col.a}, true);
        ++stats_.batches;
        return;
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (lx[c + 1] - lx[c] <= 0 || ly[r] - ly[r + 1] <= 0 || tx[c + 1] <= tx[c] ||
                ty[r + 1] <= ty[r])
                continue;
            const Vec2 p0 = m.Apply({lx[c], ly[r]}), p1 = m.Apply({lx[c + 1], ly[r + 1]});
            const SDL_FRect dst{p0.x, screenHeight_ - p0.y, p1.x - p0.x, p0.y - p1.y};
            const SDL_Rect src{tx[c], ty[r], tx[c + 1] - tx[c], ty[r + 1] - ty[r]};
            draw_.Copy(pic.texture, &src, dst, col, true);
            ++stats_.batches;
        }
    }
}

void SdlRenderer::Emit(SDL_Texture* tex, const DrawItem& item, const Poly& poly, float qx0,
                       float qy0, float qw, float qh) {
    if (poly.n < 3)
        return;
    if (tex != batchTexture_) {
        Flush();
        batchTexture_ = tex;
    }
    SDL_Color col = ToSdl(item.color);
    if (item.kind == DrawItem::Kind::Text)
        col.r = col.g = col.b = 255;  // in the glyphs already
    auto vertex = [&](Vec2 p) {
        Vec2 s = item.toScreen.Apply(p);
        SDL_Vertex v;
        v.position = {s.x, screenHeight_ - s.y};
        v.color = col;
        v.tex_coord = {(p.x - qx0) / qw, 1.0f - (p.y - qy0) / qh};
        return v;
    };
    for (int i = 1; i + 1 < poly.n; ++i) {
        batch_.push_back(vertex(poly.p[0]));
        batch_.push_back(vertex(poly.p[i]));
        batch_.push_back(vertex(poly.p[i + 1]));
    }
}

void SdlRenderer::SetClip(const SDL_Rect* r) {
    if (r == nullptr ? !clipOn_
                     : clipOn_ && r->x == clipRect_[0] && r->y == clipRect_[1] &&
                           r->w == clipRect_[2] && r->h == clipRect_[3])
        return;
    Flush();
    batchTexture_ = nullptr;
    clipOn_ = r != nullptr;
    if (r != nullptr) {
        clipRect_[0] = r->x;
        clipRect_[1] = r->y;
        clipRect_[2] = r->w;
        clipRect_[3] = r->h;
    }
    draw_.SetClip(r);
}

void SdlRenderer::DrawRange(const engine::Engine& engine, size_t begin, size_t end) {
    engine::NodeId lastMask;
    Affine maskToScreen;
    Vec2 maskSize;
    float maskTop = 1.0f;
    static const std::vector<Vec2> kRectOutline{{0, 0.5f}, {1, 0.5f}};
    const std::vector<Vec2>* outline = &kRectOutline;
    // The upright rectangle clip of the last mask asked (None: cut by its shape).
    enum class RectMask { None, Rect, Unseen };
    engine::NodeId rectMask;
    RectMask rectMaskState = RectMask::None;
    SDL_Rect rectMaskRect{};
    const std::string* particleSprite = nullptr;
    uint64_t particleEpoch = 0;
    SDL_Texture* particleTexture = nullptr;
    for (size_t at = begin; at < end; ++at) {
        const DrawItem& item = list_.items[at];
        if (engine::DrawsNothing(item))
            continue;
        const float w = item.size.x, h = item.size.y;
        float x0 = -w / 2, y0 = -h / 2, x1 = w / 2, y1 = h / 2;  // drawn part
        float qx0 = x0, qy0 = y0, qw = w, qh = h;                // picture's rectangle
        SDL_Texture* tex = nullptr;
        const TextureCache::Entry* pic = nullptr;
        switch (item.kind) {
            case DrawItem::Kind::Image: {
                const engine::Image& img = *item.image;
                if (!img.sprite.empty()) {
                    pic = PictureFor(item);
                    tex = pic ? pic->texture : nullptr;
                }
                // Backgrounds cover any screen shape without stretching: the
                // picture keeps its portrait proportions and its middle shows.
                if (img.sprite.compare(0, 3, "bg:") == 0 && w > 0 && h > 0) {
                    constexpr float kAspect = 720.0f / 1280.0f;
                    if (w / h > kAspect) {
                        qh = w / kAspect;
                        qy0 = -qh / 2;
                    } else {
                        qw = h * kAspect;
                        qx0 = -qw / 2;
                    }
                }
                const float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
                if (img.fillMethod == engine::FillMethod::Vertical) {
                    if (img.fillOrigin == 0)
                        y1 = y0 + h * f;
                    else
                        y0 = y1 - h * f;
                } else if (img.fillMethod == engine::FillMethod::Horizontal) {
                    if (img.fillOrigin == 0)
                        x1 = x0 + w * f;
                    else
                        x0 = x1 - w * f;
                }
                break;
            }
            case DrawItem::Kind::Particle:
                // A burst's particles share their emitter's picture name.
                if (item.sprite && !item.sprite->empty()) {
                    if (item.sprite != particleSprite || cache_.entriesEpoch() != particleEpoch) {
                        particleTexture = TextureFor(*item.sprite);
                        particleSprite = item.sprite;
                        particleEpoch = cache_.entriesEpoch();
                    }
                    tex = particleTexture;
                }
                break;
            case DrawItem::Kind::Text: {
                const Affine& m = item.toScreen;
                const float sx = std::sqrt(m.a * m.a + m.b * m.b);
                const float sy = std::sqrt(m.c * m.c + m.d * m.d);
                if (sx <= 0 || sy <= 0)
                    continue;
                const TextEntry* te = TextFor(item, sy);
                if (!te)
                    continue;
                tex = te->texture;
                qw = te->width * te->drawScale / sx;
                qh = te->height * te->drawScale / sy;
                const engine::TextAlign al = item.text->align;
                qx0 = al == engine::TextAlign::Left    ? -w / 2
                      : al == engine::TextAlign::Right ? w / 2 - qw
                                                       : -qw / 2;
                qy0 = -qh / 2;
                x0 = qx0;
                y0 = qy0;
                x1 = qx0 + qw;
                y1 = qy0 + qh;
                break;
            }
        }
        if (x1 - x0 <= 0.0f || y1 - y0 <= 0.0f || qw <= 0.0f || qh <= 0.0f)
            continue;
        if (item.kind == DrawItem::Kind::Image &&
            item.image->fillMethod == engine::FillMethod::Radial360 &&
            item.image->fillAmount < 1.0f) {
            ++stats_.items;
            Poly pie;
            RadialFill(pie, w, h, item.image->fillOrigin, item.image->fillAmount);
            Emit(tex, item, pie, qx0, qy0, qw, qh);
            continue;
        }
        ++stats_.items;
        Poly quad;
        quad.Push({x0, y0});
        quad.Push({x1, y0});
        quad.Push({x1, y1});
        quad.Push({x0, y1});
        const bool upright =
            std::fabs(item.toScreen.b) < 1e-6f && std::fabs(item.toScreen.c) < 1e-6f;
        bool rectClip = false;
        if (item.clipped && upright) {
            // Worked out once for each mask in a range: the items under a
            // list's mask are many.
            if (item.mask != rectMask) {
                rectMask = item.mask;
                rectMaskState = RectMask::None;
                const engine::Node* mn = engine.TryGet(rectMask);
                if (mn != nullptr && mn->image &&
                    !(mn->image->fillMethod == engine::FillMethod::Vertical &&
                      mn->image->fillAmount < 1.0f) &&
                    cache_.book().MaskOutline(mn->image->sprite) == nullptr) {
                    const Affine mm = engine.NodeToScreen(rectMask);
                    if (std::fabs(mm.b) < 1e-6f && std::fabs(mm.c) < 1e-6f) {
                        const Vec2 a = mm.Apply({-mn->size.x / 2, -mn->size.y / 2});
                        const Vec2 b = mm.Apply({mn->size.x / 2, mn->size.y / 2});
                        const int left = static_cast<int>(std::lround(std::min(a.x, b.x)));
                        const int right = static_cast<int>(std::lround(std::max(a.x, b.x)));
                        const int top =
                            static_cast<int>(std::lround(screenHeight_ - std::max(a.y, b.y)));
                        const int bottom =
                            static_cast<int>(std::lround(screenHeight_ - std::min(a.y, b.y)));
                        rectMaskRect = {left, top, right - left, bottom - top};
                        rectMaskState =
                            right <= left || bottom <= top ? RectMask::Unseen : RectMask::Rect;
                    }
                }
            }
            if (rectMaskState == RectMask::Unseen)
                continue;  // nothing of the mask is seen
            if (rectMaskState == RectMask::Rect) {
                SetClip(&rectMaskRect);
                rectClip = true;
            }
        }
        if (!rectClip)
            SetClip(nullptr);
        if (!item.clipped || rectClip) {
            // Upright pictures take SDL's own copy, much faster than triangles
            // on the software renderer.
            const Affine& m = item.toScreen;
            const bool whole = x0 == -w / 2 && x1 == w / 2 && y0 == -h / 2 && y1 == h / 2;
            if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f && pic && pic->slice > 0 &&
                whole && m.a > 0 && m.d > 0)
                CopySliced(*pic, item.image->sprite, item, w, h);
            else if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f)
                Copy(tex, item, x0, y0, x1, y1, qx0, qy0, qw, qh, pic,
                     item.kind == DrawItem::Kind::Image ? &item.image->sprite : item.sprite);
            else
                Emit(tex, item, quad, qx0, qy0, qw, qh);
            continue;
        }
        const engine::NodeId mask = item.mask;
        if (!mask) {
            Emit(tex, item, quad, qx0, qy0, qw, qh);
            continue;
        }
        if (mask != lastMask) {
            lastMask = mask;
            const engine::Node* mn = engine.TryGet(mask);
            maskToScreen = engine.NodeToScreen(mask);
            maskSize = mn->size;
            const engine::Image& mi = *mn->image;
            maskTop = mi.fillMethod == engine::FillMethod::Vertical && mi.fillOrigin == 0
                          ? std::clamp(mi.fillAmount, 0.0f, 1.0f)
                          : 1.0f;
            outline = cache_.book().MaskOutline(mi.sprite);
            if (!outline)
                outline = &kRectOutline;
        }
        // An item wholly inside the glass (a "?" mark) is drawn in one piece:
        // cut into bands, a translucent one would show seams.
        const auto& o = *outline;
        if (InsideOutline(o, maskTop, maskSize, maskToScreen.Inverse() * item.toScreen, x0, y0, x1,
                          y1)) {
            Emit(tex, item, quad, qx0, qy0, qw, qh);
            continue;
        }
        // Mask units -> this item's units; each band of the glass outline is
        // convex, so the cut pieces never overlap.
        const Affine toItem = item.toScreen.Inverse() * maskToScreen;
        for (size_t i = 1; i < o.size(); ++i) {
            float v0 = o[i - 1].x, v1 = o[i].x, hw0 = o[i - 1].y, hw1 = o[i].y;
            if (v0 >= maskTop)
                break;
            if (v1 > maskTop) {
                hw1 = hw0 + (hw1 - hw0) * (maskTop - v0) / (v1 - v0);
                v1 = maskTop;
            }
            const Vec2 band[4] = {
                toItem.Apply({-hw0 * maskSize.x, (v0 - 0.5f) * maskSize.y}),
                toItem.Apply({hw0 * maskSize.x, (v0 - 0.5f) * maskSize.y}),
                toItem.Apply({hw1 * maskSize.x, (v1 - 0.5f) * maskSize.y}),
                toItem.Apply({-hw1 * maskSize.x, (v1 - 0.5f) * maskSize.y}),
            };
            Poly piece = quad;
            ClipConvex(piece, band, 4);
            Emit(tex, item, piece, qx0, qy0, qw, qh);
        }
    }
}

void SdlRenderer::Render(const engine::Engine& engine) {
    ++frame_;
    stats_ = {};
    textMs_ = 0;
    list_.Build(engine);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    screenHeight_ = static_cast<float>(oh);
    screenWidth_ = static_cast<float>(ow);
    // Pictures are drawn for the UI canvas's pixels per unit.
    if (oh > 0)
        cache_.SetPixelScale(engine.camera().CanvasScale());
    cleared_ = false;  // cleared before the first drawing, unless that covers the screen
    batchTexture_ = nullptr;
    // On the software renderer our loops draw into the window's pixels, and
    // the still layer's pictures are pixels of ours.
    const bool own = draw_.BeginFrame();
    still_.SetOwnPixels(own);
    // What has stood still is drawn once into the still layer (added to it
    // as more of the list comes to rest) and copied each frame.
    const int still = stillPrefix_.Update(list_);
    stats_.stillPrefix = still;
    still_.Fit(ow, oh, cache_.pixelScale());
    if (still < still_.items())
        still_.Drop(still);
    size_t first = 0;
    bool passingLook = false;
    // Faint items at its end are left out, so one that turns visible (a
    // popup's dimmer taking a hidden item's place) does not void the picture.
    int upTo = still;
    while (upTo > still_.items() && engine::DrawsNothing(list_.items[upTo - 1]))
        --upTo;
    if (upTo > still_.items() && still_.BeginDrawing()) {
        if (own)
            draw_.SetTarget(still_.pixels());
        cleared_ = still_.items() > 0;  // a new picture is cleared first
        const int waiting = cache_.waiting();
        passing_ = 0;
        DrawRange(engine, static_cast<size_t>(still_.items()), static_cast<size_t>(upTo));
        SetClip(nullptr);
        Flush();
        ClearOnce();
        batchTexture_ = nullptr;
        still_.EndDrawing(upTo);
        if (own)
            draw_.SetTarget(draw_.window());
        // A picture drawn scaled until its exact size is made, or a text
        // stretched until drawn anew, is a passing look: used for this frame
        // only, so the layer never keeps it.
        passingLook = cache_.waiting() != waiting || passing_ > 0;
        stats_.waited = cache_.waiting() - waiting;
        stats_.stretched = passing_;
    }
    if (still_.items() > 0) {
        // With our pixels, only what the last frame drew over the layer is
        // copied back, where that is known (draw_calls.h).
        still_.CopyToWindow(own ? &draw_.window() : nullptr, own ? draw_.drawnOver() : nullptr);
        if (own)
            draw_.StartDrawnOver();
        ++stats_.batches;
        cleared_ = true;
        first = static_cast<size_t>(still_.items());
    }
    stats_.stillItems = still_.items();
    if (passingLook)
        still_.Drop(first > 0 ? static_cast<int>(first) - 1 : 0);
    DrawRange(engine, first, list_.items.size());

    SetClip(nullptr);
    Flush();
    ClearOnce();
    // What the still layer shows is not drawn, yet drawn again when the layer
    // goes: its pictures and texts are kept meanwhile (a popup closing would
    // otherwise draw the background anew, 17 ms at 720 x 1280).
    const bool letGo = still_.items() == 0;
    cache_.EndFrame(letGo);
    // Texts of nodes that were not drawn this frame let their textures go.
    for (size_t i = 0; letGo && i < texts_.size();) {
        if (texts_[i].lastFrame + 120 < frame_) {
            if (texts_[i].texture)
                SDL_DestroyTexture(texts_[i].texture);
            texts_[i] = std::move(texts_.back());
            texts_.pop_back();
        } else {
            ++i;
        }
    }
}

void SdlRenderer::Present() {
    SDL_RenderPresent(renderer_);
}

base::Result<void> SdlRenderer::SaveScreenshot(const std::string& path) const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0)
        return base::MakeError(std::string("cannot read the window size: ") + SDL_GetError());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s)
        return base::MakeError(std::string("cannot make a surface: ") + SDL_GetError());
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) !=
        0) {
        std::string err = SDL_GetError();
        SDL_FreeSurface(s);
        return base::MakeError("cannot read the window's pixels: " + err);
    }
    auto saved = SavePngFile(s, path);
    SDL_FreeSurface(s);
    return saved;
}

}  // namespace frontend
