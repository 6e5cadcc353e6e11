#include "engine/app_lifecycle.h"

#include "engine/engine.h"

namespace engine {

void AppLifecycle::SetMinimised(bool minimised) {
    minimised_ = minimised;
    Apply();
}

void AppLifecycle::SetFocused(bool focused) {
    focused_ = focused;
    Apply();
}

void AppLifecycle::Apply() {
    if (quit_)
        return;
    const bool background = minimised_ || !focused_;
    if (background == paused_)
        return;
    paused_ = background;
    engine_->SetPaused(paused_);
}

void AppLifecycle::Quit() {
    if (quit_)
        return;
    if (!paused_) {
        paused_ = true;
        engine_->SetPaused(true);
    }
    quit_ = true;
    engine_->Quit();
}

}  // namespace engine
