#pragma once
// A 720 x 1280 engine (canvas units = pixels, origin at the screen centre)
// with helpers to build a small layout from text and to tap or drag on it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/engine.h"

namespace widgets_test {

class WidgetsTest : public ::testing::Test {
  protected:
    engine::Engine e;
    engine::LayoutInstance ui;

    // Builds {"nodes": [...]} from `nodes` and steps one frame so widgets start.
    void Build(std::string_view nodes) {
        ASSERT_TRUE(e.layouts().Add("test", "{\"nodes\": [" + std::string(nodes) + "]}").ok());
        auto r = e.layouts().Instantiate(e, "test");
        ASSERT_TRUE(r.ok()) << r.error();
        ui = *r;
        e.Step(0.0f);
    }
    engine::NodeId N(std::string_view name) const { return ui.Find(name); }
    engine::Node& At(std::string_view name) { return *e.Get(N(name)); }
    template <typename T>
    T* W(std::string_view name) {
        return e.GetBehaviour<T>(N(name));
    }
    // Canvas point -> screen pixels.
    static engine::Vec2 Px(engine::Vec2 canvas) { return {canvas.x + 360, canvas.y + 640}; }
    void Tap(engine::Vec2 canvas) {
        e.PostTap(Px(canvas));
        e.Step(1.0f / 60);
    }
    // A press at `from`, moves in `steps` frames to `to`, release.
    void Drag(engine::Vec2 from, engine::Vec2 to, int steps = 6) {
        e.PostPointerDown(Px(from));
        e.Step(1.0f / 60);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            e.PostPointerMove(Px(from + (to - from) * t));
            e.Step(1.0f / 60);
        }
        e.PostPointerUp(Px(to));
        e.Step(1.0f / 60);
    }
    engine::NullAudio& audio() { return static_cast<engine::NullAudio&>(e.audio()); }
};

}  // namespace widgets_test
