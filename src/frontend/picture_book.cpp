#include "frontend/picture_book.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/log.h"
#include "frontend/glass_profile.h"

namespace frontend {
namespace {

using engine::Vec2;
constexpr float kPi = 3.14159265f;
constexpr float kGlassInset = 0.045f;  // outline thickness, fraction of the glass width
const char* const kShapes[] = {"classic", "slim",      "flask",  "round",
                               "square",  "hourglass", "potion", "test_tube"};

using Inside = std::function<float(float u, float v)>;  // coverage 0..1 of a sample

// Paints `c` wherever `inside` holds, with 4 samples per pixel for soft edges.
// u runs -0.5..0.5 left to right, v 0 at the bottom .. 1 at the top.
void Paint(Bitmap& b, Rgba c, const Inside& inside) {
    static constexpr float kOff[4][2] = {
        {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            float cover = 0;
            for (const auto& o : kOff) {
                float u = (x + o[0]) / b.width - 0.5f;
                float v = 1.0f - (y + o[1]) / b.height;
                cover += inside(u, v);
            }
            b.Blend(x, y, c, cover * 0.25f);
        }
    }
}

float Box(float u, float v, float x0, float y0, float x1, float y1) {
    return u >= x0 && u <= x1 && v >= y0 && v <= y1 ? 1.0f : 0.0f;
}

// A rounded rectangle centred in the picture; r in width units, aspect h/w.
float RoundRect(float u, float v, float hw, float hh, float r, float aspect) {
    float x = std::fabs(u), y = std::fabs((v - 0.5f) * aspect);
    float ex = hw, ey = hh * aspect;
    if (x > ex || y > ey)
        return 0;
    if (x > ex - r && y > ey - r) {
        float dx = x - (ex - r), dy = y - (ey - r);
        return dx * dx + dy * dy <= r * r ? 1.0f : 0.0f;
    }
    return 1;
}

float Circle(float u, float v, float cx, float cy, float r, float aspect) {
    float dx = u - cx, dy = (v - cy) * aspect;
    return dx * dx + dy * dy <= r * r ? 1.0f : 0.0f;
}

bool InPolygon(float x, float y, const Vec2* p, int n) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

float Star(float u, float v, float cx, float cy, float r, float aspect) {
    Vec2 p[10];
    for (int i = 0; i < 10; ++i) {
        float a = kPi / 2 + i * kPi / 5;
        float rr = i % 2 == 0 ? r : r * 0.45f;
        p[i] = {cx + rr * std::cos(a), cy * aspect + rr * std::sin(a)};
    }
    return InPolygon(u, v * aspect, p, 10) ? 1.0f : 0.0f;
}

float Hash(int i) {
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (x & 0xFFFF) / 65535.0f;
}

Bitmap Glass(const engine::Picture* pic, std::string_view shape, bool mask) {
    Bitmap b(160, 286);
    GlassShape gs;
    gs.neck = pic ? pic->neck : 1.0f;
    gs.roundness = pic ? pic->roundness : 1.0f;
    const auto outer = GlassOutline(shape, gs);
    const auto inner = InsetOutline(outer, kGlassInset, gs.aspect);
    auto in = [](const std::vector<Vec2>& o, float u, float v) {
        return std::fabs(u) <= HalfWidthAt(o, v);
    };
    if (mask) {
        Paint(b, {1, 1, 1, 0.10f}, [&](float u, float v) { return in(inner, u, v) ? 1.f : 0.f; });
        return b;
    }
    Rgba body = ParseHexColor(pic && !pic->colors.empty() ? pic->colors[0] : "", {1, 1, 1, 0.25f});
    Rgba line = ParseHexColor(pic && pic->colors.size() > 1 ? pic->colors[1] : "", {1, 1, 1, 1});
    Paint(b, body, [&](float u, float v) { return in(inner, u, v) ? 1.f : 0.f; });
    Paint(b, line,
          [&](float u, float v) { return in(outer, u, v) && !in(inner, u, v) ? 1.f : 0.f; });
    // A soft highlight down the left side reads as glass.
    Paint(b, {1, 1, 1, 0.35f}, [&](float u, float v) {
        float hw = HalfWidthAt(inner, v);
        return v > 0.12f && v < 0.9f && u > -hw * 0.78f && u < -hw * 0.58f ? 1.f : 0.f;
    });
    return b;
}

Bitmap Lid(const engine::Picture& pic) {
    Bitmap b(128, 48);
    const float asp = 48.0f / 128.0f;
    Rgba body = ParseHexColor(pic.colors.empty() ? "" : pic.colors[0], {0.78f, 0.55f, 0.35f, 1});
    Rgba acc = ParseHexColor(pic.colors.size() > 1 ? pic.colors[1] : "", {0.5f, 0.35f, 0.2f, 1});
    const std::string& s = pic.shape;
    if (s == "cork") {
        Paint(b, body, [&](float u, float v) { return RoundRect(u, v, 0.36f, 0.48f, 0.06f, asp); });
        Paint(b, acc, [&](float u, float v) {
            return RoundRect(u, v, 0.36f, 0.48f, 0.06f, asp) * (std::fmod(u + 1.0f, 0.12f) < 0.02f);
        });
    } else if (s == "cap") {
        Paint(b, body, [&](float u, float v) { return RoundRect(u, v, 0.47f, 0.48f, 0.08f, asp); });
        Paint(b, acc, [&](float u, float v) { return Box(u, v, -0.47f, 0.02f, 0.47f, 0.3f); });
    } else if (s == "dome") {
        Paint(b, body, [&](float u, float v) {
            float x = u / 0.46f, y = v / 0.98f;
            return x * x + y * y <= 1.0f ? 1.f : 0.f;
        });
        Paint(b, acc, [&](float u, float v) { return Box(u, v, -0.47f, 0.0f, 0.47f, 0.22f); });
    } else if (s == "crown") {
        Paint(b, body, [&](float u, float v) {
            if (Box(u, v, -0.44f, 0.0f, 0.44f, 0.45f) > 0)
                return 1.f;
            float t = std::fmod(u + 0.44f, 0.293f) / 0.293f;  // three spikes
            float top = 0.45f + 0.55f * (1.0f - std::fabs(t * 2 - 1));
            return std::fabs(u) <= 0.44f && v <= top ? 1.f : 0.f;
        });
        Paint(b, acc, [&](float u, float v) {
            return Circle(u, v, -0.2f, 0.22f, 0.05f, asp) + Circle(u, v, 0.0f, 0.22f, 0.05f, asp) +
                   Circle(u, v, 0.2f, 0.22f, 0.05f, asp);
        });
    } else if (s == "flat") {
        Paint(b, body, [&](float u, float v) { return RoundRect(u, v, 0.49f, 0.3f, 0.04f, asp); });
        Paint(b, acc, [&](float u, float v) { return Box(u, v, -0.49f, 0.2f, 0.49f, 0.32f); });
    } else if (s == "screw") {
        Paint(b, body, [&](float u, float v) { return RoundRect(u, v, 0.45f, 0.48f, 0.05f, asp); });
        Paint(b, acc, [&](float u, float v) {
            return std::fabs(u) < 0.45f && std::fmod(v, 0.2f) < 0.06f ? 1.f : 0.f;
        });
    } else if (s == "heart") {
        Paint(b, body, [&](float u, float v) {
            float x = u * 2.2f, y = (v - 0.45f) * 2.2f * asp * 2.4f;
            float a = x * x + y * y - 1;
            return a * a * a - x * x * y * y * y <= 0 ? 1.f : 0.f;
        });
    } else if (s == "star") {
        Paint(b, body, [&](float u, float v) { return Star(u, v, 0, 0.5f, 0.2f, asp); });
        Paint(b, acc, [&](float u, float v) { return Box(u, v, -0.45f, 0.0f, 0.45f, 0.16f); });
    } else {
        Paint(b, body, [&](float u, float v) { return RoundRect(u, v, 0.45f, 0.45f, 0.06f, asp); });
    }
    return b;
}

Bitmap Background(const engine::Picture& pic, int w, int h) {
    Bitmap b(w, h);
    const float asp = static_cast<float>(h) / w;
    Rgba top = ParseHexColor(pic.colors.empty() ? "" : pic.colors[0], {0.5f, 0.8f, 0.95f, 1});
    Rgba bottom = ParseHexColor(pic.colors.size() > 1 ? pic.colors[1] : "", {0.2f, 0.4f, 0.8f, 1});
    for (int y = 0; y < h; ++y) {
        float t = static_cast<float>(y) / (h - 1);
        Rgba c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
               top.b + (bottom.b - top.b) * t, 1};
        for (int x = 0; x < w; ++x)
            b.Set(x, y, c);
    }
    const Rgba overlay{1, 1, 1, 0.13f};
    const std::string& p = pic.pattern;
    if (p == "bubbles") {
        Paint(b, overlay, [&](float u, float v) {
            float c = 0;
            for (int i = 0; i < 18; ++i) {
                float cx = Hash(i * 3) - 0.5f, cy = Hash(i * 3 + 1),
                      r = 0.02f + 0.07f * Hash(i * 3 + 2);
                float dx = u - cx, dy = (v - cy) * asp, d = std::sqrt(dx * dx + dy * dy);
                c += d <= r && d >= r * 0.8f ? 1.0f : 0.0f;
            }
            return std::min(c, 1.0f);
        });
    } else if (p == "waves") {
        Paint(b, overlay, [&](float u, float v) {
            float y = v * asp * 6 + 0.25f * std::sin(u * 2 * kPi * 2);
            return std::fmod(y, 1.0f) < 0.22f ? 1.f : 0.f;
        });
    } else if (p == "dots") {
        Paint(b, overlay, [&](float u, float v) {
            float x = std::fmod(u + 1.0f, 0.1f) - 0.05f, y = std::fmod(v * asp, 0.1f) - 0.05f;
            return x * x + y * y < 0.012f * 0.012f ? 1.f : 0.f;
        });
    } else if (p == "stripes") {
        Paint(b, overlay, [&](float u, float v) {
            return std::fmod(u + v * asp + 4, 0.16f) < 0.05f ? 1.f : 0.f;
        });
    } else if (p == "stars") {
        Paint(b, {1, 1, 1, 0.35f}, [&](float u, float v) {
            float c = 0;
            for (int i = 0; i < 24; ++i)
                c += Star(u, v, Hash(i * 5) - 0.5f, Hash(i * 5 + 1),
                          0.012f + 0.02f * Hash(i * 5 + 2), asp);
            return std::min(c, 1.0f);
        });
    }
    return b;
}

Bitmap Wave(int periods, float amplitude) {
    Bitmap b(256, 32);
    Paint(b, {1, 1, 1, 1}, [&](float u, float v) {
        return v <= 0.55f + amplitude * std::sin((u + 0.5f) * 2 * kPi * periods) ? 1.f : 0.f;
    });
    return b;
}

}  // namespace

Rgba ParseHexColor(std::string_view t, Rgba fallback) {
    if ((t.size() != 7 && t.size() != 9) || t[0] != '#')
        return fallback;
    auto hex = [&](size_t i) -> int {
        int v = 0;
        for (size_t k = i; k < i + 2; ++k) {
            char c = t[k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                return -1;
            v = v * 16 + d;
        }
        return v;
    };
    int r = hex(1), g = hex(3), b = hex(5), a = t.size() == 9 ? hex(7) : 255;
    if (r < 0 || g < 0 || b < 0 || a < 0)
        return fallback;
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

PictureBook::PictureBook() {
    for (const char* s : kShapes) {
        names_.push_back(std::string("tube/glass:") + s);
        names_.push_back(std::string("tube/mask:") + s);
    }
    for (const char* n : {"tube/layer", "tube/mark", "tube/wave0", "tube/wave1", "tube/stream",
                          "fx/confetti", "fx/spark", "fx/border", "ui/panel", "ui/button",
                          "ui/round", "ui/bar", "ui/spinner", "ui/logo"})
        names_.emplace_back(n);
    for (const char* s : kShapes) {
        GlassShape gs;
        masks_[std::string("tube/mask:") + s] =
            InsetOutline(GlassOutline(s, gs), kGlassInset, gs.aspect);
    }
}

void PictureBook::AddSkin(Skin skin) {
    const std::string id = std::to_string(skin.id);
    names_.push_back("skin:" + id);
    if (skin.typeSkin == 0)
        names_.push_back("bg:" + id);
    if (skin.typeSkin == 2)
        names_.push_back("lid:" + id);
    skins_.push_back(std::move(skin));
    // The glass of a shape follows the first tube skin of that shape.
    for (const char* s : kShapes) {
        if (const engine::Picture* p = TubePicture(s)) {
            GlassShape gs;
            gs.neck = p->neck;
            gs.roundness = p->roundness;
            masks_[std::string("tube/mask:") + s] =
                InsetOutline(GlassOutline(s, gs), kGlassInset, gs.aspect);
        }
    }
}

PictureBook PictureBook::Load(std::span<const engine::SkinPicture> skins) {
    PictureBook book;
    for (const engine::SkinPicture& skin : skins)
        book.AddSkin(skin);
    return book;
}

const PictureBook::Skin* PictureBook::FindSkin(int id) const {
    for (const Skin& s : skins_) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

const engine::Picture* PictureBook::TubePicture(std::string_view shape) const {
    for (const Skin& s : skins_) {
        if (s.typeSkin == 1 && s.picture.shape == shape)
            return &s.picture;
    }
    return nullptr;
}

const std::vector<Vec2>* PictureBook::MaskOutline(std::string_view name) const {
    auto it = masks_.find(name);
    return it == masks_.end() ? nullptr : &it->second;
}

std::optional<engine::Vec2> PictureBook::Size(std::string_view name) const {
    auto has = [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; };
    if (has("tube/glass:") || has("tube/mask:"))
        return Vec2{258, 460};
    auto skin = [&](size_t prefixLength) -> const Skin* {
        int id = 0;
        std::string_view digits = name.substr(prefixLength);
        if (digits.empty() || digits.size() > 6)
            return nullptr;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return nullptr;
            id = id * 10 + (c - '0');
        }
        return FindSkin(id);
    };
    if (has("lid:")) {
        const Skin* k = skin(4);
        return k && k->typeSkin == 2 ? std::optional<Vec2>(Vec2{200, 75}) : std::nullopt;
    }
    if (has("bg:")) {
        const Skin* k = skin(3);
        return k && k->typeSkin == 0 ? std::optional<Vec2>(Vec2{720, 1280}) : std::nullopt;
    }
    if (has("skin:")) {
        const Skin* k = skin(5);
        if (!k)
            return std::nullopt;
        return k->typeSkin == 0   ? Vec2{180, 320}
               : k->typeSkin == 2 ? Vec2{200, 75}
                                  : Vec2{129, 230};
    }
    static const std::pair<const char*, Vec2> kFixed[] = {
        {"tube/layer", {200, 100}}, {"tube/mark", {60, 60}},    {"tube/wave0", {1600, 40}},
        {"tube/wave1", {1600, 40}}, {"tube/stream", {24, 100}}, {"fx/confetti", {16, 24}},
        {"fx/spark", {24, 24}},     {"fx/border", {720, 1280}}, {"ui/panel", {400, 400}},
        {"ui/button", {240, 100}},  {"ui/round", {100, 100}},   {"ui/bar", {500, 40}},
        {"ui/spinner", {80, 80}},   {"ui/logo", {200, 200}},
    };
    for (const auto& [n, size] : kFixed) {
        if (name == n)
            return size;
    }
    return std::nullopt;
}

std::optional<DrawnPicture> PictureBook::Draw(std::string_view name) const {
    std::optional<DrawnPicture> pic = DrawBitmap(name);
    if (pic) {
        if (auto size = Size(name))
            pic->size = *size;
    }
    return pic;
}

std::optional<DrawnPicture> PictureBook::DrawBitmap(std::string_view name) const {
    auto after = [&](std::string_view prefix) -> std::optional<std::string_view> {
        if (name.substr(0, prefix.size()) != prefix)
            return std::nullopt;
        return name.substr(prefix.size());
    };
    auto skinId = [&](std::string_view digits) -> const Skin* {
        int id = 0;
        if (digits.empty() || digits.size() > 6)
            return nullptr;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return nullptr;
            id = id * 10 + (c - '0');
        }
        return FindSkin(id);
    };
    if (auto s = after("tube/glass:"))
        return DrawnPicture{Glass(TubePicture(*s), *s, false), {258, 460}};
    if (auto s = after("tube/mask:"))
        return DrawnPicture{Glass(TubePicture(*s), *s, true), {258, 460}};
    if (auto s = after("lid:")) {
        const Skin* k = skinId(*s);
        if (!k || k->typeSkin != 2)
            return std::nullopt;
        return DrawnPicture{Lid(k->picture), {200, 75}};
    }
    if (auto s = after("bg:")) {
        const Skin* k = skinId(*s);
        if (!k || k->typeSkin != 0)
            return std::nullopt;
        return DrawnPicture{Background(k->picture, 270, 480), {720, 1280}};
    }
    if (auto s = after("skin:")) {
        const Skin* k = skinId(*s);
        if (!k)
            return std::nullopt;
        if (k->typeSkin == 0)
            return DrawnPicture{Background(k->picture, 90, 160), {180, 320}};
        if (k->typeSkin == 2)
            return DrawnPicture{Lid(k->picture), {200, 75}};
        return DrawnPicture{Glass(&k->picture, k->picture.shape, false), {129, 230}};
    }
    if (name == "tube/layer") {
        Bitmap b(32, 8);
        for (int x = 0; x < 32; ++x) {
            float u = (x + 0.5f) / 32 - 0.5f;
            float shade = 1.0f - 0.5f * u * u;  // 1 in the middle, 0.875 at the sides
            for (int y = 0; y < 8; ++y)
                b.Set(x, y, {shade, shade, shade, 1});
        }
        return DrawnPicture{std::move(b), {200, 100}};
    }
    if (name == "tube/mark") {
        // A plain badge; the renderer writes a "?" over it with the font.
        Bitmap b(64, 64);
        Paint(b, {1, 1, 1, 0.18f},
              [](float u, float v) { return Circle(u, v, 0, 0.5f, 0.46f, 1); });
        return DrawnPicture{std::move(b), {60, 60}};
    }
    if (name == "tube/wave0")
        return DrawnPicture{Wave(4, 0.12f), {1600, 40}};
    if (name == "tube/wave1")
        return DrawnPicture{Wave(8, 0.22f), {1600, 40}};
    if (name == "tube/stream") {
        Bitmap b(16, 64);
        Paint(b, {1, 1, 1, 1}, [](float u, float) { return std::fabs(u) < 0.34f ? 1.f : 0.f; });
        return DrawnPicture{std::move(b), {24, 100}};
    }
    if (name == "fx/confetti") {
        Bitmap b(8, 12);
        Paint(b, {1, 1, 1, 1},
              [](float u, float v) { return Box(u, v, -0.45f, 0.05f, 0.45f, 0.95f); });
        return DrawnPicture{std::move(b), {16, 24}};
    }
    if (name == "fx/spark") {
        Bitmap b(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                float dx = (x + 0.5f) / 16 - 0.5f, dy = (y + 0.5f) / 16 - 0.5f;
                float d = std::sqrt(dx * dx + dy * dy) * 2;
                b.Set(x, y, {1, 1, 1, std::clamp(1.0f - d, 0.0f, 1.0f)});
            }
        return DrawnPicture{std::move(b), {24, 24}};
    }
    if (name == "fx/border") {
        Bitmap b(90, 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 90; ++x) {
                float dx = std::min(x + 0.5f, 90 - x - 0.5f) / 90.0f;
                float dy = std::min(y + 0.5f, 160 - y - 0.5f) / 90.0f;
                float d = std::min(dx, dy);
                float a = std::clamp(1.0f - d / 0.14f, 0.0f, 1.0f);
                b.Set(x, y, {1, 1, 1, a * a});
            }
        return DrawnPicture{std::move(b), {720, 1280}};
    }
    if (name == "ui/panel") {
        Bitmap b(128, 128);
        Paint(b, {1, 1, 1, 1},
              [](float u, float v) { return RoundRect(u, v, 0.49f, 0.49f, 0.1f, 1); });
        return DrawnPicture{std::move(b), {400, 400}};
    }
    if (name == "ui/button") {
        Bitmap b(128, 64);
        Paint(b, {0.8f, 0.8f, 0.8f, 1},
              [](float u, float v) { return RoundRect(u, v, 0.49f, 0.48f, 0.12f, 0.5f); });
        Paint(b, {1, 1, 1, 1}, [](float u, float v) {
            return v > 0.16f ? RoundRect(u, v, 0.49f, 0.48f, 0.12f, 0.5f) : 0.f;
        });
        return DrawnPicture{std::move(b), {240, 100}};
    }
    if (name == "ui/round") {
        Bitmap b(64, 64);
        Paint(b, {1, 1, 1, 1}, [](float u, float v) { return Circle(u, v, 0, 0.5f, 0.48f, 1); });
        return DrawnPicture{std::move(b), {100, 100}};
    }
    if (name == "ui/bar") {
        Bitmap b(128, 32);
        Paint(b, {1, 1, 1, 1},
              [](float u, float v) { return RoundRect(u, v, 0.49f, 0.46f, 0.11f, 0.25f); });
        return DrawnPicture{std::move(b), {500, 40}};
    }
    if (name == "ui/spinner") {
        Bitmap b(64, 64);
        Paint(b, {1, 1, 1, 1}, [](float u, float v) {
            float dx = u, dy = v - 0.5f, d = std::sqrt(dx * dx + dy * dy);
            float a = std::atan2(dy, dx);
            return d < 0.46f && d > 0.34f && a > -kPi * 0.75f ? 1.f : 0.f;
        });
        return DrawnPicture{std::move(b), {80, 80}};
    }
    if (name == "ui/logo") {
        Bitmap b(128, 128);
        // A drop: a circle with a point on top.
        Paint(b, {1, 1, 1, 1}, [](float u, float v) {
            if (Circle(u, v, 0, 0.38f, 0.3f, 1) > 0)
                return 1.f;
            return v >= 0.38f && v <= 0.95f && std::fabs(u) <= 0.3f * (0.95f - v) / 0.57f ? 1.f
                                                                                          : 0.f;
        });
        return DrawnPicture{std::move(b), {200, 200}};
    }
    return std::nullopt;
}

}  // namespace frontend
