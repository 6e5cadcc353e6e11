#pragma once
// Play hooks whose rewarded ads pay, refuse or wait for the test to pay them
// (a reward landing late), and whose interstitials close at once.
#include <functional>
#include <string>
#include <vector>

#include "play/session/play_hooks.h"

namespace test_support {

struct RewardHooks : gameplay::PlayHooks {
    enum class Mode { Pay, Refuse, Hold };
    Mode mode = Mode::Pay;
    std::vector<std::string> placements;      // every rewarded request, in order
    std::vector<std::function<void()>> held;  // rewards of Mode::Hold, oldest first

    void ShowRewardAds(std::function<void()> callback, std::function<void()> reward,
                       std::string_view placement) override {
        placements.emplace_back(placement);
        if (mode == Mode::Hold) {
            held.push_back(std::move(reward));
            return;
        }
        if (mode == Mode::Pay && reward)
            reward();
        if (callback)
            callback();
    }
    // Pays the oldest held reward.
    void PayHeld() {
        if (held.empty())
            return;
        auto r = std::move(held.front());
        held.erase(held.begin());
        if (r)
            r();
    }
};

}  // namespace test_support
