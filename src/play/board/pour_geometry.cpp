#include "play/board/pour_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gameplay {
namespace {

using engine::Vec2;

float Cross(Vec2 a, Vec2 b, Vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// One side of a Sutherland-Hodgman clip: keeps what `inside` accepts.
template <typename Inside, typename Cut>
void ClipSide(std::vector<Vec2>& poly, std::vector<Vec2>& out, Inside inside, Cut cut) {
    out.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia)
            out.push_back(a);
        if (ia != ib)
            out.push_back(cut(a, b));
    }
    poly.swap(out);
}

float Area(const std::vector<Vec2>& p) {
    float s = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) / 2;
}

float CoveredArea(const PourScene& s, float rotation, float raise) {
    const auto placed = PlacePolygon(s.glass, s.pivot, rotation, {s.lipX, s.mouthY + raise});
    float covered = 0;
    for (const BoardRect& r : s.obstacles)
        covered += OverlapArea(placed, r);
    return covered;
}

}  // namespace

std::vector<Vec2> GlassPolygon(float width, float height) {
    const float hw = width / 2, hh = height / 2;
    // The tangent at 45 degrees of a quarter circle of radius hw meets the
    // sides (2 - sqrt 2) hw from the corner.
    const float cut = (2.0f - std::sqrt(2.0f)) * hw;
    return {{-hw + cut, -hh}, {hw - cut, -hh}, {hw, -hh + cut},
            {hw, hh},         {-hw, hh},       {-hw, -hh + cut}};
}

std::vector<Vec2> PlacePolygon(const std::vector<Vec2>& polygon, Vec2 pivot, float rotation,
                               Vec2 at) {
    const float r = rotation * engine::kDegToRad;
    const float c = std::cos(r), sn = std::sin(r);
    std::vector<Vec2> out;
    out.reserve(polygon.size());
    for (const Vec2& p : polygon) {
        const Vec2 d{p.x - pivot.x, p.y - pivot.y};
        out.push_back({at.x + d.x * c - d.y * sn, at.y + d.x * sn + d.y * c});
    }
    return out;
}

float OverlapArea(const std::vector<Vec2>& convex, const BoardRect& r) {
    if (convex.size() < 3 || r.x1 <= r.x0 || r.y1 <= r.y0)
        return 0;
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    float bottom = lo, top = hi;
    for (const Vec2& p : convex) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    if (hi <= r.x0 || lo >= r.x1 || top <= r.y0 || bottom >= r.y1)
        return 0;
    std::vector<Vec2> poly = convex, work;
    // Counter-clockwise order keeps the clip sides' meaning.
    if (Cross(poly[0], poly[1], poly[2]) < 0)
        std::reverse(poly.begin(), poly.end());
    auto atX = [](Vec2 a, Vec2 b, float x) {
        return Vec2{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
    };
    auto atY = [](Vec2 a, Vec2 b, float y) {
        return Vec2{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
    };
    ClipSide(
        poly, work, [&](Vec2 p) { return p.x >= r.x0; },
        [&](Vec2 a, Vec2 b) { return atX(a, b, r.x0); });
    ClipSide(
        poly, work, [&](Vec2 p) { return p.x <= r.x1; },
        [&](Vec2 a, Vec2 b) { return atX(a, b, r.x1); });
    ClipSide(
        poly, work, [&](Vec2 p) { return p.y >= r.y0; },
        [&](Vec2 a, Vec2 b) { return atY(a, b, r.y0); });
    ClipSide(
        poly, work, [&](Vec2 p) { return p.y <= r.y1; },
        [&](Vec2 a, Vec2 b) { return atY(a, b, r.y1); });
    return poly.size() < 3 ? 0 : Area(poly);
}

float LipRaise(const PourScene& s, float rotation) {
    constexpr float kCoarse = 8, kFine = 1;
    const float lo = s.minRaise, hi = std::max(s.minRaise, s.maxRaise);
    float best = lo, bestCover = std::numeric_limits<float>::max();
    for (float raise = lo; raise <= hi + 1e-3f; raise += kCoarse) {
        const float c = CoveredArea(s, rotation, raise);
        if (c <= 0) {
            // The lowest clear raise: step back down in fine steps.
            float clear = raise;
            for (float r = raise - kFine; r >= std::max(lo, raise - kCoarse); r -= kFine) {
                if (CoveredArea(s, rotation, r) > 0)
                    break;
                clear = r;
            }
            return clear;
        }
        // A small margin: a lower raise wins only by covering clearly less.
        if (c < bestCover * 0.98f) {
            bestCover = c;
            best = raise;
        }
    }
    return best;
}

float RaiseCurve::At(float rotation) const {
    if (raise.empty())
        return 0;
    if (raise.size() == 1 || std::fabs(to - from) < 1e-4f)
        return raise.front();
    const float t = std::clamp((rotation - from) / (to - from), 0.0f, 1.0f);
    const float x = t * static_cast<float>(raise.size() - 1);
    const size_t i = std::min(static_cast<size_t>(x), raise.size() - 2);
    const float f = x - static_cast<float>(i);
    return raise[i] + (raise[i + 1] - raise[i]) * f;
}

RaiseCurve LipRaiseCurve(const PourScene& s, float from, float to, int samples) {
    RaiseCurve c;
    c.from = from;
    c.to = to;
    const int n = std::max(1, samples);
    for (int i = 0; i < n; ++i) {
        const float t = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
        c.raise.push_back(LipRaise(s, from + (to - from) * t));
    }
    // Held up for the turn ahead: the lip never drops to where a later angle
    // would need it higher, so it moves one way only.
    for (size_t i = c.raise.size() - 1; i-- > 0;)
        c.raise[i] = std::max(c.raise[i], c.raise[i + 1]);
    return c;
}

StreamSpan StreamBetween(float lipY, float surfaceY, float width, float start, float tail) {
    StreamSpan s;
    const float length = std::max(0.0f, lipY - surfaceY);
    const float front = std::clamp(start, 0.0f, 1.0f);
    const float gone = std::clamp(tail, 0.0f, 1.0f);
    // The front falls from the lip; the last of the liquid follows it down.
    s.bottom = lipY - length * front;
    s.top = lipY - length * gone * gone;
    s.width = width * (1.0f - 0.65f * gone);
    if (s.top < s.bottom)
        s.top = s.bottom;
    return s;
}

}  // namespace gameplay
