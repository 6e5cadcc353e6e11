#pragma once
// The game scene (scene 1): the play controller, the board containers, the
// stream pool, the input blocker, the default win screen, the background,
// the camera fitting and the scene objects that carry the profile, the
// per-level records and the main-thread dispatcher.
#include <functional>
#include <optional>

#include "level/struct_level.h"
#include "platform/device_services.h"
#include "play/session/data_level_manager.h"
#include "play/session/dead_end_watch.h"
#include "play/session/play_hooks.h"

namespace engine {
class Engine;
}

namespace gameplay {

class GameplayManager;

inline constexpr int kGameSceneIndex = 1;

struct GameSceneDef {
    PlayHooks* hooks = nullptr;  // null: DefaultPlayHooks()
    RandomInt random;            // null: DefaultRandomInt()
    // Started through LoadLevelCheat in place of the level of "current_level1":
    // a level file, which leaves stored progress untouched unless
    // `recordStartLevel` asks for the developer panel's way (its `no` is the level).
    std::optional<StructLevel> startLevel;
    bool recordStartLevel = false;
    int streamPoolSize = -1;  // -1: assets/config/board.json "streamPoolSize" (default 4)
    // The dead-end watch behind the "No more moves" prompt (the headless
    // session turns Auto into slices, so its frame counts are the same everywhere).
    DeadEndWatchDef deadEnd;
    // The developer window, built with the scene's own objects (a layer above
    // the screens, so the executables hand it in). Null: none.
    std::function<void(engine::Engine&)> developerTools;
    // The phone services the screens call (null ones: recording stand-ins).
    platform::DeviceServices services;
};

// Builds the scene's objects into the engine; returns the play controller.
GameplayManager* BuildGameScene(engine::Engine& e, const GameSceneDef& def = {});
// Registers BuildGameScene as scene kGameSceneIndex.
void RegisterGameScene(engine::Engine& e, GameSceneDef def = {});

}  // namespace gameplay
