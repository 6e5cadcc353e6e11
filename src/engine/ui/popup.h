#pragma once
// The popup pattern: Open shows the popup, plays its "popupin" clip and
// blocks input; EndIn (the end of "popupin") lets input through; Close plays
// the click sound and "popupout" and blocks input; Deactive (the end of
// "popupout") hides the popup and lets input through; CloseIntant hides it
// at once. Input is blocked through `blockInput` (a screen binds it to its
// own blocker, such as the play controller's), else by showing `blocker`.
#include <functional>
#include <string>

#include "engine/behaviour.h"

namespace engine {

class Popup : public BehaviourOf<Popup> {
  public:
    NodeId anim;     // the node that plays the clips (null: this node)
    NodeId blocker;  // shown while blocking when `blockInput` is not set
    std::function<void(bool block)> blockInput;
    std::string clipIn = "popupin";
    std::string clipOut = "popupout";
    std::string clickSound = "sfx/button";  // played by Close; empty: silent
    std::function<void()> onOpened;         // after EndIn
    std::function<void()> onClosed;         // after Deactive or CloseIntant

    void Open();
    void EndIn();
    void Close();
    void Deactive();
    void CloseIntant();
    bool shown() const;
    bool blocking() const { return blocking_; }

    void RemapRefs(NodeRemap& map) override {
        map(anim);
        map(blocker);
    }
    const char* TypeName() const override { return "Popup"; }

  private:
    NodeId Target() const { return anim ? anim : node(); }
    void Block(bool block);
    bool blocking_ = false;
};

}  // namespace engine
