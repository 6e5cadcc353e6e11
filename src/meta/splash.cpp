#include "meta/splash.h"

#include <algorithm>

#include "base/log.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "meta/settings_keys.h"

namespace meta {

void Splash::Awake() {
    engine().SetTargetFrameRate(60);
}

void Splash::Start() {
    // The bar runs from the start, so it fills while the version shows (a
    // bar that began only after the 2 s would never move on a launch that
    // goes straight on to the game).
    barRunning_ = true;
    barTime_ = 0.0f;
    engine().tasks().After(node(), 0.0f, [this] {
        if (engine::Node* n = engine().Get(textVersion); n && n->text)
            n->text->text = "VERSION - " + engine().platform().version;
    });
    engine().tasks().After(node(), kVersionTime, [this] {
        core::ISettingsStore& s = core::Settings();
        const std::string key(settings::kFirstOpen.key);
        if (!s.HasKey(key)) {
            s.SetInt(key, 1);
            s.Save();
        }
        LoadScene();
    });
}

void Splash::Update(float dt) {
    if (!barRunning_)
        return;
    barTime_ += dt;
    // Linear to 0.5 over 2.5 s, then to 1 over 0.5 s.
    float f = barTime_ <= kBarHalfTime
                  ? 0.5f * barTime_ / kBarHalfTime
                  : 0.5f + 0.5f * std::min(1.0f, (barTime_ - kBarHalfTime) / kBarFullTime);
    SetFill(f);
}

void Splash::SetFill(float amount) {
    if (engine::Node* n = engine().TryGet(fillLoading); n && n->image)
        n->image->fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void Splash::LoadScene() {
    engine().LoadScene(gameSceneIndex);
}

Splash* BuildSplashScene(engine::Engine& e) {
    auto layout = e.layouts().Instantiate(e, "splash");
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    Splash s;
    engine::LayoutBinder bind(*layout, "the splash");
    bind.Node("textVersion", s.textVersion).Node("fillLoading", s.fillLoading);
    if (auto ok = bind.Finish(); !ok.ok()) {
        e.layouts().ReportError(ok.error());
        return nullptr;
    }
    Splash* splash = e.AddBehaviour<Splash>(layout->root());
    splash->textVersion = s.textVersion;
    splash->fillLoading = s.fillLoading;
    return splash;
}

void RegisterSplashScene(engine::Engine& e) {
    e.RegisterScene(kSplashSceneIndex, [](engine::Engine& en) { BuildSplashScene(en); });
}

}  // namespace meta
