#pragma once
// The praise banner over the win popup ("Fantastic", "Great" ...): shown as
// the popup comes in, gone with it.
#include <array>
#include <functional>

#include "engine/behaviour.h"
#include "engine/layout.h"

namespace gameplay {

class PanelVictoryStep : public engine::Behaviour {
  public:
    engine::NodeId animator;  // plays "VictoryStep" and "VictoryStepback"
    engine::NodeId objPopup;
    engine::NodeId txt;
    const std::array<const char*, 7> strWinGame{"Fantastic", "Crazy",   "Incredible", "Excellent",
                                                "Great",     "Awesome", "Wonderful"};
    // A draw from 0 to 99 (the scene builder's random source).
    std::function<int(int, int)> randomInt;

    // On the "PanelVictoryStep" node of layouts/rewards.json; null (reported) when broken.
    static PanelVictoryStep* Bind(engine::Engine& e, const engine::LayoutInstance& layout);

    void ShowWin();
    void HideWin();
    void HideObject();
    bool shown() const;
    const char* TypeName() const override { return "PanelVictoryStep"; }
};

}  // namespace gameplay
