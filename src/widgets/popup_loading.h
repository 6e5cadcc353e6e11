#pragma once
// A small spinner for screens that wait; one per app.
#include "core/scene_singleton.h"
#include "engine/math.h"

namespace meta {

class PopupLoading : public core::SceneSingleton<PopupLoading> {
  public:
    engine::NodeId loading;              // the spinner object
    float vectorRotate[3] = {0, 0, -1};  // rotation axis; only z turns a 2D picture
    float angel = 6.0f;                  // degrees per frame
    bool isLoading = false;

    void ShowLoading();
    void HideLoading();
    void Update(float dt) override;
    const char* TypeName() const override { return "PopupLoading"; }
};

// A spinner node on the canvas with a PopupLoading, hidden.
PopupLoading* BuildPopupLoading(engine::Engine& e);

}  // namespace meta
