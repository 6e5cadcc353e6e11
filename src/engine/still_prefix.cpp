#include "engine/still_prefix.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace engine {
namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    // splitmix64's finaliser over the running value: neighbouring fill
    // amounts or sizes land far apart.
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    return h;
}

// (no std::bit_cast: the browser build's libc++ lacks it)
uint64_t Bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t Hash(const std::string& s) {
    return std::hash<std::string_view>{}(s);
}

bool Same(const Affine& a, const Affine& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

}  // namespace

bool StillPrefix::Signature::operator==(const Signature& o) const {
    return kind == o.kind && node == o.node && Same(toScreen, o.toScreen) && size == o.size &&
           color.r == o.color.r && color.g == o.color.g && color.b == o.color.b &&
           color.a == o.color.a && content == o.content && clipped == o.clipped &&
           (!clipped || (clip.x0 == o.clip.x0 && clip.y0 == o.clip.y0 && clip.x1 == o.clip.x1 &&
                         clip.y1 == o.clip.y1));
}

StillPrefix::Signature StillPrefix::Sign(const DrawItem& item) {
    Signature s;
    if (DrawsNothing(item))
        return s;  // one faint item is as good as another
    s.kind = item.kind;
    s.node = item.node;
    s.toScreen = item.toScreen;
    s.size = item.size;
    s.color = item.color;
    s.clipped = item.clipped;
    s.clip = item.clip;
    uint64_t h = static_cast<uint64_t>(item.kind);
    if (item.image) {
        const Image& i = *item.image;
        h = Mix(h, Hash(i.sprite));
        h = Mix(h, static_cast<uint64_t>(i.fillMethod) << 8 | static_cast<uint64_t>(i.fillOrigin & 0xFF));
        h = Mix(h, Bits(i.fillAmount) << 1 | (i.mask ? 1u : 0u));
    }
    if (item.text) {
        const Text& t = *item.text;
        h = Mix(h, Hash(t.text));
        h = Mix(h, Bits(t.fontSize) << 2 | static_cast<uint64_t>(t.align));
    }
    if (item.sprite)
        h = Mix(h, Hash(*item.sprite));
    s.content = h;
    return s;
}

int StillPrefix::Update(const DrawList& list) {
    current_.clear();
    for (const DrawItem& item : list.items)
        current_.push_back(Sign(item));
    const size_t n = std::min(current_.size(), last_.size());
    size_t same = 0;
    while (same < n && current_[same] == last_[same])
        ++same;
    std::swap(last_, current_);
    for (int i = kFrames - 2; i > 0; --i)
        matched_[i] = matched_[i - 1];
    matched_[0] = static_cast<int>(same);
    // The first frame has nothing to be compared with.
    if (frames_ < kFrames)
        ++frames_;
    if (frames_ < kFrames)
        return 0;
    return *std::min_element(std::begin(matched_), std::end(matched_));
}

void StillPrefix::Reset() {
    frames_ = 0;
    last_.clear();
    std::fill(std::begin(matched_), std::end(matched_), 0);
}

}  // namespace engine
