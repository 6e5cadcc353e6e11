#pragma once
// Rich-text size tags: "<size=N>...</size>" (N in the text's units, or "N%"
// of the size around it), nested. Other text, unknown tags included, is kept
// as it is.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextRun {
    size_t begin = 0;  // byte range in RichText::plain
    size_t end = 0;
    float fontSize = 0.0f;
};

struct RichText {
    std::string plain;          // the text without its size tags
    std::vector<TextRun> runs;  // in order, covering `plain`; empty runs are left out
};

// Splits `text` into runs of one size; keeps the capacity of `out`.
void ParseRichText(std::string_view text, float baseSize, RichText& out);
// The text as shown, without size tags.
std::string StripRichText(std::string_view text);
// True when the text holds a size tag (plain texts skip the parse).
bool HasRichTags(std::string_view text);

}  // namespace engine
