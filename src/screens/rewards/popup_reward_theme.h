#pragma once
// The skin reward: the skin on offer, taken for free (Claim), for a rewarded
// ad when the offer is ad-gated (Claim with the ad mark), or left ("Lost it"
// keeps a free skin unlocked but not in use, and gives an ad-gated one
// nothing). Whatever is chosen, the bar moves on to the next reward, and the
// win popup shows again.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "screens/game/scene_context.h"

namespace engine {
class Popup;
}

namespace gameplay {

class PopupRewardTheme : public engine::Behaviour {
  public:
    engine::NodeId panel;
    engine::NodeId btnClaim;     // "btnClaimSkin"
    engine::NodeId btnClaimAds;  // "btnClaimAdsSkin"
    engine::NodeId btnLostIt;
    engine::NodeId iconTheme;  // "iconThemeReward"
    engine::NodeId textTitle;  // "textThemeReward"
    int32_t idNewTheme = -1;
    bool adsNextSkin = false;

    // Runs when the choice is made (the win popup shows again).
    std::function<void()> onSettled;

    static PopupRewardTheme* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                  const SceneContext& ctx);

    // Opens for `id` at once (the win popup waits its second before calling).
    void ShowNewTheme(int32_t id, bool adsGated);
    void ClickClaim();
    void ClickClaimAds();
    void ClickLostIt();
    void SetIconTheme(const std::string& sprite);
    void HideObject();
    bool shown() const;
    bool settled() const { return settled_; }
    const char* TypeName() const override { return "PopupRewardTheme"; }

  private:
    engine::Popup* PopupWidget() const;
    void Settle(bool claim);
    SceneContext ctx_;
    uint32_t serial_ = 0;
    bool settled_ = true;
};

}  // namespace gameplay
