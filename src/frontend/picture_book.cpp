#include "frontend/picture_book.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/log.h"
#include "base/resources.h"
#include "frontend/detail/glass_svg.h"
#include "frontend/glass_profile.h"
#include "frontend/svg_pictures.h"

namespace frontend {
namespace {

using detail::GlassPart;
using detail::GlassSvg;
using detail::OutlineSvg;
using detail::SvgColor;
using engine::Vec2;
constexpr float kPi = 3.14159265f;
constexpr float kGlassInset = 0.045f;  // outline thickness, fraction of the glass width
// The own sizes of the skins' tile pictures ("skin:<id>"): the background's,
// the lid's and the glass's proportions in a 150-unit box.
constexpr Vec2 kSkinTheme{150.0f * 720 / 1280, 150};
constexpr Vec2 kSkinTube{150.0f * 258 / 460, 150};
constexpr Vec2 kSkinLid{150, 150.0f * 75 / 200};
const char* const kShapes[] = {"classic", "slim",      "flask",  "round",
                               "square",  "hourglass", "potion", "test_tube"};

float Hash(int i) {
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (x & 0xFFFF) / 65535.0f;
}

// "tube/outline:<shape>:<ring>": the shape and the ring's width (1..200 units).
bool ParseOutline(std::string_view rest, std::string_view& shape, int& ring) {
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    shape = rest.substr(0, colon);
    const std::string_view digits = rest.substr(colon + 1);
    if (digits.empty() || digits.size() > 3)
        return false;
    ring = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        ring = ring * 10 + (c - '0');
    }
    return ring >= 1 && ring <= 200;
}

Bitmap Glass(const engine::Picture* pic, std::string_view shape, GlassPart part, int w, int h) {
    auto b = RasterizeSvg(GlassSvg(pic, shape, part), w, h);
    if (!b) {
        base::log::Error("glass picture {}: {}", shape, b.error());
        return Bitmap(1, 1);
    }
    return std::move(*b);
}

// A lid as an SVG document on its 200 x 75 box, from its shape and two colours.
std::string LidSvg(const engine::Picture& pic) {
    const Rgba body =
        ParseHexColor(pic.colors.empty() ? "" : pic.colors[0], {0.78f, 0.55f, 0.35f, 1});
    const Rgba acc =
        ParseHexColor(pic.colors.size() > 1 ? pic.colors[1] : "", {0.5f, 0.35f, 0.2f, 1});
    const std::string b = SvgColor(body), a = SvgColor(acc);
    char buf[200];
    auto rect = [&](const std::string& fill, float x0, float y0, float x1, float y1, float r) {
        std::snprintf(buf, sizeof buf,
                      "<rect %s x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\"/>",
                      fill.c_str(), x0, y0, x1 - x0, y1 - y0, r);
        return std::string(buf);
    };
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"75\" viewBox=\"0 0 200 "
        "75\">";
    const std::string& shape = pic.shape;
    if (shape == "cork") {
        // Grain lines inside the body, the same on both sides, clear of its
        // round ends.
        svg += rect(b, 28, 1.5f, 172, 73.5f, 12);
        for (float x : {52.0f, 76.0f, 100.0f, 124.0f, 148.0f})
            svg += rect(a, x - 2, 1.5f, x + 2, 73.5f, 0);
    } else if (shape == "cap") {
        svg += rect(b, 6, 1.5f, 194, 73.5f, 16) + rect(a, 6, 52.5f, 194, 73.5f, 0);
    } else if (shape == "dome") {
        svg +=
            "<path " + b + " d=\"M8 75 A92 73.5 0 0 1 192 75 Z\"/>" + rect(a, 6, 58.5f, 194, 75, 0);
    } else if (shape == "crown") {
        svg +=
            "<path " + b +
            " d=\"M12 75 L12 41 L12 0 L41.3 41 L70.6 0 L100 41 L129.4 0 L158.7 41 L188 0 L188 75 "
            "Z\"/>";
        for (float x : {60.0f, 100.0f, 140.0f}) {
            std::snprintf(buf, sizeof buf, "<circle %s cx=\"%.1f\" cy=\"58.5\" r=\"10\"/>",
                          a.c_str(), x);
            svg += buf;
        }
    } else if (shape == "flat") {
        svg += rect(b, 2, 15, 198, 60, 8) + rect(a, 2, 51, 198, 60, 0);
    } else if (shape == "screw") {
        svg += rect(b, 10, 1.5f, 190, 73.5f, 10);
        for (float y = 0; y < 75; y += 15)
            svg += rect(a, 10, 75 - y - 4.5f, 190, 75 - y, 0);
    } else if (shape == "heart") {
        svg += "<path " + b +
               " d=\"M100 72 C60 50 48 34 48 20 C48 8 58 2 70 2 C84 2 94 10 100 20 C106 10 116 2 "
               "130 2 "
               "C142 2 152 8 152 20 C152 34 140 50 100 72 Z\"/>";
    } else if (shape == "star") {
        std::string d;
        for (int k = 0; k < 10; ++k) {
            const float ang = -kPi / 2 + k * kPi / 5, r = k % 2 == 0 ? 40.0f : 18.0f;
            std::snprintf(buf, sizeof buf, "%s%.1f %.1f ", k == 0 ? "M" : "L",
                          100 + r * std::cos(ang), 37.5f + r * std::sin(ang));
            d += buf;
        }
        svg += "<path " + b + " d=\"" + d + "Z\"/>" + rect(a, 10, 63, 190, 75, 0);
    } else if (shape == "gem") {
        // A cut stone on a band.
        svg += rect(a, 14, 52, 186, 75, 6) + "<path " + b +
               " d=\"M60 52 L40 22 L70 2 L130 2 L160 22 L140 52 Z\"/>" +
               "<path fill=\"#FFFFFF\" fill-opacity=\"0.45\" d=\"M70 2 L86 22 L40 22 Z M114 22 "
               "L130 2 L160 22 Z\"/>";
    } else if (shape == "knob") {
        svg += rect(b, 8, 30, 192, 75, 10) + rect(a, 8, 30, 192, 40, 0) + "<circle " + b +
               " cx=\"100\" cy=\"18\" r=\"17\"/>";
    } else if (shape == "wax") {
        // A wax seal: a round blob with a drip each side over a cork (mirror-symmetric,
        // as every lid: a tube may show it flipped).
        svg += rect(a, 30, 30, 170, 75, 10) + "<path " + b +
               " d=\"M30 34 C30 8 60 0 100 0 C140 0 170 8 170 34 L170 48 C160 48 "
               "158 64 150 64 C142 64 140 46 130 46 L70 46 C60 46 58 64 50 64 C42 64 40 48 30 48 "
               "Z\"/><circle fill=\"#FFFFFF\" fill-opacity=\"0.3\" cx=\"100\" cy=\"22\" r=\"12\"/>";
    } else if (shape == "nut") {
        // A hex nut seen from the side: three faces, the middle one lit, on a washer.
        svg +=
            rect(a, 6, 58, 194, 75, 4) + "<path " + b +
            " d=\"M22 58 L22 8 L62 0 L138 0 L178 8 L178 58 Z\"/>" +
            "<path fill=\"#FFFFFF\" fill-opacity=\"0.35\" d=\"M62 0 L138 0 L138 58 L62 58 Z\"/>" +
            rect(a, 60, 0, 64, 58, 0) + rect(a, 136, 0, 140, 58, 0);
    } else {
        svg += rect(b, 10, 4, 190, 71, 12);
    }
    return svg + "</svg>";
}

Bitmap Lid(const engine::Picture& pic, int w, int h) {
    auto b = RasterizeSvg(LidSvg(pic), w, h);
    if (!b) {
        base::log::Error("lid picture {}: {}", pic.shape, b.error());
        return Bitmap(1, 1);
    }
    return std::move(*b);
}

// The scenes drawn over a background's gradient, on the 720 x 1280 canvas:
// silhouettes in the gradient's bottom colour darkened, and light shapes in
// white, so each background reads as a place, not only a tint.
std::string SceneSvg(const std::string& p, Rgba bottom) {
    constexpr float W = 720, H = 1280;
    char buf[200];
    auto shade = [&](float k, float alpha) {
        std::snprintf(buf, sizeof buf, "fill=\"#%02X%02X%02X\" fill-opacity=\"%.2f\"",
                      static_cast<int>(std::lround(bottom.r * k * 255)),
                      static_cast<int>(std::lround(bottom.g * k * 255)),
                      static_cast<int>(std::lround(bottom.b * k * 255)), alpha);
        return std::string(buf);
    };
    // A band from the bottom up to a line through `pts` (x, height from the bottom).
    auto ridge = [&](const std::vector<Vec2>& pts, const std::string& fill) {
        std::string d = "M0 1280 ";
        for (const Vec2& q : pts) {
            std::snprintf(buf, sizeof buf, "L%.1f %.1f ", q.x, H - q.y);
            d += buf;
        }
        return "<path " + fill + " d=\"" + d + "L720 1280 Z\"/>";
    };
    std::string out;
    if (p == "hills" || p == "sea") {
        out += "<circle cx=\"540\" cy=\"300\" r=\"110\" fill=\"#FFFFFF\" fill-opacity=\"0.35\"/>";
        for (int layer = 0; layer < 3; ++layer) {
            std::vector<Vec2> pts;
            const float base = 430.0f - 130.0f * layer, amp = 60.0f - 12.0f * layer;
            for (int k = 0; k <= 24; ++k) {
                const float x = W * k / 24;
                const float wave = p == "sea"
                                       ? std::sin(x / W * 2 * kPi * (4 + layer)) * 18
                                       : std::sin(x / W * kPi * (1.5f + layer) + layer) * amp;
                pts.push_back({x, base + wave});
            }
            out += ridge(pts, shade(0.55f + 0.15f * layer, 0.55f + 0.12f * layer));
        }
    } else if (p == "mountains") {
        out += ridge({{0, 520}, {140, 820}, {260, 600}, {400, 900}, {560, 560}, {720, 760}},
                     shade(0.75f, 0.55f));
        // Snow on the highest peaks.
        out +=
            "<path fill=\"#FFFFFF\" fill-opacity=\"0.7\" d=\"M400 380 L360 470 L392 450 L412 "
            "470 L440 455 Z M140 460 L110 525 L140 510 L165 522 Z\"/>";
        out += ridge({{0, 300}, {180, 460}, {330, 330}, {520, 500}, {720, 340}}, shade(0.5f, 0.8f));
    } else if (p == "city") {
        std::string windows;
        float x = 0;
        for (int i = 0; x < W; ++i) {
            const float w = 60 + 50 * Hash(i * 7), h = 220 + 380 * Hash(i * 7 + 1);
            std::snprintf(buf, sizeof buf,
                          "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>", x, H - h,
                          w - 6, h);
            out += buf;
            for (float wy = H - h + 24; wy < H - 40; wy += 46) {
                for (float wx = x + 12; wx < x + w - 24; wx += 26) {
                    if (Hash(static_cast<int>(wx * 13 + wy)) < 0.45f)
                        continue;
                    std::snprintf(buf, sizeof buf,
                                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"18\"/>", wx,
                                  wy);
                    windows += buf;
                }
            }
            x += w;
        }
        out = "<g " + shade(0.45f, 0.9f) + ">" + out +
              "</g><g fill=\"#FFE28A\" fill-opacity=\"0.75\">" + windows +
              "</g><circle cx=\"560\" cy=\"220\" r=\"70\" fill=\"#FFF6D8\" fill-opacity=\"0.8\"/>";
    } else if (p == "clouds") {
        for (int i = 0; i < 7; ++i) {
            const float cx = Hash(i * 11) * W, cy = 120 + i * 165.0f,
                        r = 50 + 30 * Hash(i * 11 + 1);
            std::snprintf(
                buf, sizeof buf,
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/><circle cx=\"%.1f\" cy=\"%.1f\" "
                "r=\"%.1f\"/><circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>",
                cx, cy, r, cx + r, cy + r * 0.3f, r * 0.8f, cx - r, cy + r * 0.35f, r * 0.7f);
            out += buf;
        }
        out = "<g fill=\"#FFFFFF\" fill-opacity=\"0.3\">" + out + "</g>";
    } else if (p == "diamonds") {
        for (float y = 0; y < H + 80; y += 80) {
            for (float x = (static_cast<int>(y / 80) % 2) * 40.0f; x < W + 40; x += 80) {
                std::snprintf(buf, sizeof buf, "<path d=\"M%.0f %.0f l30 -40 l30 40 l-30 40 Z\"/>",
                              x - 30, y);
                out += buf;
            }
        }
        out = "<g fill=\"#FFFFFF\" fill-opacity=\"0.1\">" + out + "</g>";
    }
    return out;
}

// A background as an SVG document on the 720 x 1280 canvas: the gradient of
// its two colours and the pattern over it in white.
std::string BackgroundSvg(const engine::Picture& pic) {
    constexpr float W = 720, H = 1280;
    const Rgba top = ParseHexColor(pic.colors.empty() ? "" : pic.colors[0], {0.5f, 0.8f, 0.95f, 1});
    const Rgba bottom =
        ParseHexColor(pic.colors.size() > 1 ? pic.colors[1] : "", {0.2f, 0.4f, 0.8f, 1});
    auto hex = [](Rgba c) {
        char b[16];
        std::snprintf(b, sizeof b, "#%02X%02X%02X", static_cast<int>(std::lround(c.r * 255)),
                      static_cast<int>(std::lround(c.g * 255)),
                      static_cast<int>(std::lround(c.b * 255)));
        return std::string(b);
    };
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"1280\" "
        "viewBox=\"0 0 720 1280\" preserveAspectRatio=\"none\"><defs><linearGradient id=\"g\" "
        "x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" +
        hex(top) + "\"/><stop offset=\"1\" stop-color=\"" + hex(bottom) +
        "\"/></linearGradient></defs><rect width=\"720\" height=\"1280\" fill=\"url(#g)\"/>";
    char buf[160];
    const std::string& p = pic.pattern;
    std::string shapes;
    if (p == "bubbles") {
        for (int i = 0; i < 18; ++i) {
            const float r = (0.02f + 0.07f * Hash(i * 3 + 2)) * W;
            std::snprintf(buf, sizeof buf,
                          "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" stroke-width=\"%.1f\"/>",
                          Hash(i * 3) * W, (1 - Hash(i * 3 + 1)) * H, r * 0.9f, r * 0.2f);
            shapes += buf;
        }
        svg += "<g fill=\"none\" stroke=\"#FFFFFF\" stroke-opacity=\"0.13\">" + shapes + "</g>";
    } else if (p == "waves" || p == "stripes") {
        // Wavy bands across (waves) or diagonal bands (stripes), as polygons.
        const bool waves = p == "waves";
        const float period = waves ? W / 6 : 0.16f * W,
                    band = (waves ? 0.22f : 0.05f / 0.16f) * period;
        for (float c = -H - W; c < H + W; c += period) {
            std::string d;
            for (int k = 0; k <= 48; ++k) {
                const float x = W * k / 48;
                const float y = waves ? c - 0.25f * period * std::sin(x / W * 2 * kPi * 2) : c + x;
                std::snprintf(buf, sizeof buf, "%s%.1f %.1f ", k == 0 ? "M" : "L", x, y);
                d += buf;
            }
            for (int k = 48; k >= 0; --k) {
                const float x = W * k / 48;
                const float y =
                    (waves ? c - 0.25f * period * std::sin(x / W * 2 * kPi * 2) : c + x) - band;
                std::snprintf(buf, sizeof buf, "L%.1f %.1f ", x, y);
                d += buf;
            }
            shapes += "<path d=\"" + d + "Z\"/>";
        }
        svg += "<g fill=\"#FFFFFF\" fill-opacity=\"0.13\">" + shapes + "</g>";
    } else if (p == "dots") {
        for (float y = H - 0.05f * W; y > -20; y -= 0.1f * W) {
            for (float x = 0.05f * W; x < W + 20; x += 0.1f * W) {
                std::snprintf(buf, sizeof buf, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>", x, y,
                              0.012f * W);
                shapes += buf;
            }
        }
        svg += "<g fill=\"#FFFFFF\" fill-opacity=\"0.24\">" + shapes + "</g>";
    } else if (p == "hexagons") {
        // A honeycomb of outlined cells, brighter towards the top.
        constexpr float r = 46, dx = r * 1.5f, dy = r * 1.7320508f;
        for (int col = 0; col * dx < W + r; ++col) {
            for (float cy = (col % 2) * dy / 2; cy < H + dy; cy += dy) {
                std::string d;
                for (int k = 0; k < 6; ++k) {
                    const float a = k * kPi / 3;
                    std::snprintf(buf, sizeof buf, "%s%.1f %.1f ", k == 0 ? "M" : "L",
                                  col * dx + r * 0.9f * std::cos(a), cy + r * 0.9f * std::sin(a));
                    d += buf;
                }
                std::snprintf(buf, sizeof buf, "%.2f", 0.08f + 0.22f * (1 - cy / H));
                shapes += "<path stroke-opacity=\"" + std::string(buf) + "\" d=\"" + d + "Z\"/>";
            }
        }
        svg += "<g fill=\"none\" stroke=\"#7FE3FF\" stroke-width=\"5\">" + shapes + "</g>";
    } else if (p == "stars") {
        for (int i = 0; i < 24; ++i) {
            const float cx = Hash(i * 5) * W, cy = (1 - Hash(i * 5 + 1)) * H;
            const float r = (0.012f + 0.02f * Hash(i * 5 + 2)) * W;
            std::string d;
            for (int k = 0; k < 10; ++k) {
                const float a = -kPi / 2 + k * kPi / 5, rr = k % 2 == 0 ? r : r * 0.45f;
                std::snprintf(buf, sizeof buf, "%s%.1f %.1f ", k == 0 ? "M" : "L",
                              cx + rr * std::cos(a), cy + rr * std::sin(a));
                d += buf;
            }
            shapes += "<path d=\"" + d + "Z\"/>";
        }
        svg += "<g fill=\"#FFFFFF\" fill-opacity=\"0.35\">" + shapes + "</g>";
    } else {
        svg += SceneSvg(p, bottom);
    }
    return svg + "</svg>";
}

Bitmap Background(const engine::Picture& pic, int w, int h) {
    auto b = RasterizeSvg(BackgroundSvg(pic), w, h);
    if (!b) {
        base::log::Error("background picture: {}", b.error());
        return Bitmap(1, 1);
    }
    return std::move(*b);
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
        names_.push_back(std::string("tube/front:") + s);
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
    if (skin.typeSkin == 1) {
        // The glass of this very skin ("<shape>.<id>"), as the board draws it.
        const std::string key = skin.picture.shape + "." + id;
        names_.push_back("tube/glass:" + key);
        names_.push_back("tube/mask:" + key);
        names_.push_back("tube/front:" + key);
        GlassShape gs;
        gs.neck = skin.picture.neck;
        gs.roundness = skin.picture.roundness;
        masks_["tube/mask:" + key] =
            InsetOutline(GlassOutline(skin.picture.shape, gs), kGlassInset, gs.aspect);
    }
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

std::vector<std::string> PictureBook::AheadNames() const {
    std::vector<std::string> out;
    for (const std::string& n : names_) {
        if (n.rfind("skin:", 0) == 0 || n.rfind("lid:", 0) == 0 || n.rfind("ui/", 0) == 0 ||
            n.rfind("tube/glass:", 0) == 0 || n.rfind("icon/", 0) == 0)
            out.push_back(n);
    }
    return out;
}

const PictureBook::Skin* PictureBook::FindSkin(int id) const {
    for (const Skin& s : skins_) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

const engine::Picture* PictureBook::GlassPicture(std::string_view key,
                                                 std::string_view& shape) const {
    const size_t dot = key.find('.');
    shape = key.substr(0, dot);
    if (dot == std::string_view::npos)
        return TubePicture(shape);
    int id = 0;
    const std::string_view digits = key.substr(dot + 1);
    if (digits.empty() || digits.size() > 6)
        return TubePicture(shape);
    for (char c : digits) {
        if (c < '0' || c > '9')
            return TubePicture(shape);
        id = id * 10 + (c - '0');
    }
    const Skin* k = FindSkin(id);
    // An id of another kind or shape: the shape's own first skin.
    if (k == nullptr || k->typeSkin != 1 || k->picture.shape != shape)
        return TubePicture(shape);
    return &k->picture;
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
    if (has("tube/glass:") || has("tube/mask:") || has("tube/front:"))
        return Vec2{258, 460};
    if (has("tube/outline:")) {
        std::string_view shape;
        int ring = 0;
        if (!ParseOutline(name.substr(13), shape, ring))
            return std::nullopt;
        return Vec2{258.0f + 2.0f * static_cast<float>(ring),
                    460.0f + 2.0f * static_cast<float>(ring)};
    }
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
        // A skin's tile picture fits a 150-unit box, the size the shop and
        // the gallery show it at: there it is copied pixel for pixel, with
        // no second drawing at the tile's size.
        return k->typeSkin == 0 ? kSkinTheme : k->typeSkin == 2 ? kSkinLid : kSkinTube;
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
    // Baked pictures (the web build) are of one resolution, whatever their name.
    if (files_ && !files_->Scalable() && files_->Find(name))
        return false;
    return name.substr(0, 5) == "tube/" || name.substr(0, 5) == "skin:" ||
           name.substr(0, 3) == "bg:" || name.substr(0, 4) == "lid:" ||
           (files_ && files_->Find(name));
}

std::optional<DrawnPicture> PictureBook::Draw(std::string_view name, float pixelScale) const {
    const std::optional<Vec2> size = Size(name);
    if (!size)
        return std::nullopt;
    int w = 0, h = 0;
    PixelSize(*size, pixelScale, w, h);
    return DrawAtPixels(name, w, h);
}

std::optional<DrawnPicture> PictureBook::DrawAtPixels(std::string_view name, int width,
                                                      int height) const {
    std::optional<DrawnPicture> pic = DrawBitmap(name, width, height);
    if (pic) {
        if (auto size = Size(name))
            pic->size = *size;
    }
    return pic;
}

std::optional<DrawnPicture> PictureBook::DrawBitmap(std::string_view name, int w, int h) const {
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
    // Pictures baked ahead of time (the web build) carry the generated names too.
    if (files_ && files_->Find(name)) {
        auto b = files_->RasterizeAt(name, w, h);
        if (!b) {
            base::log::Error("picture \"{}\": {}", name, b.error());
            return std::nullopt;
        }
        return DrawnPicture{std::move(*b), {}};
    }
    std::string_view shape;
    if (auto s = after("tube/glass:")) {
        const engine::Picture* pic = GlassPicture(*s, shape);
        return DrawnPicture{Glass(pic, shape, GlassPart::Glass, w, h), {258, 460}};
    }
    if (auto s = after("tube/mask:")) {
        const engine::Picture* pic = GlassPicture(*s, shape);
        return DrawnPicture{Glass(pic, shape, GlassPart::Mask, w, h), {258, 460}};
    }
    if (auto s = after("tube/front:")) {
        const engine::Picture* pic = GlassPicture(*s, shape);
        return DrawnPicture{Glass(pic, shape, GlassPart::Front, w, h), {258, 460}};
    }
    if (auto s = after("tube/outline:")) {
        std::string_view key;
        int ring = 0;
        if (!ParseOutline(*s, key, ring))
            return std::nullopt;
        const engine::Picture* pic = GlassPicture(key, shape);
        auto b = RasterizeSvg(OutlineSvg(pic, shape, ring), w, h);
        if (!b) {
            base::log::Error("outline picture {}: {}", name, b.error());
            return std::nullopt;
        }
        return DrawnPicture{std::move(*b), *Size(name)};
    }
    if (auto s = after("lid:")) {
        const Skin* k = skinId(*s);
        if (!k || k->typeSkin != 2)
            return std::nullopt;
        return DrawnPicture{Lid(k->picture, w, h), {200, 75}};
    }
    if (auto s = after("bg:")) {
        const Skin* k = skinId(*s);
        if (!k || k->typeSkin != 0)
            return std::nullopt;
        return DrawnPicture{Background(k->picture, w, h), {720, 1280}};
    }
    if (auto s = after("skin:")) {
        const Skin* k = skinId(*s);
        if (!k)
            return std::nullopt;
        if (k->typeSkin == 0)
            return DrawnPicture{Background(k->picture, w, h), kSkinTheme};
        if (k->typeSkin == 2)
            return DrawnPicture{Lid(k->picture, w, h), kSkinLid};
        return DrawnPicture{Glass(&k->picture, k->picture.shape, GlassPart::Whole, w, h),
                            kSkinTube};
    }
    return std::nullopt;
}

}  // namespace frontend
