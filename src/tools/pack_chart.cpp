#include "tools/pack_chart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace tools {
namespace {

constexpr double kWidth = 1000, kHeight = 320, kLeft = 60, kTop = 70, kRight = 30, kBottom = 120;
// The shape strip under the level axis: one mark per level.
constexpr double kStripTop = kTop + kHeight + 64, kStripHeight = 16;
// Levels averaged in the thick lines: 1900 single levels are a band at page
// width, their mean shows the curve. Fewer levels, a shorter window.
int WindowFor(size_t levels) {
    return static_cast<int>(std::clamp<size_t>(levels / 76, 1, 25));
}

double XOf(size_t i, size_t n) {
    return kLeft + (n > 1 ? kWidth * static_cast<double>(i) / static_cast<double>(n - 1) : 0);
}

std::string Polyline(const std::vector<double>& values, double top, const char* colour,
                     double strokeWidth, double opacity) {
    std::string points;
    for (size_t i = 0; i < values.size(); ++i) {
        const double y = kTop + kHeight - kHeight * std::clamp(values[i] / top, 0.0, 1.0);
        points += fmt::format("{:.1f},{:.1f} ", XOf(i, values.size()), y);
    }
    return fmt::format(
        R"(<polyline fill="none" stroke="{}" stroke-width="{}" stroke-opacity="{}" points="{}"/>)"
        "\n",
        colour, strokeWidth, opacity, points);
}

// Mean of the `window` levels centred on each level (fewer at the ends).
std::vector<double> RollingMean(const std::vector<double>& values, int window) {
    std::vector<double> mean(values.size());
    const int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(0, i - window / 2), hi = std::min(n - 1, i + window / 2);
        double sum = 0;
        for (int k = lo; k <= hi; ++k)
            sum += values[k];
        mean[i] = sum / (hi - lo + 1);
    }
    return mean;
}

// A round step giving about `parts` ticks up to `top`.
double TickStep(double top, int parts) {
    const double raw = top / parts;
    const double unit = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * unit >= raw)
            return m * unit;
    }
    return 10 * unit;
}

// A colour per shape: greys for the colour ramp, blues for the long run's
// 2-empty boards, green for 3 empty tubes, orange for narrow ones.
struct ShapeKey {
    LevelShape shape;
    const char* colour;
    const char* label;
};
constexpr ShapeKey kShapeKeys[] = {
    {{10, 2}, "#9ecae1", "10/2"}, {{11, 2}, "#4292c6", "11/2"}, {{12, 2}, "#08306b", "12/2"},
    {{12, 3}, "#31a354", "12/3"}, {{12, 1}, "#e6550d", "12/1"},
};

const char* ShapeColour(LevelShape s, bool longRun) {
    if (longRun) {
        for (const auto& k : kShapeKeys) {
            if (k.shape == s)
                return k.colour;
        }
    }
    return "#bbb";
}

}  // namespace

std::string PackChartSvg(const std::vector<GeneratedLevel>& whole, size_t firstLevels) {
    const std::vector<GeneratedLevel> pack(
        whole.begin(),
        whole.begin() + static_cast<std::ptrdiff_t>(
                            firstLevels > 0 ? std::min(firstLevels, whole.size()) : whole.size()));
    const int window = WindowFor(pack.size());
    std::vector<double> moves, difficulty;
    for (const GeneratedLevel& g : pack) {
        moves.push_back(g.level.optimalMoves);
        difficulty.push_back(g.difficulty);
    }
    if (moves.empty())
        moves.push_back(0), difficulty.push_back(0);
    const double most = std::max({1.0, *std::max_element(moves.begin(), moves.end()),
                                  *std::max_element(difficulty.begin(), difficulty.end())});
    const double yStep = TickStep(most, 5);
    const double top = std::ceil(most / yStep) * yStep;
    const size_t n = moves.size();

    std::string svg = fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" font-family="sans-serif" font-size="18">)"
        "\n",
        kWidth + kLeft + kRight, kTop + kHeight + kBottom);
    svg += R"(<rect width="100%" height="100%" fill="white"/>)"
           "\n";
    const std::string title =
        pack.size() == whole.size()
            ? fmt::format("Level pack: {} levels", whole.size())
            : fmt::format("Level pack: levels 1 to {} of {}", pack.size(), whole.size());
    svg += fmt::format(R"(<text x="{}" y="24" font-size="20">{}</text>)"
                       "\n",
                       kLeft, title);
    // Legend.
    const auto key = [&](double x, const char* colour, double width, double opacity,
                         const char* label) {
        return fmt::format(
            R"(<line x1="{0}" y1="50" x2="{1}" y2="50" stroke="{2}" stroke-width="{3}" stroke-opacity="{4}"/><text x="{5}" y="56">{6}</text>)"
            "\n",
            x, x + 24, colour, width, opacity, x + 30, label);
    };
    svg += key(kLeft, "#1f77b4", 3, 1, fmt::format("optimal moves (mean of {})", window).c_str());
    svg +=
        key(kLeft + 320, "#ff7f0e", 3, 1, fmt::format("difficulty (mean of {})", window).c_str());
    svg += key(kLeft + 610, "#888", 1, 0.5, "single levels (light)");
    // Grid and axes.
    for (double v = 0; v <= top + 1e-9; v += yStep) {
        const double y = kTop + kHeight - kHeight * v / top;
        svg += fmt::format(
            R"(<line x1="{}" y1="{:.1f}" x2="{}" y2="{:.1f}" stroke="#ddd"/><text x="{}" y="{:.1f}" text-anchor="end">{:g}</text>)"
            "\n",
            kLeft, y, kLeft + kWidth, y, kLeft - 6, y + 5, v);
    }
    // Levels are whole numbers: a step under 1 (a pack of ten or fewer) would
    // label fractions and, stepping back to 1, never end.
    const double xStep = std::max(1.0, TickStep(static_cast<double>(std::max<size_t>(n, 2)), 10));
    for (double level = 1; level <= static_cast<double>(n);) {
        const double x = XOf(static_cast<size_t>(level) - 1, n);
        svg += fmt::format(
            R"(<line x1="{0:.1f}" y1="{1}" x2="{0:.1f}" y2="{2}" stroke="#999"/><text x="{0:.1f}" y="{3}" text-anchor="middle">{4:g}</text>)"
            "\n",
            x, kTop + kHeight, kTop + kHeight + 5, kTop + kHeight + 24, level);
        level = level == 1 && xStep > 1 ? xStep : level + xStep;
    }
    svg += fmt::format(R"(<line x1="{0}" y1="{1}" x2="{2}" y2="{1}" stroke="#333"/>)"
                       "\n",
                       kLeft, kTop + kHeight, kLeft + kWidth);
    svg += Polyline(moves, top, "#1f77b4", 1, 0.25);
    svg += Polyline(difficulty, top, "#ff7f0e", 1, 0.25);
    svg += Polyline(RollingMean(moves, window), top, "#1f77b4", 2.5, 1);
    svg += Polyline(RollingMean(difficulty, window), top, "#ff7f0e", 2.5, 1);
    svg += fmt::format(R"(<text x="{}" y="{}" text-anchor="middle">level</text>)"
                       "\n",
                       kLeft + kWidth / 2, kTop + kHeight + 52);
    // Shape strip: colours / empty tubes of each level.
    const int longRun = FirstLevelWithColours(12);
    const double step = kWidth / static_cast<double>(std::max<size_t>(n, 2) - 1);
    std::vector<size_t> narrow;
    for (size_t i = 0; i < n;) {
        const char* colour =
            ShapeColour(ShapeOf(pack[i].level), static_cast<int>(i) + 1 >= longRun);
        size_t end = i + 1;  // one mark per run of a colour
        while (end < n && ShapeColour(ShapeOf(pack[end].level),
                                      static_cast<int>(end) + 1 >= longRun) == colour)
            ++end;
        svg += fmt::format(R"(<rect x="{:.2f}" y="{}" width="{:.2f}" height="{}" fill="{}"/>)"
                           "\n",
                           XOf(i, n), kStripTop, step * static_cast<double>(end - i), kStripHeight,
                           colour);
        for (size_t k = i; k < end; ++k) {
            if (ShapeOf(pack[k].level).empties == 1 && static_cast<int>(k) + 1 >= longRun)
                narrow.push_back(k);
        }
        i = end;
    }
    // Narrow levels are single ones: drawn wider over the strip, or they
    // would not show at page width.
    for (size_t k : narrow) {
        svg += fmt::format(R"(<rect x="{:.2f}" y="{}" width="3" height="{}" fill="{}"/>)"
                           "\n",
                           XOf(k, n) - 1.5, kStripTop, kStripHeight, kShapeKeys[4].colour);
    }
    double x = kLeft;
    svg += fmt::format(R"(<text x="{}" y="{}">shape (colours/empty tubes):</text>)"
                       "\n",
                       x, kStripTop + kStripHeight + 24);
    x += 285;
    for (const auto& k : kShapeKeys) {
        svg += fmt::format(
            R"(<rect x="{}" y="{}" width="14" height="14" fill="{}"/><text x="{}" y="{}">{}</text>)"
            "\n",
            x, kStripTop + kStripHeight + 11, k.colour, x + 20, kStripTop + kStripHeight + 24,
            k.label);
        x += 90;
    }
    svg += fmt::format(
        R"(<rect x="{}" y="{}" width="14" height="14" fill="#bbb"/><text x="{}" y="{}">ramp</text>)"
        "\n</svg>\n",
        x, kStripTop + kStripHeight + 11, x + 20, kStripTop + kStripHeight + 24);
    return svg;
}

}  // namespace tools
