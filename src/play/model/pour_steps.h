#pragma once
// The slot writes of an animated pour, split at the moments the animation
// makes them (bottom slot first throughout): the target's slots are written
// when the pour is committed, the source's cleared when it reaches the
// target, and one hidden layer revealed when it starts back.
#include <cstdint>
#include <vector>

#include "level/struct_level.h"

namespace gameplay {

// ChangeToPrepairFill: the `amount` lowest empty slots of t get `id`.
// Returns how many were written (fewer only when t has less room).
int ReserveSlots(std::vector<int32_t>& t, int32_t id, int amount);

// Removal from the source on arrival: its upper `amount` filled slots become 0.
int ClearTopLayers(std::vector<int32_t>& s, int amount);

// GetIdHidden: the id the level record holds for tube `indexBottle`, slot
// `indexColor`; the marker 100 when the record has no such slot (the layer
// then stays hidden rather than turning into a gap).
int32_t GetIdHidden(const StructLevel& curentLevel, int indexBottle, int indexColor);

// The reveal after a pour out of tube `indexBottle`: the highest slot holding
// the marker takes its true colour. Returns that slot, or -1 when none was
// revealed. Slots of a real colour above it are passed over.
int RevealHighestHidden(std::vector<int32_t>& s, int indexBottle, const StructLevel& curentLevel);

}  // namespace gameplay
