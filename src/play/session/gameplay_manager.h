#pragma once
// The play controller of the game scene: starts a level, lays out its tubes,
// keeps the running level's state (board, undo history, booster flags),
// applies tube and lid skins, rebuilds the board when the tube skin changes,
// decides taps and pours, tests for the win and moves progress on. The work
// is done by the parts it owns (BoardView, LevelSession, PourDirector,
// Boosters, TutorialDirector); the handlers here forward to them, and it
// starts each new board. Tube views see it only as their TubeContext.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/tasks.h"
#include "level/struct_level.h"
#include "level/type_gameplay.h"
#include "play/board/palette.h"
#include "play/board/tube_context.h"
#include "play/board/tube_template.h"
#include "play/model/board_layout.h"
#include "play/model/resume_record.h"
#include "play/model/undo_records.h"
#include "play/session/board_view.h"
#include "play/session/boosters.h"
#include "play/board/bg_control.h"
#include "play/session/data_level_manager.h"
#include "play/session/level_session.h"
#include "play/session/map_chil.h"
#include "play/session/play_hooks.h"
#include "play/session/play_views.h"
#include "play/session/pour_director.h"
#include "play/session/tutorial_director.h"
#include "play/session/tutorials.h"
#include "widgets/vfx_bg_border.h"

namespace gameplay {

class BottleControl;
class EffectDoneBottle;

class GameplayManager : public engine::Behaviour, public TubeContext {
  public:
    using TypeGameplay = ::TypeGameplay;

    // ---- tuning (assets/config/board.json) ----
    int count = 4;
    float hightBottle = 400;
    float timeFill = 0.5f;
    float timeMove = 0.3f;
    float scale = 1;
    float dfwidthBottle = 258, dfhighBottle = 460, dfhightGrid = 640;
    float dfwidthGrid = 0;
    float widthBottle = 0, highBottle = 0, widthGrid = 0, hightGrid = 0;

    // ---- running level ----
    int indexLevel = 1;   // file index
    int levelNumber = 1;  // the level number the record belongs to (a file's own `no`)
    // False for a level started from a file: no record is kept and a win
    // moves no progress.
    bool recordsProgress = true;
    TypeGameplay typeGameplay = TypeGameplay::normal;
    TypeLevel typeLevel = TypeLevel::None;
    float valueMode = 0;
    MapChil mapChil;
    StructUndo structUndo;
    StructLevel curentLevel;
    bool hasBoard = false;
    std::vector<BottleControl*> bottleControls;
    BottleControl* currentPickup = nullptr;
    bool isHinting = false;
    bool isX3Time = false;
    bool isWinning = false;
    bool isCheckFirstClick = false;

    // ---- authored data and scene parts ----
    Palette colors;
    TubeTemplateTable tubeTemplates;
    TubeTemplate tubeTemplate;                     // in use for new tube views
    std::vector<std::vector<std::string>> sprLid;  // lid pictures by page
    engine::NodeId bottleParent;
    engine::NodeId parenttBottle;
    std::array<engine::NodeId, 3> parentOfBottle{};  // upper, single, lower row
    engine::NodeId streamPool;                       // where free stream images wait
    std::vector<engine::NodeId> imgWaterFall;
    engine::NodeId objBlockRaycast;
    engine::NodeId messageText;
    engine::AudioSource audioButton{"sfx/button"};
    // The scene's other objects, handed in by the scene builder (null: none).
    engine::Ref<BgControl> background;
    engine::Ref<meta::VfxBgBorder> border;
    engine::Ref<DataLevelManagerObject> levelRecords;
    // The per-level record store of the scene, or null.
    DataLevelManager* levels() const;
    WinView* winScreen = nullptr;  // set by the scene builder
    HudView* uiControl = nullptr;
    RateView* rateView = nullptr;  // the rating prompt, offered after level starts
    Tutorials tutorials;
    engine::NodeId objActiveHint;                  // shown while hint mode is on
    std::vector<engine::NodeId> checkRect, xRect;  // the second-level guide's marks
    // Local time as ticks (the triple-speed end); tests set their own clock.
    std::function<int64_t()> nowTicks;
    PlayHooks* hooks = &DefaultPlayHooks();
    RandomInt random;
    // The headless tool's --level-file: started through LoadLevelCheat in place of CallStart.
    std::optional<StructLevel> startLevel;
    bool recordStartLevel = false;
    float startDelay = 0.1f;
    bool started = false;     // the first level start has run (successfully or not)
    std::string lastMessage;  // the last message shown to the player

    // ---- scene callbacks ----
    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;
    // A new window shape: the board is fitted to it as a level start would.
    void OnScreenResized() override;
    const char* TypeName() const override { return "GameplayManager"; }

    // ---- level start (false when the level could not be started; forwarded to LevelSession) ----
    void CallStart() { levelSession_.CallStart(); }
    bool Init(int cLevel) { return levelSession_.Init(cLevel); }
    bool Init() { return levelSession_.Init(); }  // the rebuild from the resume record
    // Starts the given record as level `structLevel.no`. With `record` (the
    // developer panel) it is that level's record and progress; without (a
    // level file) it leaves stored progress untouched.
    bool LoadLevelCheat(const StructLevel& structLevel, bool record = true) {
        return levelSession_.LoadLevelCheat(structLevel, record);
    }
    // The board of `level` with the given slots, replacing the running one
    // (`rebuild`: the same level's board again, its record and history kept).
    bool StartLevel(const StructLevel& level, const std::vector<std::vector<int32_t>>& board,
                    bool rebuild);

    // ---- skins ----
    void ChangeTube();
    void ChangeBottle(int index, int type);
    void ChangeLid();
    std::string ChangeLidImage(engine::NodeId img) override;
    // The "Colour symbols" switch for every tube of the board (the settings set it).
    void SetColourSymbols(bool on);
    bool ColourSymbols() const override { return colourSymbols_; }
    void ChangeBg();
    bool rebuildPending() const { return rebuildPending_; }

    // ---- small services ----
    void ChangeToCantBack();
    void ChangeToCanBack();
    bool IsBlocking() const;
    void OpenAudioButton();
    engine::TaskId DelayDoFunction(float delay, std::function<void()> action);
    void ShowMessage(const std::string& text);

    // ---- taps and pours (forwarded to PourDirector) ----
    int CheckPickUp(BottleControl* bottleControl) override {
        return pourDirector_.CheckPickUp(bottleControl);
    }
    int CheckClick(BottleControl* b) { return CheckPickUp(b); }
    void CallPickDownCurrentBottle() { pourDirector_.CallPickDownCurrentBottle(); }
    void MoveToPositionFill(BottleControl* otherBottle, int amount, int32_t id) {
        pourDirector_.MoveToPositionFill(otherBottle, amount, id);
    }
    // The pour attempt from the lifted tube into `target`.
    void TryPour(BottleControl* target) override { pourDirector_.TryPour(target); }
    bool CheckEndBool() { return pourDirector_.CheckEndBool(); }
    void CheckEndGame() { pourDirector_.CheckEndGame(); }
    void CallClickFirstBootle() override { pourDirector_.CallClickFirstBootle(); }
    // A tap on tube view `index` as the screen delivers it: stopped by the input blocker.
    bool TapTube(int index) { return pourDirector_.TapTube(index); }

    // ---- board model ----
    engine::Color GetColor(int32_t id) const override;
    int32_t GetIdHidden(int indexBottle, int indexColor) const;
    engine::Color GetColorHidden(int indexBottle, int indexColor) const;
    void CreateFinishObject(engine::NodeId trs, engine::Color color) override {
        boardView_.CreateFinishObject(trs, color);
    }
    engine::NodeId GetImageWaterFall() override { return boardView_.GetImageWaterFall(); }
    void ReleaseWaterFall(engine::NodeId img) override { boardView_.ReleaseWaterFall(img); }

    // ---- undo ----
    void AddUndo(BottleControl* b1, BottleControl* b2) { pourDirector_.AddUndo(b1, b2); }
    // Takes the newest step back; false when there is none or a tube is in motion.
    bool UndoStep() { return pourDirector_.UndoStep(); }

    // ---- boosters (HUD button handlers, forwarded to Boosters) ----
    void HintBtn() { boosters_.HintBtn(); }
    void Undo() { boosters_.Undo(); }
    void AddBottleAds() { boosters_.AddBottleAds(); }
    void SkipLevel() { boosters_.SkipLevel(); }
    void ShowAdsX3Time() { boosters_.ShowAdsX3Time(); }
    void CloseHint() { boosters_.CloseHint(); }
    int x3SecondsLeft() const { return boosters_.x3SecondsLeft(); }
    Boosters& boosters() { return boosters_; }

    // ---- board view (forwarded to BoardView) ----
    // The board holds a tube view beyond the level's tubes.
    bool HasExtraTube() const { return boardView_.HasExtraTube(); }
    // The extra tube can still grow (or none is there yet).
    bool CanGrowExtraTube() const { return boardView_.CanGrowExtraTube(); }
    // A tube view of `slots` empty slots beyond the others; the board is laid out anew.
    void AddExtraTube(int slots) { boardView_.AddExtraTube(slots); }

    // ---- HUD and tutorials ----
    void RefreshHud();
    void RefreshHudCounters();
    void ShowBusyMessage();
    bool BoardHasEmptyTube() const { return boardView_.BoardHasEmptyTube(); }
    // The guides' steps, forwarded to the TutorialDirector.
    void CheckTutorial() { tutorialDirector_.CheckExtraTubeGuide(); }
    void PlaceTutorialTubeText() { tutorialDirector_.PlaceTutorialTubeText(); }
    void StartLevelGuides() { tutorialDirector_.StartLevelGuides(); }
    void InitTutorialLevel1() { tutorialDirector_.InitTutorialLevel1(); }
    void InitTutorialLevel2() { tutorialDirector_.InitTutorialLevel2(); }
    void InitTutorialLevel4() { tutorialDirector_.InitTutorialLevel4(); }
    void CheckTutorialLevel2(BottleControl* bt, int /*index*/) {
        tutorialDirector_.CheckTutorialLevel2(bt);
    }
    void DeActiveCheckLevel2() { tutorialDirector_.DeActiveCheckLevel2(); }
    TutorialDirector& tutorialDirector() { return tutorialDirector_; }

    // ---- progression (forwarded to LevelSession) ----
    void CallEndCheckLEvel() { levelSession_.CallEndCheckLEvel(); }
    void Next() { levelSession_.Next(); }
    void Replay() { levelSession_.Replay(); }
    void BackToMain() { levelSession_.BackToMain(); }
    bool IsWinScreenShown() const;

    // True while any tube is away for its own pour or receiving.
    bool IsBoardBusy() const { return boardView_.IsBoardBusy(); }
    // The drawing-only motions (slides of a new board or a re-layout, an
    // undo's pour back) end at once, before anything acts on the board.
    void SnapBoardMotion() override { boardView_.SnapBoardMotion(); }
    // The resume record of the board as it will stand once every pour under way has arrived.
    StruceLevelSave BuildResumeRecord() const { return boardView_.BuildResumeRecord(); }
    uint32_t boardSerial() const { return boardSerial_; }

    // ---- what the tube views ask of their board ----
    int Capacity() const override { return count; }
    float TubeHeight() const override { return hightBottle; }
    float TimeFill() const override { return timeFill; }
    float TimeMove() const override { return timeMove; }
    bool IsX3Time() const override { return isX3Time; }
    float BoardScale() const override { return scale; }
    engine::NodeId BoardNode() const override { return bottleParent; }
    const std::vector<BottleControl*>& Tubes() const override { return bottleControls; }
    const StructLevel& LevelRecord() const override { return curentLevel; }
    void OnTubeLifted(BottleControl& t) override;
    void OnTubeLowered(BottleControl& t) override;
    void OnTubeFinished(BottleControl& t) override;
    void OnTubeAtRest(BottleControl& t) override;

  private:
    void RunRebuild();
    void WriteResumeOnPause();
    bool rebuildPending_ = false;
    uint32_t boardSerial_ = 0;
    engine::TaskId messageTask_;
    BoardView boardView_{*this};
    LevelSession levelSession_{*this};
    PourDirector pourDirector_{*this};
    Boosters boosters_{*this};
    TutorialDirector tutorialDirector_{*this};
    bool colourSymbols_ = false;
};

}  // namespace gameplay
