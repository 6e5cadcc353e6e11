#include "frontend/detail/glass_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/glass_profile.h"
#include "frontend/picture_book.h"

namespace frontend::detail {
namespace {

using engine::Vec2;
constexpr float kPi = 3.14159265f;
constexpr float kGlassInset = 0.045f;  // outline thickness, fraction of the glass width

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

// The decoration of a tube skin, drawn over the liquid (`pattern` of its
// picture): it is what tells two glasses of one shape apart on a full board,
// where the liquid hides the glass behind it. Cut to the inside of the glass;
// white, light enough that every liquid colour still reads.
std::string DecorationSvg(const engine::Picture* pic, const std::vector<Vec2>& outer,
                          const std::vector<Vec2>& inner) {
    constexpr float W = 258, H = 460;
    const std::string p = pic ? pic->pattern : "none";
    const Rgba line =
        ParseHexColor(pic && pic->colors.size() > 1 ? pic->colors[1] : "", {1, 1, 1, 1});
    char buf[240];
    std::string g;
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(buf, sizeof buf, fmt, args...);
        g += buf;
    };
    // A soft highlight down the left side reads as glass, over the liquid too.
    g += "<path " + SvgColor({1, 1, 1, 0.22f}) + " d=\"" +
         OutlinePath(inner, 0.12f, 0.9f, -0.8f, -0.66f) + "\"/>";
    if (p == "stripes") {
        // Candy stripes, slanting up to the right.
        for (float x = -H; x < W + H; x += 46)
            add("<path fill=\"#FFFFFF\" fill-opacity=\"0.26\" d=\"M%.1f %.1f l14 0 l%.1f %.1f "
                "l-14 0 Z\"/>",
                x, H, H * 0.6f, -H);
    } else if (p == "frost") {
        // A frosted band round the belly, edged by two clear lines.
        add("<rect x=\"0\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#FFFFFF\" "
            "fill-opacity=\"0.45\"/>",
            H * 0.42f, W, H * 0.2f);
        for (float y : {H * 0.42f - 9, H * 0.62f + 4})
            add("<rect x=\"0\" y=\"%.1f\" width=\"%.1f\" height=\"5\" fill=\"#FFFFFF\" "
                "fill-opacity=\"0.6\"/>",
                y, W);
    } else if (p == "dots") {
        for (int row = 0; row * 38.0f < H; ++row)
            for (float x = (row % 2) * 19.0f + 10; x < W; x += 38)
                add("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"7\" fill=\"#FFFFFF\" "
                    "fill-opacity=\"0.34\"/>",
                    x, 12 + row * 38.0f);
    } else if (p == "facets") {
        // Cut glass: light and clear panels down the glass, with edges.
        for (int k = 0; k < 6; ++k) {
            const float x0 = W * (0.06f + 0.148f * k);
            if (k % 2 == 0)
                add("<rect x=\"%.1f\" y=\"0\" width=\"%.1f\" height=\"%.1f\" fill=\"#FFFFFF\" "
                    "fill-opacity=\"0.16\"/>",
                    x0, W * 0.148f, H);
            add("<rect x=\"%.1f\" y=\"0\" width=\"4\" height=\"%.1f\" fill=\"#FFFFFF\" "
                "fill-opacity=\"0.45\"/>",
                x0, H);
        }
    } else if (p == "scale") {
        // A measuring scale up the right side: a tick each tenth, long ones at the halves.
        for (int k = 1; k < 10; ++k) {
            const float y = H * (1.0f - 0.09f * k) - 10, len = k % 5 == 0 ? 70.0f : 38.0f;
            add("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"6\" fill=\"#FFFFFF\" "
                "fill-opacity=\"0.75\"/>",
                W * 0.5f + 70 - len, y, len);
        }
    } else if (p == "waves") {
        for (int k = 0; k < 4; ++k) {
            std::string d;
            const float y = H * (0.2f + 0.2f * k);
            for (int i = 0; i <= 16; ++i) {
                std::snprintf(buf, sizeof buf, "%s%.1f %.1f ", i == 0 ? "M" : "L", W * i / 16.0f,
                              y + 12 * std::sin(i * kPi / 4));
                d += buf;
            }
            g += "<path fill=\"none\" stroke=\"#FFFFFF\" stroke-opacity=\"0.45\" "
                 "stroke-width=\"7\" d=\"" +
                 d + "\"/>";
        }
    } else if (p == "stars") {
        const Vec2 at[] = {{0.32f, 0.2f},  {0.62f, 0.34f}, {0.4f, 0.5f},
                           {0.66f, 0.66f}, {0.34f, 0.8f},  {0.58f, 0.9f}};
        for (const Vec2& c : at) {
            std::string d;
            for (int k = 0; k < 10; ++k) {
                const float a = -kPi / 2 + k * kPi / 5, r = k % 2 == 0 ? 20.0f : 8.0f;
                std::snprintf(buf, sizeof buf, "%s%.1f %.1f ", k == 0 ? "M" : "L",
                              c.x * W + r * std::cos(a), (1 - c.y) * H + r * std::sin(a));
                d += buf;
            }
            g += "<path fill=\"#FFFFFF\" fill-opacity=\"0.5\" d=\"" + d + "Z\"/>";
        }
    } else if (p == "rings") {
        for (float v : {0.2f, 0.4f, 0.6f, 0.8f})
            add("<rect x=\"0\" y=\"%.1f\" width=\"%.1f\" height=\"12\" fill=\"#FFFFFF\" "
                "fill-opacity=\"0.4\"/>",
                (1 - v) * H - 6, W);
    } else if (p == "grid") {
        for (float x = 22; x < W; x += 44)
            add("<rect x=\"%.1f\" y=\"0\" width=\"4\" height=\"%.1f\" fill=\"#FFFFFF\" "
                "fill-opacity=\"0.3\"/>",
                x, H);
        for (float y = 22; y < H; y += 44)
            add("<rect x=\"0\" y=\"%.1f\" width=\"%.1f\" height=\"4\" fill=\"#FFFFFF\" "
                "fill-opacity=\"0.3\"/>",
                y, W);
    } else if (p == "diamonds") {
        for (int row = 0; row * 60.0f < H + 60; ++row)
            for (float x = (row % 2) * 40.0f; x < W + 40; x += 80)
                add("<path fill=\"none\" stroke=\"#FFFFFF\" stroke-opacity=\"0.42\" "
                    "stroke-width=\"4\" d=\"M%.1f %.1f l30 -30 l30 30 l-30 30 Z\"/>",
                    x - 30, row * 60.0f);
    }
    std::string svg = "<defs><clipPath id=\"inside\"><path d=\"" + OutlinePath(inner) +
                      "\"/></clipPath></defs><g clip-path=\"url(#inside)\">" + g + "</g>";
    if (p == "metal") {
        // A metal collar at the mouth and a band at the foot, in the outline's
        // colour with a shine: over the glass's wall as well as the liquid.
        const std::string c = SvgColor(line);
        svg += "<path " + c + " d=\"" + OutlinePath(outer, 0.86f, 1.0f) + "\"/>";
        svg += "<path " + c + " d=\"" + OutlinePath(outer, 0.0f, 0.08f) + "\"/>";
        svg += "<path " + SvgColor({1, 1, 1, 0.55f}) + " d=\"" + OutlinePath(outer, 0.9f, 0.94f) +
               OutlinePath(outer, 0.02f, 0.04f) + "\"/>";
    }
    return svg;
}

}  // namespace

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

std::string GlassSvg(const engine::Picture* pic, std::string_view shape, GlassPart part) {
    GlassShape gs;
    gs.neck = pic ? pic->neck : 1.0f;
    gs.roundness = pic ? pic->roundness : 1.0f;
    const auto outer = GlassOutline(shape, gs);
    const auto inner = InsetOutline(outer, kGlassInset, gs.aspect);
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"258\" height=\"460\" "
        "viewBox=\"0 0 258 460\">";
    if (part == GlassPart::Mask) {
        svg += "<path " + SvgColor({1, 1, 1, 0.10f}) + " d=\"" + OutlinePath(inner) + "\"/>";
        return svg + "</svg>";
    }
    if (part == GlassPart::Front)
        return svg + DecorationSvg(pic, outer, inner) + "</svg>";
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
    if (part == GlassPart::Whole)
        svg += DecorationSvg(pic, outer, inner);
    return svg + "</svg>";
}

// The lifted tube's outline: a plain ring round the glass's outer edge, on
// the glass's box widened by `ring` units on every side (nothing inside it,
// so the glass shows through as it is).
std::string OutlineSvg(const engine::Picture* pic, std::string_view shape, int ring) {
    GlassShape gs;
    gs.neck = pic ? pic->neck : 1.0f;
    gs.roundness = pic ? pic->roundness : 1.0f;
    const auto o = GlassOutline(shape, gs);
    constexpr float W = 258, H = 460;
    const float r = static_cast<float>(ring);
    // The closed outer edge, counter-clockwise on screen: the right side up,
    // the mouth, the left side down (x right, y down, in the widened box).
    std::vector<Vec2> edge;
    for (const Vec2& p : o)
        edge.push_back({r + (0.5f + p.y) * W, r + (1.0f - p.x) * H});
    for (size_t i = o.size(); i-- > 0;)
        edge.push_back({r + (0.5f - o[i].y) * W, r + (1.0f - o[i].x) * H});
    // Each corner moved out along its bisector by the ring's width (mitred,
    // at most twice as far, so the square mouth keeps its corners).
    std::vector<Vec2> out;
    const size_t n = edge.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = edge[(i + n - 1) % n], b = edge[i], c = edge[(i + 1) % n];
        auto normal = [](Vec2 p, Vec2 q) {
            const float dx = q.x - p.x, dy = q.y - p.y, len = std::sqrt(dx * dx + dy * dy);
            return len > 0 ? Vec2{-dy / len, dx / len} : Vec2{};
        };
        const Vec2 n1 = normal(a, b), n2 = normal(b, c);
        Vec2 m{n1.x + n2.x, n1.y + n2.y};
        const float ml = std::sqrt(m.x * m.x + m.y * m.y);
        if (ml < 1e-4f)
            continue;  // a point doubled back on itself
        m = {m.x / ml, m.y / ml};
        const float cosHalf = std::max(0.5f, m.x * n1.x + m.y * n1.y);
        out.push_back({b.x + m.x * r / cosHalf, b.y + m.y * r / cosHalf});
    }
    auto path = [](const std::vector<Vec2>& pts) {
        std::string d;
        char buf[48];
        for (size_t i = 0; i < pts.size(); ++i) {
            std::snprintf(buf, sizeof buf, "%s%.2f %.2f ", i == 0 ? "M" : "L", pts[i].x, pts[i].y);
            d += buf;
        }
        return d + "Z ";
    };
    char head[200];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\">",
                  258 + 2 * ring, 460 + 2 * ring, 258 + 2 * ring, 460 + 2 * ring);
    return std::string(head) + "<path fill-rule=\"evenodd\" fill=\"#FFFFFF\" d=\"" + path(out) +
           path(edge) + "\"/></svg>";
}

}  // namespace frontend::detail
