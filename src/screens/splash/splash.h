#pragma once
// Scene 0, the splash: the version text, a loading bar, then the game scene.
// Later launches may wait the remote-configured time and show an app-open
// ad first (placement "Open_Ads").
#include "engine/behaviour.h"
#include "engine/node.h"

namespace engine {
class Engine;
}

namespace meta {

inline constexpr int kSplashSceneIndex = 0;

class Splash : public engine::BehaviourOf<Splash> {
  public:
    static constexpr float kVersionTime = 2.0f;  // the version shows this long first
    static constexpr float kBarHalfTime = 2.5f;  // from the start the bar reaches 0.5 ...
    static constexpr float kBarFullTime = 0.5f;  // ... then 1 over this, 2.5 s later
    // The hand-over: the splash stays over the game scene as it starts, its
    // bar fills up from where it stood, then it fades out and goes.
    static constexpr float kHandOverFillTime = 0.25f;
    static constexpr float kHandOverFadeTime = 0.4f;

    engine::NodeId textVersion;  // a text node
    engine::NodeId fillLoading;  // an image filled from the left
    int gameSceneIndex = 1;
    // How long the version shows before the game scene loads. The browser
    // build shows its loading page while the game downloads and goes on at
    // once (0).
    float versionTime = kVersionTime;

    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void LoadScene();

    bool barRunning() const { return barRunning_; }
    float barTime() const { return barTime_; }
    bool handingOver() const { return handOverTime_ >= 0; }
    const char* TypeName() const override { return "Splash"; }

  private:
    void SetFill(float amount);
    float Fill() const;
    void StepHandOver(float dt);
    bool barRunning_ = false;
    float barTime_ = 0.0f;
    bool loadAsked_ = false;
    float handOverTime_ = -1.0f;  // from the game scene's arrival; -1 before
    float handOverFrom_ = 0.0f;   // the bar's fill then
};

// Builds the splash screen from layouts/splash.json with a Splash on its
// root; null (with one error logged naming the file and node) when broken.
Splash* BuildSplashScene(engine::Engine& e, float versionTime = Splash::kVersionTime);
void RegisterSplashScene(engine::Engine& e, float versionTime = Splash::kVersionTime);

}  // namespace meta
