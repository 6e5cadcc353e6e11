// Buttons, toggles and dropdowns built from a layout.
#include "engine/button.h"

#include "engine/ui/dropdown.h"
#include "engine/ui/toggle.h"
#include "widgets_fixture.h"

namespace {

using engine::Button;
using widgets_test::WidgetsTest;

TEST_F(WidgetsTest, AButtonShowsItsLooksPlaysItsSoundAndIgnoresTapsWhileNotInteractable) {
    // Three different pictures for normal, pressed and disabled let the sprite name alone show
    // which look was applied.
    Build(R"({"name": "btnUndo", "size": [200, 100],
              "image": {"picture": "ui/button", "color": [1, 1, 1, 1]},
              "widget": {"type": "button", "pressed": "ui/round", "disabled": "ui/panel"}})");
    Button* b = W<Button>("btnUndo");
    ASSERT_NE(b, nullptr);
    int clicks = 0;
    b->onClick = [&] { ++clicks; };

    // Posted pointer events are handled in the next Step, so the look is checked after stepping.
    // Besides the picture, the pressed look darkens the tint, seen as red below 1.
    e.PostPointerDown(Px({0, 0}));
    e.Step(0.016f);
    EXPECT_EQ(b->look(), Button::Look::Pressed);
    EXPECT_EQ(At("btnUndo").image->sprite, "ui/round");
    EXPECT_LT(At("btnUndo").image->color.r, 1.0f);
    // After the release both picture and tint must be back to what the layout gave, with one click
    // and one sound for the whole press.
    e.PostPointerUp(Px({0, 0}));
    e.Step(0.016f);
    EXPECT_EQ(b->look(), Button::Look::Normal);
    EXPECT_EQ(At("btnUndo").image->sprite, "ui/button");
    EXPECT_FLOAT_EQ(At("btnUndo").image->color.r, 1.0f);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(audio().CountPlayed("sfx/button"), 1);

    // Off by its own flag, or by a node's flag: the disabled look, no click, no sound.
    for (bool ownFlag : {true, false}) {
        SCOPED_TRACE(ownFlag ? "own flag" : "node flag");
        if (ownFlag)
            b->interactable = false;
        else
            At("btnUndo").interactable = false;
        // The counts still stand at 1 from the first press, so an unchanged 1 means this tap did
        // nothing.
        Tap({0, 0});
        EXPECT_EQ(b->look(), Button::Look::Disabled);
        EXPECT_EQ(At("btnUndo").image->sprite, "ui/panel");
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(audio().CountPlayed("sfx/button"), 1);
        // Sets both flags back, whichever one this round cleared. The look is brought up to date
        // during a step, hence the Step before checking it.
        b->interactable = true;
        At("btnUndo").interactable = true;
        e.Step(0.016f);
        EXPECT_EQ(b->look(), Button::Look::Normal);
        EXPECT_EQ(At("btnUndo").image->sprite, "ui/button");
    }
}

TEST_F(WidgetsTest, AToggleFlipsOnTapShowsItsMarkAndReportsTheValue) {
    // The child named by "graphic" is shown while the toggle is on. It covers the centre, where
    // the taps land, and its image has raycast turned off.
    Build(R"({"name": "tglSound", "size": [100, 100], "image": {},
              "widget": {"type": "toggle", "graphic": "Check", "isOn": true},
              "children": [{"name": "Check", "size": [60, 60], "image": {"raycast": false}}]})");
    auto* t = W<engine::Toggle>("tglSound");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(e.ActiveSelf(N("Check")));
    std::vector<bool> seen;
    t->onValueChanged = [&](bool on) { seen.push_back(on); };
    Tap({0, 0});
    Tap({0, 0});
    // The toggle starts on, so the first tap reports false and the second true.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // The second argument holds back onValueChanged: the mark is hidden, but seen keeps its two
    // entries.
    t->SetIsOn(false, false);  // quietly
    EXPECT_FALSE(e.ActiveSelf(N("Check")));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WidgetsTest, ADropdownOpensOneRowPerOptionAndTheTappedRowBecomesTheValue) {
    // The list starts inactive and holds one Item that serves as the pattern for the rows. The
    // caption shows the first option from the start.
    Build(R"({"name": "ddLanguage", "position": [0, 300], "size": [300, 80], "image": {},
              "widget": {"type": "dropdown", "caption": "Caption", "list": "List",
                         "item": "Item", "options": ["English", "Deutsch", "Tiếng Việt"]},
              "children": [
                {"name": "Caption", "size": [300, 80], "text": {}},
                {"name": "List", "active": false, "position": [0, -100], "size": [300, 240],
                 "children": [{"name": "Item", "size": [300, 80], "image": {},
                               "children": [{"name": "Label", "text": {}}]}]}]})");
    auto* d = W<engine::Dropdown>("ddLanguage");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(At("Caption").text->text, "English");
    // No option has index -1, so a later 2 can only come from the callback.
    int changed = -1;
    d->onValueChanged = [&](int v) { changed = v; };
    Tap({0, 300});
    ASSERT_TRUE(d->expanded());
    ASSERT_EQ(d->rows().size(), 3u);
    // The next tap lands at y = 40: the dropdown is at 300, the list 100 lower, and the third row
    // two row heights of 80 below that.
    EXPECT_EQ(e.Get(engine::TextNodeOf(e, d->rows()[2]))->text->text, "Tiếng Việt");
    // The rows hang below the list's first row: the third is 2 rows lower.
    Tap({0, 300 - 100 - 160});
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(At("Caption").text->text, "Tiếng Việt");
    EXPECT_FALSE(e.ActiveSelf(N("List")));
    // The first tap opens the list and the second closes it without choosing, so the value stays
    // at 2.
    Tap({0, 300});
    Tap({0, 300});  // the caption again: closed, unchanged
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->value, 2);
}

}  // namespace
