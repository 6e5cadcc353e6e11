#pragma once
// Undo operations on plain tube states, so the tube views only apply the
// result (their slot ids, finished flag and layers) and the same steps run
// in tools and tests without a scene.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "play/model/undo_records.h"

namespace gameplay {

// What a tube view holds that undo records and restores.
struct TubeState {
    std::vector<int32_t> idWater;  // bottom first
    bool isFinish = false;

    friend bool operator==(const TubeState&, const TubeState&) = default;
};

// Appends one step: copies of source and target as they are before the pour.
void AddUndo(StructUndo& history, int sourceIndex, const TubeState& source, int targetIndex,
             const TubeState& target);

// Removes the newest step and returns it; none when the history is empty.
// Restore step.bottle1 first, then step.bottle2.
std::optional<StructItemUndoinArray> TakeNewestStep(StructUndo& history);

// The restore of one tube: the finished flag, and the recorded ids written
// from the bottom. A tube that has grown since (the extra tube) keeps its
// higher slots; ids beyond the tube's slots are not written (and logged).
void SetListIDWater(TubeState& tube, const std::vector<int32_t>& id, bool isfinish);

// Takes the newest step back on a whole board. Fails, changing nothing, when
// the history is empty or a recorded position is not on the board.
base::Result<void> UndoOnBoard(StructUndo& history, std::vector<TubeState>& board);

}  // namespace gameplay
