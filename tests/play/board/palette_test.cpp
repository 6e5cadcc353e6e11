#include "play/board/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/config.h"

namespace {

using gameplay::Color;

TEST(Palette, LookupOfIds) {
    const gameplay::Palette p({{1, 1, 1, 255}, {10, 0, 0, 255}, {0, 20, 0, 255}});
    struct Case {
        int32_t id;
        TypeLevel type;
        Color expected;
    };
    const Case cases[] = {
        {0, TypeLevel::None, {1, 1, 1, 255}},   {1, TypeLevel::None, {10, 0, 0, 255}},
        {2, TypeLevel::Hiden, {0, 20, 0, 255}}, {3, TypeLevel::None, {1, 1, 1, 255}},
        {-1, TypeLevel::None, {1, 1, 1, 255}},  {100, TypeLevel::Hiden, {30, 30, 30, 255}},
        {100, TypeLevel::None, {1, 1, 1, 255}}, {100, TypeLevel::Time, {1, 1, 1, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.GetColor(c.id, c.type), c.expected)
            << c.id << " in kind " << static_cast<int>(c.type);
    }
    EXPECT_EQ(gameplay::Palette{}.GetColor(1, TypeLevel::None), Color{});
}

TEST(Palette, AuthoredFileMatchesTheBuiltInOne) {
    core::config::Reload();
    const auto loaded = gameplay::LoadPalette();
    EXPECT_EQ(loaded.colors(), gameplay::BuiltInPalette().colors());
    EXPECT_GE(loaded.size(), 13);  // entry 0 plus at least 12 liquids
}

// CIE L*a*b* of an sRGB colour after a colour-vision simulation (Machado et
// al. 2009, full severity) in linear RGB.
using Mat = std::array<std::array<double, 3>, 3>;
std::array<double, 3> Lab(const Color& c, const Mat& m) {
    auto lin = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double in[3] = {lin(c.r), lin(c.g), lin(c.b)};
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    }
    const double x = 0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2];
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = 0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2];
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

TEST(Palette, LiquidsStayApartForColourBlindPlayers) {
    struct Vision {
        const char* name;
        Mat m;
        double minDistance;
    };
    const Vision visions[] = {
        {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 30},
        {"protan",
         {{{0.152286, 1.052583, -0.204868},
           {0.114503, 0.786281, 0.099216},
           {-0.003882, -0.048116, 1.051998}}},
         15},
        {"deutan",
         {{{0.367322, 0.860646, -0.227968},
           {0.280085, 0.672501, 0.047413},
           {-0.011820, 0.042940, 0.968881}}},
         15},
        {"tritan",
         {{{1.255528, -0.076749, -0.178779},
           {-0.078411, 0.930809, 0.147602},
           {0.004733, 0.691367, 0.303900}}},
         15},
    };
    const gameplay::Palette palette = gameplay::BuiltInPalette();
    const auto& colors = palette.colors();
    for (const Vision& v : visions) {
        for (size_t i = 1; i < colors.size(); ++i) {
            for (size_t j = i + 1; j < colors.size(); ++j) {
                const auto a = Lab(colors[i], v.m), b = Lab(colors[j], v.m);
                const double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
                EXPECT_GE(d, v.minDistance) << v.name << ": ids " << i << " and " << j;
            }
        }
    }
    // No liquid disappears into the hidden-layer grey.
    const Mat id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const auto grey = Lab(gameplay::kHiddenLayerColor, id);
    for (size_t i = 1; i < colors.size(); ++i) {
        const auto a = Lab(colors[i], id);
        EXPECT_GE(std::hypot(a[0] - grey[0], a[1] - grey[1], a[2] - grey[2]), 15) << i;
    }
}

}  // namespace
