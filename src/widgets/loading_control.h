#pragma once
// The loading curtain that hides a change of screen: it closes ("loadingon"),
// runs the kept action behind it, then opens ("loadingout"). Taps are blocked
// while it is shown (its full-screen image takes them).
#include <functional>

#include "engine/behaviour.h"
#include "engine/node.h"

namespace engine {
class Engine;
}

namespace meta {

class LoadingControl : public engine::BehaviourOf<LoadingControl> {
  public:
    engine::NodeId anim;  // the curtain node that plays the clips (this node when null)

    // Closes the curtain, then runs `action`; a second call before it has
    // closed replaces the action.
    void Open(std::function<void()> action);
    void EndIn();     // end of "loadingon"
    void Deactive();  // end of "loadingout"
    bool shown() const;
    const char* TypeName() const override { return "LoadingControl"; }

  private:
    engine::NodeId Target() const { return anim ? anim : node(); }
    std::function<void()> action_;
};

// A full-screen curtain on the canvas, hidden.
LoadingControl* BuildLoadingControl(engine::Engine& e, engine::NodeId parent = {});

}  // namespace meta
