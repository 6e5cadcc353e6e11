#pragma once
// The small generic reward popup: a picture, a line of text and one action
// the player takes (Use) or leaves (Close). The free-gem popup is one: its
// action asks for a rewarded ad that pays gems.
#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "engine/layout.h"

namespace engine {
class Popup;
}

namespace gameplay {

class GameplayManager;

class RewardControl : public engine::Behaviour {
  public:
    engine::NodeId anim;  // the panel playing "popupin" / "popupout"
    engine::NodeId ima;   // the picture
    engine::NodeId text;  // the line under it
    engine::NodeId btnUse, btnClose;
    std::function<void()> actionUse;

    // On the popup node `root` of layouts/rewards.json with its children
    // named by `prefix` (e.g. "FreeGem": imaFreeGem, textFreeGem,
    // btnUseFreeGem, btnCloseFreeGem); null (reported) when broken.
    static RewardControl* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                               const std::string& root, const std::string& prefix,
                               engine::Ref<GameplayManager> controller);

    void Open(const std::string& spr, std::function<void()> action, const std::string& line = {});
    // Runs the kept action once, then closes.
    void Use();
    void Close();
    void EndIn();
    void Deactive();
    bool shown() const;
    const char* TypeName() const override { return "RewardControl"; }

  private:
    engine::Popup* PopupWidget() const;
};

}  // namespace gameplay
