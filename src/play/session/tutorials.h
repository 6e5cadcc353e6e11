#pragma once
// The three guides taught in play (layouts/tutorials.json, and the hand and
// marks inside the board in layouts/game_scene.json, so they sit on their
// tubes at every board scale):
//  - Tutorial1Control, on level file 1: a hand under the tube to tap next;
//  - Tutorial2Control, on level file 2: a text, and check and cross marks
//    above the tubes that can or cannot take the lifted tube's liquid;
//  - TutorialControl, on level `levelTutorialTube` once per installation: a
//    mask with a hand over the extra-tube button, whose button gives one
//    full-size extra tube for free.
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "engine/math.h"

namespace gameplay {

class BottleControl;

class Tutorial1Control : public engine::BehaviourOf<Tutorial1Control> {
  public:
    engine::NodeId hand;  // in the board's frame
    engine::NodeId txt;
    std::string string1 = "Tap a tube to pick it up";
    std::string string2 = "Now tap another tube to pour into it";

    // `pos` in the board's frame.
    void Init1(engine::Vec2 pos);
    void Init2(engine::Vec2 pos);
    void Close();
    bool shown() const;
    const char* TypeName() const override { return "Tutorial1Control"; }

  private:
    void Show(engine::Vec2 pos, const std::string& text);
};

class Tutorial2Control : public engine::BehaviourOf<Tutorial2Control> {
  public:
    engine::NodeId txt1;
    // The first text says only what the level has: the empty tube part only
    // on a board with an empty tube.
    std::string string1 = "Pour only onto the same colour, or into an empty tube";
    std::string string1NoEmptyTube = "Pour only onto the same colour";
    std::string string3 = "Well done! Fill every tube with one colour to win";

    void Init1(bool boardHasEmptyTube = true);
    void Init2();
    void Close();
    bool shown() const;
    const char* TypeName() const override { return "Tutorial2Control"; }
};

class TutorialControl : public engine::BehaviourOf<TutorialControl> {
  public:
    engine::NodeId trsMask, trsHand, trsBtn;
    engine::NodeId txt;   // the overlay's text
    engine::NodeId anim;  // plays "init" and "close" (this node)
    std::function<void()> actionBtn;

    // Shows the overlay with its button over `pos` (canvas world position).
    void Init(engine::Vec2 pos, std::function<void()> action);
    // Puts the text's centre at `pos` (canvas world position), out of the tubes' way.
    void PlaceText(engine::Vec2 pos);
    // A node the button stays over while shown (the HUD's extra-tube button):
    // it follows when the window or the HUD's rectangle changes.
    engine::NodeId follow;
    void Update(float) override;
    // The overlay's button: runs the action once and forgets it.
    void ClickBtn();
    // Plays "close"; the overlay hides itself at its end.
    void Close();
    void Deactive();
    bool shown() const;
    const char* TypeName() const override { return "TutorialControl"; }

  private:
    void Place(engine::Vec2 pos);
};

// The guides' pointing hand taps towards what it points at: from `rest`
// (its local position) it moves along the unit vector `towards`, coming
// within `clearance` canvas units of `rest` and going back, until its
// tweens are killed.
inline constexpr float kHandBobPeriod = 0.9f;   // s
inline constexpr float kHandBobReach = 18.0f;   // canvas units
inline constexpr float kHandClearance = 20.0f;  // under a tube: the finger stops short of the glass
inline constexpr float kHandBobTweenLength = 3600.0f;
// Canvas units between a guide's text and what it keeps clear of.
inline constexpr float kHandTextGap = 12.0f;
void BobHand(engine::Engine& e, engine::NodeId hand, engine::Vec2 rest, engine::Vec2 towards,
             float clearance);

// The guides of a game scene, bound to its layout; members null on a broken layout.
struct Tutorials {
    Tutorial1Control* tutorial1 = nullptr;
    Tutorial2Control* tutorial2 = nullptr;
    TutorialControl* tutorialTube = nullptr;
    engine::NodeId guides;  // the marks' parent, inside the board
    engine::NodeId checkTemplate, xTemplate;
};

Tutorials BindTutorials(engine::Engine& e, const engine::LayoutInstance& layout);

// Where the extra-tube overlay's text of height `textHeight` goes, all in
// canvas units: in the larger free band between the board (`boardTop`,
// `boardBottom`) and the top bar above (`barBottom`) or the hand over the
// button below (`handTop`), centred in it; just above the hand when neither
// band holds the text.
float TutorialTextY(float barBottom, float boardTop, float boardBottom, float handTop,
                    float textHeight);

// The mark a tube gets while `liftedTop` is the lifted tube's top colour:
// 1 check, -1 cross, 0 none (a full tube).
int GuideMarkFor(const std::vector<int32_t>& tube, int32_t liftedTop);
// The top colour of a tube (the id below its lowest empty slot; 0 when empty).
int32_t TopColour(const std::vector<int32_t>& tube);

}  // namespace gameplay
