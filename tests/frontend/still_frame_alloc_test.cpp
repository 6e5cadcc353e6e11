// A frame in which nothing moves allocates nothing: counted with a replaced
// global operator new (this test binary only).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/engine.h"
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
    // A glass with liquid, a text and a background.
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
    engine::NodeDef t;
    t.size = {400, 60};
    t.text = engine::Text{};
    t.text->text = "Level 1";
    e.CreateNode(t);
    for (int i = 0; i < 3; ++i)
        e.Step(1.0f / 60.0f);
    counting = true;
    for (int i = 0; i < 10; ++i)
        e.Step(1.0f / 60.0f);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
