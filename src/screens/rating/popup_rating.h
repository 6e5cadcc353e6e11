#pragma once
// The star popup (layouts/rating.json, "PopupRating"), opened from the
// settings popup's stars: five stars start the in-app review flow, fewer ask
// for feedback, and both end on a thank-you view. One review flow runs at a
// time, each with a client of its own that lives as long as its flow: a
// second five-star tap while one runs starts nothing, and a client is never
// used after its flow ended.
#include <array>
#include <memory>
#include <string>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "screens/game/scene_context.h"

namespace engine {
class Popup;
}
namespace meta {
class UILayout;
}

namespace gameplay {

inline constexpr const char* kContentRateUs = "HOW WOULD YOU LOVE \n THIS GAME!";
inline constexpr const char* kContentFeedback =
    "PLEASE LET US KNOW WHAT'S WRONG. \nIT WILL HELP US MAKE THE GAME BETTER.";
inline constexpr const char* kContentThank =
    "<size=150%>THANK YOU!</size> \nYOUR OPINION REALLY MEANS A LOT!";

class PopupRating : public engine::BehaviourOf<PopupRating> {
  public:
    static constexpr const char* RATED = "rated";
    static constexpr float kStarDelay = 0.5f;   // seconds from a star to its answer
    static constexpr float kThankDelay = 2.0f;  // after a launched review

    engine::NodeId anim, txtContent, imgLike, objStars;
    std::array<engine::NodeId, 5> star{};
    std::array<engine::NodeId, 5> btnStar{};
    engine::NodeId btnSendFeedback, btnThankOk, btnDirectlyOpen, btnCloseRating;
    std::string iconLike = "icon/like", iconHeart = "icon/heart";
    std::string starGold = "ui/star", starFail = "ui/star_empty";
    meta::UILayout* uiLayout = nullptr;  // "RATE", "FEEDBACK", "THANK"
    std::string webListing;              // the store's web listing of the app

    static PopupRating* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                             const SceneContext& ctx);

    void ShowRating();
    void ClosePopUp();
    void ButtonStar(int index);  // 1 to 5
    void ClickFeedBack();
    void DirectlyOpen();
    void RateAndReview();
    bool shown() const;
    bool reviewRunning() const { return flow_ != nullptr; }
    int flowsStarted() const { return flowsStarted_; }
    const std::string& view() const;

    const char* TypeName() const override { return "PopupRating"; }

  private:
    struct Flow;
    engine::Popup* PopupWidget() const;
    void OnShown();
    void ShowThank();
    void ShowFeedback();
    void EndFlow(const std::shared_ptr<Flow>& f);
    SceneContext ctx_;
    std::shared_ptr<Flow> flow_;
    int flowsStarted_ = 0;
};

}  // namespace gameplay
