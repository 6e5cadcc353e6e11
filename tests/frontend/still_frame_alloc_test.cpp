// A frame in which nothing moves allocates nothing: counted with a replaced
// global operator new (this test binary only).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/engine.h"
#include "engine/ui/list_view.h"
#include "frontend/display.h"
#include "frontend/sdl_renderer.h"
#include "support/offscreen_engine.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Every plain and array form, throwing and nothrow, is replaced so that each
// allocation and its release go through the same pair (malloc and free);
// a form left out would pair the library's allocation with our free.
// GCC cannot see that the replacements match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
void* Counted(std::size_t n) noexcept {
    if (counting)
        ++allocations;
    return std::malloc(n ? n : 1);
}
}  // namespace
void* operator new(std::size_t n) {
    if (void* p = Counted(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Counted(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Counted(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Counted(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

TEST(StillFrame, DrawingAStillBoardAllocatesNothing) {
    auto opened = test_support::OpenOffscreenEngine(360, 640);
    ASSERT_TRUE(opened) << opened.error();
    engine::Engine& e = *opened->engine;
    // A glass with liquid, a panel, a text and a background.
    engine::NodeDef bg;
    bg.size = {720, 1280};
    bg.image = engine::Image{};
    bg.image->sprite = "bg:0";
    e.CreateNode(bg);
    engine::NodeDef g;
    g.size = {258, 460};
    g.image = engine::Image{};
    g.image->sprite = "tube/mask:classic";
    g.image->mask = true;
    engine::NodeId glass = e.CreateNode(g);
    e.SetRotation(glass, 30);
    engine::NodeDef l;
    l.parent = glass;
    l.size = {1000, 100};
    l.image = engine::Image{};
    l.image->sprite = "tube/layer";
    e.CreateNode(l);
    // A rounded panel with an icon on it (pictures drawn at their size).
    engine::NodeDef p;
    p.size = {500, 300};
    p.position = {0, -400};
    p.image = engine::Image{};
    p.image->sprite = "ui/panel";
    p.image->color = {0.9f, 0.8f, 0.6f, 1};
    engine::NodeId panel = e.CreateNode(p);
    engine::NodeDef i;
    i.parent = panel;
    i.size = {96, 96};
    i.image = engine::Image{};
    i.image->sprite = "icon/undo";
    e.CreateNode(i);
    engine::NodeDef t;
    t.size = {400, 60};
    t.text = engine::Text{};
    t.text->text = "Level 1";
    e.CreateNode(t);
    // The first frames draw the pictures at their size on screen (a few a frame).
    for (int k = 0; k < 10; ++k)
        e.Step(1.0f / 60.0f);
    counting = true;
    for (int k = 0; k < 40; ++k)  // past the renderer's half-second sweep of unused textures
        e.Step(1.0f / 60.0f);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

TEST(StillFrame, AStillScreenOfWidgetsAllocatesNothing) {
    auto opened = test_support::OpenOffscreenEngine(360, 640);
    ASSERT_TRUE(opened) << opened.error();
    engine::Engine& e = *opened->engine;
    ASSERT_TRUE(e.layouts()
                    .Add("still", R"({"nodes": [{"name": "Screen", "size": "fill", "children": [
        {"name": "btnUndo", "position": [0, 400], "size": [200, 80],
         "image": {"picture": "ui/button"}, "widget": {"type": "button"},
         "children": [{"name": "Label", "text": {"text": "Undo <size=50>5</size>"}}]},
        {"name": "tglSound", "position": [0, 300], "image": {}, "widget": {"type": "toggle"}},
        {"name": "Clock", "position": [200, 300], "image": {"fill": {"method": "radial",
                                                                   "amount": 0.4}}},
        {"name": "Grid", "position": [0, 100], "size": [600, 200],
         "widget": {"type": "grid", "cell": [80, 80]},
         "children": [{"name": "a", "image": {}}, {"name": "b", "image": {}}]},
        {"name": "Pages", "position": [0, -100], "size": [600, 150], "image": {"mask": true},
         "widget": {"type": "scroll", "content": "Content"},
         "children": [{"name": "Content", "size": [1800, 150]}]},
        {"name": "List", "position": [0, -400], "size": [600, 300], "image": {"mask": true},
         "widget": {"type": "list", "row": "Row"},
         "children": [{"name": "Row", "size": [600, 100], "image": {},
                       "children": [{"name": "RowText", "text": {"text": "row"}}]}]},
        {"name": "inputName", "position": [0, -600], "size": [400, 60], "image": {},
         "widget": {"type": "textInput", "textNode": "Typed"},
         "children": [{"name": "Typed", "text": {"text": "name"}}]}]}]})")
                    .ok());
    auto ui = e.layouts().Instantiate(e, "still");
    ASSERT_TRUE(ui.ok()) << ui.error();
    e.GetBehaviour<engine::ListView>(ui->Find("List"))->SetRowCount(100);
    for (int i = 0; i < 3; ++i)
        e.Step(1.0f / 60.0f);
    allocations = 0;
    counting = true;
    for (int i = 0; i < 10; ++i)
        e.Step(1.0f / 60.0f);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
