/*
 * Lists the vial contents pours can lead to, then turns each content's position in the sorted list
 * into its number. Build gathers candidates from the colours and the start vials, sorts them and
 * drops duplicates. Only then can it fill the pour tables, because IdOf finds numbers by binary
 * search in that finished list.
 */
#include "solver/detail/vial_dictionary.h"

#include <algorithm>
#include <cassert>

namespace solver::detail {

void VialDictionary::Build(const VialGeometry& geo, const std::vector<PackedVial>& start,
                           int colours, const std::vector<uint32_t>& zob) {
    const int nv = geo.volume();
    volume_ = nv;
    contents_.clear();
    // The empty vial packs to 0, so sorting leaves it at id 0.
    contents_.push_back(0);
    // Layers bottom first: layer i sits in slot nv - 1 - i.
    const auto layered = [&](const std::vector<int>& layers) {
        PackedVial v = 0;
        for (size_t i = 0; i < layers.size(); ++i)
            v |= static_cast<PackedVial>(layers[i]) << geo.Shift(nv - 1 - static_cast<int>(i));
        return v;
    };
    std::vector<int> layers;
    for (int c = 1; c <= colours; ++c) {
        layers.clear();
        for (int k = 1; k <= nv; ++k) {
            layers.push_back(c);
            contents_.push_back(layered(layers));
        }
    }
    for (PackedVial s : start) {
        std::vector<int> bottom;
        for (int j = nv - 1; j >= 0 && geo.Colour(s, j) != 0; --j)
            bottom.push_back(geo.Colour(s, j));
        // One layer with extras is a one-colour vial, listed above.
        for (size_t p = 2; p <= bottom.size(); ++p) {
            // With nv = 4 and bottom = {1, 2, 3}, p = 2 lists 1 2, then 1 2 2 and 1 2 2 2; p = 3
            // lists 1 2 3 and 1 2 3 3.
            layers.assign(bottom.begin(), bottom.begin() + static_cast<std::ptrdiff_t>(p));
            contents_.push_back(layered(layers));
            while (static_cast<int>(layers.size()) < nv) {
                layers.push_back(bottom[p - 1]);
                contents_.push_back(layered(layers));
            }
        }
    }
    std::sort(contents_.begin(), contents_.end());
    // Equal start vials, or ones sharing bottom layers, list the same content repeatedly; one
    // number per content needs them merged.
    contents_.erase(std::unique(contents_.begin(), contents_.end()), contents_.end());

    const size_t n = contents_.size();
    // One column per amount 0..nv, so an amount indexes directly; column 0 is never filled in.
    const size_t row = static_cast<size_t>(nv) + 1;
    const int colours1 = colours + 1;
    entries_.assign(n, VialEntry{});
    drained_.assign(n * row, 0);
    filled_.assign(n * row, 0);
    filledEmpty_.assign(static_cast<size_t>(colours1) * row, 0);
    for (size_t id = 0; id < n; ++id) {
        const PackedVial v = contents_[id];
        const PackedTop t = geo.Top(v);
        uint32_t k = 0;
        for (int j = 0; j < nv; ++j)
            k ^= zob[static_cast<size_t>(j) * colours1 + geo.Colour(v, j)];
        entries_[id] = {{static_cast<uint8_t>(t.empty), static_cast<uint8_t>(t.topvol),
                         static_cast<uint16_t>(t.topcol)},
                        MixKey(k)};
        for (int a = 1; a <= t.topvol; ++a)
            drained_[id * row + a] = IdOf(geo.Drained(v, t, a));
        if (v != 0) {
            // Amounts beyond the room keep 0, which is also the empty vial's id, so a reader must
            // cap the amount first.
            for (int a = 1; a <= t.empty; ++a)
                filled_[id * row + a] = IdOf(geo.Filled(v, t, t.topcol, a));
        }
    }
    const PackedTop emptyTop = geo.Top(0);
    for (int c = 1; c <= colours; ++c) {
        for (int a = 1; a <= nv; ++a)
            filledEmpty_[static_cast<size_t>(c) * row + a] = IdOf(geo.Filled(0, emptyTop, c, a));
    }
}

uint32_t VialDictionary::IdOf(PackedVial v) const {
    const auto it = std::lower_bound(contents_.begin(), contents_.end(), v);
    assert(it != contents_.end() && *it == v && "every reachable vial is in the dictionary");
    return static_cast<uint32_t>(it - contents_.begin());
}

}  // namespace solver::detail
