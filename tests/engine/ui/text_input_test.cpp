// The text field: focus, typing, caret moves, selections, the clipboard.
#include "engine/ui/text_input.h"

#include "widgets_fixture.h"

namespace {

using engine::TextInput;
using widgets_test::WidgetsTest;
namespace key = engine::key;

class TextInputTest : public WidgetsTest {
  protected:
    TextInput* t = nullptr;
    std::vector<std::string> ended;

    void SetUp() override {
        Build(R"({"name": "inputName", "size": [400, 60], "image": {},
                  "widget": {"type": "textInput", "textNode": "Text", "caret": "Caret",
                             "selection": "Selection", "placeholder": "Hint", "limit": 8},
                  "children": [
                    {"name": "Text", "size": [400, 60], "text": {"size": 40, "align": "left"},
                     "children": [{"name": "Caret", "size": [3, 40], "image": {"raycast": false}},
                                  {"name": "Selection", "image": {"raycast": false}}]},
                    {"name": "Hint", "size": [400, 60], "text": {"text": "Your name"}}]},
                 {"name": "Elsewhere", "position": [0, -400], "size": [100, 100], "image": {},
                  "widget": {"type": "button"}})");
        t = W<TextInput>("inputName");
        ASSERT_NE(t, nullptr);
        id = t->id();
        t->onEndEdit = [this](const std::string& s) { ended.push_back(s); };
    }
    // The engine (the base fixture's) outlives `ended`; its teardown hides the
    // field, which ends the edit, so the callback must not reach `ended` then.
    void TearDown() override {
        if (auto* live = static_cast<TextInput*>(e.GetBehaviour(id)))
            live->onEndEdit = nullptr;
    }
    engine::BehaviourId id;
    void Key(int k, std::initializer_list<int> held = {}) {
        for (int h : held)
            e.PostKey(h, true);
        e.PostKey(k, true);
        e.PostKey(k, false);
        e.Step(1.0f / 60);
        for (int h : held)
            e.PostKey(h, false);
        e.Step(1.0f / 60);
    }
    void Type(std::string_view s) {
        e.PostText(s);
        e.Step(1.0f / 60);
    }
};

TEST_F(TextInputTest, ATapFocusesItAndTypingEditsAtTheCaret) {
    EXPECT_TRUE(e.ActiveSelf(N("Hint")));
    EXPECT_FALSE(e.wantsTextInput());
    Type("ignored");  // not focused
    EXPECT_EQ(t->text, "");
    Tap({0, 0});
    EXPECT_TRUE(t->editing());
    EXPECT_TRUE(e.wantsTextInput());
    EXPECT_FALSE(e.ActiveSelf(N("Hint")));
    Type("Anh");
    Type("\n");  // one line: line breaks are dropped
    EXPECT_EQ(At("Text").text->text, "Anh");
    Key(key::kLeft);
    Type("é");  // UTF-8 inserts before the last character
    EXPECT_EQ(t->text, "Anéh");
    Key(key::kBackspace);
    Key(key::kHome);
    Key(key::kDelete);
    EXPECT_EQ(t->text, "nh");
    EXPECT_EQ(t->caret(), 0u);
    // The caret sits at the tapped character, here the end.
    Tap({190, 0});
    EXPECT_EQ(t->caret(), t->text.size());
    EXPECT_GT(At("Caret").position.x, -200.0f + 1.0f);
}

TEST_F(TextInputTest, SelectionsReplaceCopyAndPasteAndTheLimitHolds) {
    Tap({0, 0});
    Type("water");
    Key(key::kLeft, {key::kShift});
    Key(key::kLeft, {key::kShift});
    EXPECT_EQ(t->selectionBegin(), 3u);
    EXPECT_EQ(t->selectionEnd(), 5u);
    EXPECT_TRUE(e.ActiveSelf(N("Selection")));
    Key('c', {key::kControl});
    EXPECT_EQ(e.clipboard().text, "er");
    Type("ER");  // replaces the selection
    EXPECT_EQ(t->text, "watER");
    Key('a', {key::kControl});
    Key('x', {key::kControl});
    EXPECT_EQ(t->text, "");
    EXPECT_EQ(e.clipboard().text, "watER");
    e.clipboard().Set("sort puzzle");  // as the front end fills it from the system
    Key('v', {key::kControl});
    EXPECT_EQ(t->text, "sort puz") << "8 characters at most";
    Type("zle");
    EXPECT_EQ(t->text, "sort puz");
}

TEST_F(TextInputTest, EnterOrATapElsewhereEndsEditingOnce) {
    Tap({0, 0});
    Type("one");
    Key(key::kEnter);
    EXPECT_FALSE(t->editing());
    EXPECT_FALSE(e.wantsTextInput());
    Tap({0, 0});
    Type("+two");
    Tap({0, -400});
    EXPECT_FALSE(t->editing());
    EXPECT_EQ(ended, (std::vector<std::string>{"one", "one+two"}));
    EXPECT_FALSE(e.ActiveSelf(N("Caret")));
}

}  // namespace
