#include "frontend/glass_profile.h"

#include <algorithm>
#include <cmath>

namespace frontend {
namespace {

using engine::Vec2;

// Key points (height, half-width) per shape, before the bottom is rounded.
std::vector<Vec2> KeyPoints(std::string_view shape, float neck) {
    if (shape == "slim")
        return {{0, 0.30f}, {0.94f, 0.30f}, {0.95f, 0.34f}, {1, 0.34f}};
    if (shape == "flask")
        return {{0, 0.46f}, {0.38f, 0.46f}, {0.70f, 0.46f * neck}, {1, 0.46f * neck}};
    if (shape == "round")
        return {
            {0, 0.46f}, {0.30f, 0.46f}, {0.52f, 0.40f}, {0.62f, 0.46f * neck}, {1, 0.46f * neck}};
    if (shape == "square")
        return {{0, 0.44f}, {1, 0.44f}};
    if (shape == "hourglass")
        return {{0, 0.44f}, {0.30f, 0.44f}, {0.50f, 0.26f}, {0.70f, 0.44f}, {1, 0.44f}};
    if (shape == "potion")
        return {{0, 0.46f},     {0.48f, 0.46f}, {0.64f, 0.22f},
                {0.95f, 0.22f}, {0.96f, 0.27f}, {1, 0.27f}};
    if (shape == "test_tube")
        return {{0, 0.34f}, {0.94f, 0.34f}, {0.95f, 0.40f}, {1, 0.40f}};
    // classic and anything unknown
    return {{0, 0.40f}, {0.95f, 0.40f}, {0.96f, 0.44f}, {1, 0.44f}};
}

}  // namespace

std::vector<Vec2> GlassOutline(std::string_view shape, const GlassShape& s) {
    std::vector<Vec2> key = KeyPoints(shape, std::clamp(s.neck, 0.2f, 1.0f));
    const float w0 = key[0].y;
    const float r = std::clamp(s.roundness, 0.0f, 1.0f) * w0;  // radius, width units
    const float rv = r / s.aspect;                             // radius in height units
    std::vector<Vec2> out;
    if (r > 0.0f) {
        constexpr int kSteps = 8;
        for (int i = 0; i <= kSteps; ++i) {
            float a = (static_cast<float>(i) / kSteps) * 1.5707963f;  // 0 bottom .. pi/2 side
            float v = rv * (1.0f - std::cos(a));
            float hw = w0 - r + r * std::sin(a);
            out.push_back({v, hw});
        }
    } else {
        out.push_back({0, w0});
    }
    for (const Vec2& k : key) {
        if (k.x > out.back().x + 1e-4f)
            out.push_back(k);
    }
    if (out.back().x < 1.0f)
        out.push_back({1.0f, out.back().y});
    return out;
}

std::vector<Vec2> InsetOutline(const std::vector<Vec2>& outline, float inset, float aspect) {
    std::vector<Vec2> out;
    const float bottom = inset / aspect;
    for (const Vec2& p : outline) {
        float v = std::max(p.x, bottom);
        float hw = std::max(p.y - inset, 0.0f);
        if (!out.empty() && v <= out.back().x + 1e-4f) {
            out.back().y = std::max(out.back().y, hw);
            continue;
        }
        out.push_back({v, hw});
    }
    if (out.size() < 2)
        out.push_back({1.0f, out.back().y});
    return out;
}

float HalfWidthAt(const std::vector<Vec2>& o, float v) {
    if (o.empty() || v < o.front().x || v > o.back().x)
        return 0.0f;
    for (size_t i = 1; i < o.size(); ++i) {
        if (v <= o[i].x) {
            float span = o[i].x - o[i - 1].x;
            float t = span > 0 ? (v - o[i - 1].x) / span : 1.0f;
            return o[i - 1].y + (o[i].y - o[i - 1].y) * t;
        }
    }
    return o.back().y;
}

}  // namespace frontend
