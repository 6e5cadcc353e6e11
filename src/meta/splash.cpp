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
    engine().tasks().After(node(), 0.0f, [this] {
        if (engine::Node* n = engine().Get(textVersion); n && n->text)
            n->text->text = "VERSION - " + engine().platform().version;
    });
    engine().tasks().After(node(), kVersionTime, [this] {
        barRunning_ = true;
        barTime_ = 0.0f;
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
    engine::NodeDef root;
    root.name = "Splash";
    root.size = e.camera().CanvasSize();
    root.image = engine::Image{};
    root.image->sprite = "bg:0";
    root.image->raycastTarget = false;
    engine::NodeId r = e.CreateNode(root);

    engine::NodeDef logo;
    logo.name = "Logo";
    logo.parent = r;
    logo.position = {0, 200};
    logo.size = {220, 220};
    logo.image = engine::Image{};
    logo.image->sprite = "ui/logo";
    logo.image->color = {0.85f, 0.95f, 1, 1};
    e.CreateNode(logo);

    engine::NodeDef title;
    title.name = "Title";
    title.parent = r;
    title.position = {0, 0};
    title.size = {680, 100};
    title.text = engine::Text{};
    title.text->text = "Water Sort";
    title.text->fontSize = 72;
    title.text->color = {1, 1, 1, 1};
    e.CreateNode(title);

    engine::NodeDef bar;
    bar.name = "LoadingBar";
    bar.parent = r;
    bar.position = {0, -400};
    bar.size = {500, 40};
    bar.image = engine::Image{};
    bar.image->sprite = "ui/bar";
    bar.image->color = {0, 0, 0, 0.3f};
    engine::NodeId barNode = e.CreateNode(bar);

    engine::NodeDef fill = bar;
    fill.name = "fillLoading";
    fill.parent = barNode;
    fill.position = {};
    fill.image->color = {1, 0.85f, 0.3f, 1};
    fill.image->fillMethod = engine::FillMethod::Horizontal;
    fill.image->fillAmount = 0;
    engine::NodeId fillNode = e.CreateNode(fill);

    engine::NodeDef version;
    version.name = "textVersion";
    version.parent = r;
    version.position = {0, -560};
    version.size = {600, 40};
    version.text = engine::Text{};
    version.text->fontSize = 28;
    version.text->color = {1, 1, 1, 0.9f};
    engine::NodeId versionNode = e.CreateNode(version);

    Splash* s = e.AddBehaviour<Splash>(r);
    s->textVersion = versionNode;
    s->fillLoading = fillNode;
    return s;
}

void RegisterSplashScene(engine::Engine& e) {
    e.RegisterScene(kSplashSceneIndex, [](engine::Engine& en) { BuildSplashScene(en); });
}

}  // namespace meta
