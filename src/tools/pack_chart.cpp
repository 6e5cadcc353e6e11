#include "tools/pack_chart.h"

#include <fmt/format.h>

#include <algorithm>

namespace tools {
namespace {

std::string Polyline(const std::vector<double>& values, double top, double width, double height,
                     double left, double topMargin, const char* colour) {
    std::string points;
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        const double x =
            left + (n > 1 ? width * static_cast<double>(i) / static_cast<double>(n - 1) : 0);
        const double y = topMargin + height - height * std::clamp(values[i] / top, 0.0, 1.0);
        points += fmt::format("{:.1f},{:.1f} ", x, y);
    }
    return fmt::format(R"(<polyline fill="none" stroke="{}" stroke-width="1" points="{}"/>)",
                       colour, points);
}

}  // namespace

std::string PackChartSvg(const std::vector<GeneratedLevel>& pack) {
    constexpr double kWidth = 1000, kHeight = 300, kLeft = 50, kTop = 30;
    std::vector<double> moves, difficulty;
    for (const GeneratedLevel& g : pack) {
        moves.push_back(g.level.optimalMoves);
        difficulty.push_back(g.difficulty);
    }
    const double top = std::max({1.0, *std::max_element(moves.begin(), moves.end()),
                                 *std::max_element(difficulty.begin(), difficulty.end())});
    std::string svg = fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="{}" font-family="sans-serif" font-size="12">)"
        "\n",
        kWidth + kLeft + 20, kHeight + kTop + 40);
    svg += fmt::format(R"(<rect width="100%" height="100%" fill="white"/>)"
                       "\n");
    svg += fmt::format(
        R"(<text x="{}" y="18">Level pack: optimal moves (blue) and difficulty (orange) per level, 1 to {}</text>)"
        "\n",
        kLeft, pack.size());
    for (int k = 0; k <= 4; ++k) {
        const double y = kTop + kHeight - kHeight * k / 4.0;
        svg += fmt::format(
            R"(<line x1="{}" y1="{:.1f}" x2="{}" y2="{:.1f}" stroke="#ddd"/><text x="5" y="{:.1f}">{:.0f}</text>)"
            "\n",
            kLeft, y, kLeft + kWidth, y, y + 4, top * k / 4.0);
    }
    svg += Polyline(moves, top, kWidth, kHeight, kLeft, kTop, "#1f77b4") + "\n";
    svg += Polyline(difficulty, top, kWidth, kHeight, kLeft, kTop, "#ff7f0e") + "\n";
    svg += fmt::format(R"(<text x="{}" y="{}">level</text>)"
                       "\n</svg>\n",
                       kLeft + kWidth / 2, kTop + kHeight + 30);
    return svg;
}

}  // namespace tools
