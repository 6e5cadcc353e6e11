#include "frontend/picture_book.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "base/log.h"
#include "base/resources.h"
#include "frontend/glass_profile.h"
#include "frontend/svg_pictures.h"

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

// The glass as an SVG document drawn from the same outline as the liquid
// mask, so glass and mask match at any pixel size.
std::string SvgColor(Rgba c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "fill=\"#%02X%02X%02X\" fill-opacity=\"%.3f\"",
                  static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)),
                  static_cast<int>(std::lround(c.b * 255)), c.a);
    return buf;
}

// A closed path around an outline (both sides), in a 258 x 460 view box;
// `from`..`to` keep the heights within a band, `lo`..`hi` scale the half-width
// to a strip (-1..1 is the whole width).
std::string OutlinePath(const std::vector<Vec2>& o, float from = 0, float to = 1, float lo = -1,
                        float hi = 1) {
    constexpr float W = 258, H = 460;
    std::vector<Vec2> pts;  // (v, hw)
    from = std::max(from, o.front().x);
    to = std::min(to, o.back().x);
    pts.push_back({from, HalfWidthAt(o, from)});
    for (const Vec2& p : o) {
        if (p.x > from && p.x < to)
            pts.push_back(p);
    }
    pts.push_back({to, HalfWidthAt(o, to)});
    std::string d;
    char buf[64];
    auto point = [&](float v, float hw, bool first) {
        std::snprintf(buf, sizeof buf, "%s%.2f %.2f ", first ? "M" : "L", (0.5f + hw) * W,
                      (1.0f - v) * H);
        d += buf;
    };
    for (size_t i = 0; i < pts.size(); ++i)
        point(pts[i].x, pts[i].y * hi, i == 0);
    for (size_t i = pts.size(); i-- > 0;)
        point(pts[i].x, pts[i].y * lo, false);
    return d + "Z ";
}

std::string GlassSvg(const engine::Picture* pic, std::string_view shape, bool mask) {
    GlassShape gs;
    gs.neck = pic ? pic->neck : 1.0f;
    gs.roundness = pic ? pic->roundness : 1.0f;
    const auto outer = GlassOutline(shape, gs);
    const auto inner = InsetOutline(outer, kGlassInset, gs.aspect);
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"258\" height=\"460\" "
        "viewBox=\"0 0 258 460\">";
    if (mask) {
        svg += "<path " + SvgColor({1, 1, 1, 0.10f}) + " d=\"" + OutlinePath(inner) + "\"/>";
        return svg + "</svg>";
    }
    const Rgba body =
        ParseHexColor(pic && !pic->colors.empty() ? pic->colors[0] : "", {1, 1, 1, 0.25f});
    const Rgba line =
        ParseHexColor(pic && pic->colors.size() > 1 ? pic->colors[1] : "", {1, 1, 1, 1});
    svg += "<path " + SvgColor(body) + " d=\"" + OutlinePath(inner) + "\"/>";
    svg += "<path fill-rule=\"evenodd\" " + SvgColor(line) + " d=\"" + OutlinePath(outer) +
           OutlinePath(inner) + "\"/>";
    // A soft highlight down the left side reads as glass.
    svg += "<path " + SvgColor({1, 1, 1, 0.35f}) + " d=\"" +
           OutlinePath(inner, 0.12f, 0.9f, -0.78f, -0.58f) + "\"/>";
    return svg + "</svg>";
}

Bitmap Glass(const engine::Picture* pic, std::string_view shape, bool mask, Vec2 size,
             float pixelScale) {
    int w = 0, h = 0;
    PixelSize(size, pixelScale, w, h);
    auto b = RasterizeSvg(GlassSvg(pic, shape, mask), w, h);
    if (!b) {
        base::log::Error("glass picture {}: {}", shape, b.error());
        return Bitmap(1, 1);
    }
    return std::move(*b);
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
    for (const char* s : kShapes) {
        GlassShape gs;
        masks_[std::string("tube/mask:") + s] =
            InsetOutline(GlassOutline(s, gs), kGlassInset, gs.aspect);
    }
}

PictureBook::PictureBook(PictureBook&&) noexcept = default;
PictureBook& PictureBook::operator=(PictureBook&&) noexcept = default;
PictureBook::~PictureBook() = default;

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
    auto files = SvgPictures::Load(base::resources::Root() / "pictures");
    if (!files) {
        base::log::Error("pictures: {}; the authored pictures are missing", files.error());
        return Load(skins, nullptr);
    }
    return Load(skins, std::move(*files));
}

PictureBook PictureBook::Load(std::span<const engine::SkinPicture> skins,
                              std::unique_ptr<PictureSource> files) {
    PictureBook book;
    book.files_ = std::move(files);
    if (book.files_) {
        for (std::string& n : book.files_->Names())
            book.names_.push_back(std::move(n));
    }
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
    if (files_) {
        if (auto info = files_->Find(name))
            return info->size;
    }
    return std::nullopt;
}

float PictureBook::Slice(std::string_view name) const {
    if (files_) {
        if (auto info = files_->Find(name))
            return info->slice;
    }
    return 0;
}

bool PictureBook::Scalable(std::string_view name) const {
    return name.substr(0, 5) == "tube/" || name.substr(0, 5) == "skin:" ||
           (files_ && files_->Find(name));
}

std::optional<DrawnPicture> PictureBook::Draw(std::string_view name, float pixelScale) const {
    std::optional<DrawnPicture> pic = DrawBitmap(name, pixelScale);
    if (pic) {
        if (auto size = Size(name))
            pic->size = *size;
    }
    return pic;
}

std::optional<DrawnPicture> PictureBook::DrawBitmap(std::string_view name, float pixelScale) const {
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
        return DrawnPicture{Glass(TubePicture(*s), *s, false, {258, 460}, pixelScale), {258, 460}};
    if (auto s = after("tube/mask:"))
        return DrawnPicture{Glass(TubePicture(*s), *s, true, {258, 460}, pixelScale), {258, 460}};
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
        return DrawnPicture{Glass(&k->picture, k->picture.shape, false, {129, 230}, pixelScale),
                            {129, 230}};
    }
    if (files_ && files_->Find(name)) {
        auto b = files_->Rasterize(name, pixelScale);
        if (!b) {
            base::log::Error("picture \"{}\": {}", name, b.error());
            return std::nullopt;
        }
        return DrawnPicture{std::move(*b), {}};
    }
    return std::nullopt;
}

}  // namespace frontend
