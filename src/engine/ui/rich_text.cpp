#include "engine/ui/rich_text.h"

#include <charconv>

namespace engine {
namespace {

constexpr int kMaxDepth = 16;

// "<size=N>" or "<size=N%>" at `at`: its length and the new size, else 0.
size_t OpenTag(std::string_view t, size_t at, float current, float& size) {
    constexpr std::string_view kOpen = "<size=";
    if (t.compare(at, kOpen.size(), kOpen) != 0)
        return 0;
    const size_t close = t.find('>', at);
    if (close == std::string_view::npos)
        return 0;
    std::string_view num = t.substr(at + kOpen.size(), close - at - kOpen.size());
    bool percent = !num.empty() && num.back() == '%';
    if (percent)
        num.remove_suffix(1);
    int whole = 0;
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), whole);
    if (ec != std::errc{} || p != num.data() + num.size() || whole <= 0)
        return 0;
    size = percent ? current * static_cast<float>(whole) / 100.0f : static_cast<float>(whole);
    return close - at + 1;
}

}  // namespace

bool HasRichTags(std::string_view text) {
    return text.find("<size=") != std::string_view::npos;
}

void ParseRichText(std::string_view text, float baseSize, RichText& out) {
    out.plain.clear();
    out.runs.clear();
    float stack[kMaxDepth];
    int depth = 0;
    float size = baseSize;
    size_t runStart = 0;
    auto endRun = [&] {
        if (out.plain.size() > runStart)
            out.runs.push_back({runStart, out.plain.size(), size});
        runStart = out.plain.size();
    };
    constexpr std::string_view kClose = "</size>";
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            float next = size;
            if (size_t n = OpenTag(text, i, size, next); n > 0 && depth < kMaxDepth) {
                endRun();
                stack[depth++] = size;
                size = next;
                i += n;
                continue;
            }
            if (depth > 0 && text.compare(i, kClose.size(), kClose) == 0) {
                endRun();
                size = stack[--depth];
                i += kClose.size();
                continue;
            }
        }
        out.plain.push_back(text[i]);
        ++i;
    }
    endRun();
}

std::string StripRichText(std::string_view text) {
    if (!HasRichTags(text))
        return std::string(text);
    RichText r;
    ParseRichText(text, 1.0f, r);
    return r.plain;
}

}  // namespace engine
