#include "gameplay/game_scene.h"

#include "core/config.h"
#include "engine/engine.h"
#include "gameplay/anchor_point_world_space.h"
#include "gameplay/bg_control.h"
#include "gameplay/border_vfx.h"
#include "gameplay/camera_setup.h"
#include "gameplay/developer_window.h"
#include "gameplay/game_vfx_controller.h"
#include "gameplay/gameplay_manager.h"
#include "gameplay/scene_objects.h"
#include "gameplay/win_screen.h"
#include "meta/user_data_manager.h"

namespace gameplay {

namespace {

engine::NodeId Child(engine::Engine& e, engine::NodeId parent, const char* name) {
    engine::NodeDef d;
    d.name = name;
    d.parent = parent;
    d.size = {0, 0};
    return e.CreateNode(d);
}

}  // namespace

GameplayManager* BuildGameScene(engine::Engine& e, const GameSceneDef& def) {
    // The play controller first: it wakes before every other object of the scene.
    engine::NodeId gmNode = e.CreateNode("GameplayManager");
    auto* gm = e.AddBehaviour<GameplayManager>(gmNode);
    gm->hooks = def.hooks != nullptr ? def.hooks : &DefaultPlayHooks();
    gm->random = def.random;
    gm->startLevel = def.startLevel;

    EnsureMainThreadDispatcher(e);
    // A second profile object (the scene loaded again) removes itself when it wakes.
    e.AddBehaviour<UserDataManagerObject>(e.CreateNode("UserDataManager"));
    e.AddBehaviour<DataLevelManagerObject>(e.CreateNode("DataLevelManager"));

    // World space: camera fitting, background, win confetti.
    engine::NodeDef cam;
    cam.name = "Main Camera";
    cam.space = engine::Space::World;
    e.AddBehaviour<CameraSetup>(e.CreateNode(cam));

    engine::NodeDef bgDef;
    bgDef.name = "Background";
    bgDef.space = engine::Space::World;
    engine::NodeId bgNode = e.CreateNode(bgDef);
    auto* bg = e.AddBehaviour<BgControl>(bgNode);
    bg->dontDestroyOnLoad = false;  // one per game scene
    engine::NodeDef img;
    img.name = "spriteRenderer";
    img.parent = bgNode;
    img.image = engine::Image{};
    img.image->raycastTarget = false;
    bg->spriteRenderer = e.CreateNode(img);
    for (int id = 0; id < UserDataManager::idThemeMax; ++id)
        bg->sprBg.push_back("bg:" + std::to_string(id));

    engine::NodeDef vfx;
    vfx.name = "GameVfx";
    vfx.space = engine::Space::World;
    e.AddBehaviour<GameVfxController>(e.CreateNode(vfx))->Build();
    BuildVfxBgBorder(e);
    BuildDeveloperWindow(e);

    // The canvas: board, blocker, message, win screen (drawn in that order).
    engine::NodeDef canvasDef;
    canvasDef.name = "GameCanvas";
    canvasDef.space = engine::Space::Canvas;
    canvasDef.size = e.camera().CanvasSize();
    engine::NodeId canvas = e.CreateNode(canvasDef);

    gm->bottleParent = Child(e, canvas, "Board");
    gm->parenttBottle = Child(e, gm->bottleParent, "ParentBottle");
    gm->parentOfBottle[0] = Child(e, gm->bottleParent, "RowUp");
    gm->parentOfBottle[1] = Child(e, gm->bottleParent, "RowSingle");
    gm->parentOfBottle[2] = Child(e, gm->bottleParent, "RowDown");
    gm->streamPool = Child(e, gm->bottleParent, "StreamPool");
    const int pool = def.streamPoolSize >= 0
                         ? def.streamPoolSize
                         : core::config::Get<int>("board", "/streamPoolSize", 4);
    for (int i = 0; i < pool; ++i) {
        engine::NodeDef s;
        s.name = "imgWaterFall" + std::to_string(i);
        s.parent = gm->streamPool;
        s.active = false;
        s.size = {24, 0};
        s.image = engine::Image{};
        s.image->sprite = "tube/stream";
        s.image->raycastTarget = false;
        gm->imgWaterFall.push_back(e.CreateNode(s));
    }

    engine::NodeDef block;
    block.name = "objBlockRaycast";
    block.parent = canvas;
    block.active = false;
    block.size = {8000, 8000};
    block.image = engine::Image{};
    block.image->color = {0, 0, 0, 0};
    gm->objBlockRaycast = e.CreateNode(block);

    engine::NodeDef msg;
    msg.name = "Message";
    msg.parent = canvas;
    msg.active = false;
    msg.position = {0, -480};
    msg.size = {680, 80};
    msg.text = engine::Text{};
    msg.text->fontSize = 40;
    msg.text->color = {1, 1, 1, 1};
    gm->messageText = e.CreateNode(msg);

    gm->winScreen = WinScreen::Build(e, canvas);
    return gm;
}

void RegisterGameScene(engine::Engine& e, GameSceneDef def) {
    e.RegisterScene(kGameSceneIndex, [def](engine::Engine& eng) { BuildGameScene(eng, def); });
}

}  // namespace gameplay
