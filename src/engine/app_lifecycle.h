#pragma once
// The desktop's window and process events as a phone app's life cycle. The
// app is in the background while its window is minimised or has lost the
// focus: leaving the foreground runs every behaviour's pause handling, coming
// back the resume handling, each once per change however many window events
// report it. A quit (the window closed, SIGTERM, Ctrl+C) first leaves the
// foreground, as a phone app always does before it is closed, so the pause
// steps (resume record, play time) run; then the quit handling runs, once.
// While in the background the loop steps no frames, so the game's clock
// stands still as it does on a phone.

namespace engine {

class Engine;

class AppLifecycle {
  public:
    explicit AppLifecycle(Engine& engine) : engine_(&engine) {}

    void SetMinimised(bool minimised);
    void SetFocused(bool focused);
    // Pause handling (unless already in the background), then quit handling.
    // Later calls and window events do nothing.
    void Quit();

    bool inBackground() const { return paused_; }
    bool quitting() const { return quit_; }

  private:
    void Apply();

    Engine* engine_;
    bool minimised_ = false;
    bool focused_ = true;
    bool paused_ = false;
    bool quit_ = false;
};

}  // namespace engine
