#pragma once
// The board of the game scene as drawn: the layout of its tubes on the
// screen, building and clearing the tube views (each given its board as its
// TubeContext), the extra tube's growth and the re-layout it needs, the
// stream pool, the finish effect, and what the board says while pours run.
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "play/model/board_layout.h"
#include "play/model/resume_record.h"

namespace gameplay {

class BottleControl;
class GameplayManager;

class BoardView {
  public:
    // Serves `gm`, its owner, for as long as it lives.
    explicit BoardView(GameplayManager& gm) : gm_(gm) {}
    BoardView(const BoardView&) = delete;
    BoardView& operator=(const BoardView&) = delete;

    // The level's tubes in place of the board's (`slide`: they rise into place).
    void LayoutAndCreate(const std::vector<std::vector<int32_t>>& board, bool slide);
    // A new window shape: the board is fitted to it as a level start would.
    void OnScreenResized();
    // The drawing-only motions (slides, an undo's pour back) end at once.
    void SnapBoardMotion();
    // True while any tube is away for its own pour or receiving.
    bool IsBoardBusy() const;
    bool BoardHasEmptyTube() const;
    // The resume record of the board as it will stand once every pour under way has arrived.
    StruceLevelSave BuildResumeRecord() const;

    // The board holds a tube view beyond the level's tubes.
    bool HasExtraTube() const;
    // The extra tube can still grow (or none is there yet).
    bool CanGrowExtraTube() const;
    // A tube view of `slots` empty slots beyond the others; the board is laid out anew.
    void AddExtraTube(int slots);

    engine::NodeId GetImageWaterFall();
    void ReleaseWaterFall(engine::NodeId img);
    void CreateFinishObject(engine::NodeId trs, engine::Color color);

  private:
    // Lays out `tubeCount` tubes on the current screen: keeps the sizes and
    // the scale, scales the board, and returns each tube's place.
    BoardLayout ApplyBoardLayout(int tubeCount);
    void ClearBoard();
    // Every tube to its place for the current count; `added` (just made) rises into its own.
    void RelayoutExisting(const BottleControl* added = nullptr);

    GameplayManager& gm_;
    int levelTubeCount_ = 0;  // tube views of the level as started (or rebuilt)
};

}  // namespace gameplay
