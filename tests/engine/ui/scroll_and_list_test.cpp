// The horizontal scroll area (drags, paging, the wheel) and the recycling list.
#include "engine/button.h"
#include "engine/ui/list_view.h"
#include "engine/ui/scroll_area.h"
#include "widgets_fixture.h"

namespace {

using engine::ListView;
using engine::ScrollArea;
using widgets_test::WidgetsTest;

// Three pages of 600 units, a button on the first.
constexpr const char* kPages = R"({"name": "Pages", "size": [600, 400], "image": {"mask": true},
    "widget": {"type": "scroll", "content": "Content"},
    "children": [{"name": "Content", "position": [600, 0], "size": [1800, 400],
                  "children": [{"name": "btnPage0", "position": [-600, 0], "size": [400, 300],
                                "image": {}, "widget": {"type": "button"}}]}]})";

TEST_F(WidgetsTest, ADragFromAButtonPagesTheAreaAndRunsItsCallbacksWithoutAClick) {
    Build(kPages);
    auto* s = W<ScrollArea>("Pages");
    auto* b = W<engine::Button>("btnPage0");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->PageCount(), 3);
    std::vector<std::string> calls;
    s->onBeginDrag = [&](const engine::PointerEvent&) { calls.push_back("begin"); };
    s->onDrag = [&](const engine::PointerEvent&) {
        if (calls.back() != "drag")
            calls.push_back("drag");
    };
    s->onEndDrag = [&](const engine::PointerEvent&) { calls.push_back("end"); };
    std::vector<int> pages;
    s->onPageChanged = [&](int p) { pages.push_back(p); };

    e.PostPointerDown(Px({100, 0}));
    e.Step(0.016f);
    EXPECT_EQ(b->look(), engine::Button::Look::Pressed);
    e.PostPointerMove(Px({60, 0}));
    e.Step(0.016f);
    EXPECT_EQ(b->look(), engine::Button::Look::Normal) << "the drag took the press away";
    e.PostPointerMove(Px({-50, 0}));  // a swipe of a quarter page to the left
    e.Step(0.016f);
    e.PostPointerUp(Px({-50, 0}));
    e.Step(0.016f);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "drag", "end"}));
    EXPECT_EQ(b->clicks, 0);
    e.Run(0.3f);
    EXPECT_FLOAT_EQ(s->offset(), 600.0f);
    EXPECT_FLOAT_EQ(At("Content").position.x, 0.0f);
    EXPECT_EQ(s->page(), 1);

    Drag({0, 0}, {40, 0});  // too short to turn: back to page 1
    e.Run(0.3f);
    EXPECT_EQ(s->page(), 1);
    EXPECT_FLOAT_EQ(s->offset(), 600.0f);

    for (int i = 0; i < 3; ++i) {  // the wheel turns a page a notch, up to the last
        e.PostScroll(Px({0, 0}), {0, -1});
        e.Run(0.3f);
    }
    EXPECT_EQ(s->page(), 2);
    e.PostScroll(Px({0, 0}), {0, 1});
    e.Run(0.3f);
    EXPECT_EQ(s->page(), 1);
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 1}));
}

TEST_F(WidgetsTest, AWithoutPagingAreaStopsAtItsEnds) {
    Build(kPages);
    auto* s = W<ScrollArea>("Pages");
    s->paging = false;
    Drag({200, 0}, {-250, 0});
    e.Run(0.3f);
    EXPECT_FLOAT_EQ(s->offset(), 450.0f);
    Drag({-250, 0}, {250, 0});
    e.Run(0.3f);
    EXPECT_FLOAT_EQ(s->offset(), 0.0f) << "pulled past the start, it settles back";
}

class ListTest : public WidgetsTest {
  protected:
    ListView* list = nullptr;
    std::vector<int> filled;  // index filled, in order
    void SetUp() override {
        Build(R"({"name": "List", "size": [500, 1000], "image": {"mask": true},
                  "widget": {"type": "list", "row": "Row"},
                  "children": [{"name": "Row", "size": [500, 100], "image": {},
                                "widget": {"type": "button"},
                                "children": [{"name": "Label", "text": {}}]}]})");
        list = W<ListView>("List");
        ASSERT_NE(list, nullptr);
        list->fill = [this](engine::NodeId row, int index) {
            filled.push_back(index);
            e.Get(e.FindChild(row, "Label"))->text->text = std::to_string(index);
        };
        list->SetRowCount(10000);
    }
    std::string LabelAt(float y) {
        engine::NodeId hit = e.HitTest(Px({0, y}));
        return e.Get(e.FindChild(hit, "Label"))->text->text;
    }
};

TEST_F(ListTest, OnlyTheShownRowsExistAndDraggingReusesThem) {
    EXPECT_EQ(list->pool().size(), 11u);
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
        << "rows 0..9 fill the viewport, 10 waits below it";
    EXPECT_EQ(LabelAt(450), "0");
    filled.clear();
    Drag({0, -300}, {0, 300}, 12);  // 600 units up: rows 6.. come in
    EXPECT_FLOAT_EQ(list->offset(), 600.0f) << "the rows follow the finger from the press";
    EXPECT_EQ(list->pool().size(), 11u);
    EXPECT_EQ(filled, (std::vector<int>{11, 12, 13, 14, 15, 16}))
        << "each filled once as it came in";
    EXPECT_EQ(LabelAt(450), "6");
}

TEST_F(ListTest, ScrollToRowRefreshAndARowCountChange) {
    list->ScrollToRow(5000);
    EXPECT_EQ(LabelAt(450), "5000");
    list->ScrollToRow(99999);
    EXPECT_FLOAT_EQ(list->offset(), list->MaxOffset());
    EXPECT_EQ(LabelAt(-450), "9999");
    filled.clear();
    list->Refresh();
    EXPECT_EQ(filled.size(), 10u) << "every shown row again, in place (none after the last)";
    EXPECT_EQ(LabelAt(-450), "9999");
    list->SetRowCount(3);
    EXPECT_FLOAT_EQ(list->offset(), 0.0f);
    EXPECT_EQ(LabelAt(450), "0");
    EXPECT_TRUE(list->RowFor(5).IsNull());
    EXPECT_FALSE(e.ActiveSelf(list->pool()[5]));
    e.PostScroll(Px({0, 0}), {0, -3});
    e.Step(0.016f);
    EXPECT_FLOAT_EQ(list->offset(), 0.0f) << "three rows fit: nothing to scroll";
}

}  // namespace
