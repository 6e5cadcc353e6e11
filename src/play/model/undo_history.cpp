#include "play/model/undo_history.h"

#include "base/log.h"

namespace gameplay {

void AddUndo(StructUndo& history, int sourceIndex, const TubeState& source, int targetIndex,
             const TubeState& target) {
    StructItemUndoinArray step;
    step.bottle1 = {sourceIndex, source.idWater, source.isFinish};
    step.bottle2 = {targetIndex, target.idWater, target.isFinish};
    history.listUndo.push_back(std::move(step));
}

std::optional<StructItemUndoinArray> TakeNewestStep(StructUndo& history) {
    if (history.listUndo.empty())
        return std::nullopt;
    StructItemUndoinArray step = std::move(history.listUndo.back());
    history.listUndo.pop_back();
    return step;
}

void SetListIDWater(TubeState& tube, const std::vector<int32_t>& id, bool isfinish) {
    tube.isFinish = isfinish;
    if (id.size() > tube.idWater.size()) {
        base::log::Error("undo: a step holds {} slots for a tube of {}; the extra ids are dropped",
                         id.size(), tube.idWater.size());
    }
    for (size_t i = 0; i < id.size() && i < tube.idWater.size(); ++i)
        tube.idWater[i] = id[i];
}

base::Result<void> UndoOnBoard(StructUndo& history, std::vector<TubeState>& board) {
    if (history.listUndo.empty())
        return base::MakeError("nothing to undo");
    const StructItemUndoinArray& newest = history.listUndo.back();
    const int n = static_cast<int>(board.size());
    for (const StructItemUndo* item : {&newest.bottle1, &newest.bottle2}) {
        if (item->index < 0 || item->index >= n) {
            return base::MakeError("undo step names tube " + std::to_string(item->index) +
                                   " on a board of " + std::to_string(n));
        }
    }
    const StructItemUndoinArray step = *TakeNewestStep(history);
    SetListIDWater(board[static_cast<size_t>(step.bottle1.index)], step.bottle1.idWater,
                   step.bottle1.isFinish);
    SetListIDWater(board[static_cast<size_t>(step.bottle2.index)], step.bottle2.idWater,
                   step.bottle2.isFinish);
    return {};
}

}  // namespace gameplay
