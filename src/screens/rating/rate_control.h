#pragma once
// The rate prompt (layouts/rating.json, "RateControl"): offered 0.1 s after
// a level start in normal play when the count of level starts is a multiple
// of 10, is neither tutorial count, was not offered at that count before,
// and the player has not agreed to rate. Its button stores "rate_confirm" =
// 1 and opens the store page; the prompt stays until closed.
#include <string>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "play/session/play_views.h"
#include "screens/game/scene_context.h"

namespace engine {
class Popup;
}

namespace gameplay {

class RateControl : public engine::BehaviourOf<RateControl>, public RateView {
  public:
    engine::NodeId anim;  // the panel
    engine::NodeId btnRate, btnLaterRate, btnCloseRate;
    std::string storePage;  // "market://details?id=" + the app's identifier

    static RateControl* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                             const SceneContext& ctx);

    // The trigger (the play controller's, after each level start).
    void CallRate() override;
    // Whether the trigger's rules offer the prompt at level-start count `t`.
    static bool ShouldOffer(int t, bool normalPlay);

    void Open();
    void Rate();
    void Close();
    void EndIn();
    void Deactive();
    bool shown() const;
    const char* TypeName() const override { return "RateControl"; }

  private:
    engine::Popup* PopupWidget() const;
    SceneContext ctx_;
};

}  // namespace gameplay
