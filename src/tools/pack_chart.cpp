#include "tools/pack_chart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

constexpr double kWidth = 1000, kHeight = 320, kLeft = 60, kTop = 70, kRight = 30, kBottom = 60;
// Levels averaged in the thick lines: 1900 single levels are a band at page
// width, their mean shows the curve.
constexpr int kWindow = 25;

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

// Mean of the `kWindow` levels centred on each level (fewer at the ends).
std::vector<double> RollingMean(const std::vector<double>& values) {
    std::vector<double> mean(values.size());
    const int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(0, i - kWindow / 2), hi = std::min(n - 1, i + kWindow / 2);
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

}  // namespace

std::string PackChartSvg(const std::vector<GeneratedLevel>& pack) {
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
    svg += fmt::format(R"(<text x="{}" y="24" font-size="20">Level pack: {} levels</text>)"
                       "\n",
                       kLeft, pack.size());
    // Legend.
    const auto key = [&](double x, const char* colour, double width, double opacity,
                         const char* label) {
        return fmt::format(
            R"(<line x1="{0}" y1="50" x2="{1}" y2="50" stroke="{2}" stroke-width="{3}" stroke-opacity="{4}"/><text x="{5}" y="56">{6}</text>)"
            "\n",
            x, x + 24, colour, width, opacity, x + 30, label);
    };
    svg += key(kLeft, "#1f77b4", 3, 1, fmt::format("optimal moves (mean of {})", kWindow).c_str());
    svg +=
        key(kLeft + 320, "#ff7f0e", 3, 1, fmt::format("difficulty (mean of {})", kWindow).c_str());
    svg += key(kLeft + 610, "#888", 1, 0.5, "single levels (light)");
    // Grid and axes.
    for (double v = 0; v <= top + 1e-9; v += yStep) {
        const double y = kTop + kHeight - kHeight * v / top;
        svg += fmt::format(
            R"(<line x1="{}" y1="{:.1f}" x2="{}" y2="{:.1f}" stroke="#ddd"/><text x="{}" y="{:.1f}" text-anchor="end">{:g}</text>)"
            "\n",
            kLeft, y, kLeft + kWidth, y, kLeft - 6, y + 5, v);
    }
    const double xStep = TickStep(static_cast<double>(std::max<size_t>(n, 2)), 10);
    for (double level = 1; level <= static_cast<double>(n);) {
        const double x = XOf(static_cast<size_t>(level) - 1, n);
        svg += fmt::format(
            R"(<line x1="{0:.1f}" y1="{1}" x2="{0:.1f}" y2="{2}" stroke="#999"/><text x="{0:.1f}" y="{3}" text-anchor="middle">{4:g}</text>)"
            "\n",
            x, kTop + kHeight, kTop + kHeight + 5, kTop + kHeight + 24, level);
        level = level == 1 ? xStep : level + xStep;
    }
    svg += fmt::format(R"(<line x1="{0}" y1="{1}" x2="{2}" y2="{1}" stroke="#333"/>)"
                       "\n",
                       kLeft, kTop + kHeight, kLeft + kWidth);
    svg += Polyline(moves, top, "#1f77b4", 1, 0.25);
    svg += Polyline(difficulty, top, "#ff7f0e", 1, 0.25);
    svg += Polyline(RollingMean(moves), top, "#1f77b4", 2.5, 1);
    svg += Polyline(RollingMean(difficulty), top, "#ff7f0e", 2.5, 1);
    svg += fmt::format(R"(<text x="{}" y="{}" text-anchor="middle">level</text>)"
                       "\n</svg>\n",
                       kLeft + kWidth / 2, kTop + kHeight + 52);
    return svg;
}

}  // namespace tools
