#pragma once
// The game's small popups (layouts/popups.json): the out-of-time or
// out-of-moves popup, the hard-level offer, the level-start banner and the
// no-ads offer. The banner greets every tenth level; the other three are
// opened through their Show calls (no level of the pack is timed, move-
// limited or of the special play type, and the desktop sells nothing), see
// docs/decisions/screens.md.
#include <cstdint>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "level/struct_level.h"
#include "screens/game/scene_context.h"

namespace engine {
class Popup;
}

namespace gameplay {

class PopupEndGame : public engine::BehaviourOf<PopupEndGame> {
  public:
    engine::NodeId txtTitle, txtDest, btnAddMove, btnAddTime, btnRetryEndGame, image;
    void ShowPopup(int typeLevel);
    void AddMove();
    void AddTime();
    void ClickRetry();
    void HidePopup();
    const char* TypeName() const override { return "PopupEndGame"; }
    SceneContext ctx;
};

class PopupLevelHard : public engine::BehaviourOf<PopupLevelHard> {
  public:
    engine::NodeId btnPlayHard, btnSkipHard;
    void ShowPopup();
    void ClickPlay();
    void ClickSkip();
    const char* TypeName() const override { return "PopupLevelHard"; }
    SceneContext ctx;

  private:
    void Answer();
};

class PopupStartLevel : public engine::BehaviourOf<PopupStartLevel> {
  public:
    static constexpr int kEvery = 10;  // the banner greets levels 10, 20, 30 ...
    engine::NodeId objStart, txtLevel, particleSystem;
    void ShowBar();
    void RunEffect();
    void HideObject();
    bool shown() const;
    void Update(float) override;
    const char* TypeName() const override { return "PopupStartLevel"; }
    SceneContext ctx;

  private:
    uint32_t seenBoard_ = 0;
    int seenLevel_ = -1;
};

class PopupRemoveAds : public engine::BehaviourOf<PopupRemoveAds> {
  public:
    engine::NodeId btnBuyRemoveAds, btnCloseRemoveAds;
    void ShowPopup();
    void ClickBuyRemoveAds();
    void ClosePopup();
    const char* TypeName() const override { return "PopupRemoveAds"; }
};

struct SmallPopups {
    PopupEndGame* endGame = nullptr;
    PopupLevelHard* levelHard = nullptr;
    PopupStartLevel* startLevel = nullptr;
    PopupRemoveAds* removeAds = nullptr;
};

// Binds the four popups of layouts/popups.json; all null (reported) when a node is missing.
SmallPopups BindSmallPopups(engine::Engine& e, const engine::LayoutInstance& layout,
                            const SceneContext& ctx);

}  // namespace gameplay
