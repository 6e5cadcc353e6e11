#include "engine/still_prefix.h"

#include <algorithm>

namespace engine {
namespace {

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
    s.content = item.content;  // (hashed when the item was made, or copied with it)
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
