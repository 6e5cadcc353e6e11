#pragma once
// The prompt of a dead end (layouts/no_moves.json). Each settled board of
// the play controller goes to a DeadEndWatch; a board with no pour left
// opens the "No more moves" popup a moment after it settles, and a board
// the solver proved lost though pours remain shows a quiet note at the
// bottom that leaves the board playable, once for each line of play that
// loses. Both offer Undo, back to the newest board known winnable (the
// last pour when none is known), Restart (the HUD's replay) and a close
// button, after which the player may still try a booster.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "play/model/undo_history.h"
#include "play/session/dead_end_watch.h"

namespace engine {
class Popup;
}

namespace gameplay {

class GameplayManager;

// The prompt's nodes, by their names in the layout.
struct NoMovesNodes {
    engine::NodeId popupRoot;  // "NoMovesPopup"
    engine::NodeId txtNoMoves, txtNoMovesInfo;
    engine::NodeId btnUndoNoMoves, btnRestartNoMoves, btnCloseNoMoves;
    engine::NodeId noteLost;  // "NoteLost"
    engine::NodeId txtNoteLost;
    engine::NodeId btnUndoNoteLost, btnRestartNoteLost, btnCloseNoteLost;
};

class NoMovesPrompt : public engine::Behaviour, public NoMovesNodes {
  public:
    using NodeIds = NoMovesNodes;
    static constexpr float kPopupDelay = 0.4f;  // game seconds of a quiet board

    // Binds the prompt to the nodes of layouts/no_moves.json built into
    // `layout`, watching the board of `controller`; null (with the error
    // reported) when one is missing.
    static NoMovesPrompt* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                               const DeadEndWatchDef& def, engine::Ref<GameplayManager> controller);

    void Update(float dt) override;
    void OnDestroy() override;
    const char* TypeName() const override { return "NoMovesPrompt"; }

    // The buttons.
    void UndoToWinnable();
    void Restart();
    void ClosePopup();
    void CloseNote();

    bool popupShown() const;
    bool noteShown() const;
    DeadEndWatch& watch() { return *watch_; }
    const DeadEndWatch& watch() const { return *watch_; }

  private:
    engine::Popup* PopupWidget() const;
    bool SameAsSeen(const GameplayManager& gm) const;
    void Present(GameplayManager& gm);
    void OpenPopup(GameplayManager& gm);
    void PlaceNote(const GameplayManager& gm);
    void HideAll();

    engine::Ref<GameplayManager> controller_;
    std::unique_ptr<DeadEndWatch> watch_;
    std::vector<TubeState> seen_;  // the board last handed to the watch
    int seenPours_ = -1;
    uint32_t boardSerial_ = 0;
    float quiet_ = 0;          // game seconds since the board last changed
    uint32_t popupFor_ = 0;    // verdict serial the popup was opened for
    bool popupUp_ = false;     // opened and not yet asked to close
    bool noteArmed_ = true;    // a loss may be told (again)
    engine::Vec2 noteScreen_;  // the screen size the note was placed for
};

}  // namespace gameplay
