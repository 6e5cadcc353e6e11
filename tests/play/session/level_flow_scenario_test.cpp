// Level start, reveals, undo, the resume record, the rebuild and the win,
// through the game scene as the headless tool drives it.
#include <gtest/gtest.h>

#include <fstream>

#include "base/resources.h"
#include "play/board/bottle_control.h"
#include "play/board/effect_done_bottle.h"
#include "play/model/playable_level.h"
#include "play/session/data_level_manager.h"
#include "screens/rewards/popup_win.h"
#include "support/game_session.h"
#include "support/test_support.h"

namespace {

using test_support::LevelJson;
using V = std::vector<int32_t>;

// Each test puts up a board with StartLevel or Boot, sends script lines through Run and reads the
// JSON that `dump` gives back, the first dump being d[0]. Tubes are listed from the bottom up, so
// the last filled entry is the one that pours; 0 is an empty slot and 100 a layer still hidden.
// The waits matter: pours take time, and a check placed too early sees a board still moving.
class LevelFlow : public test_support::GameSessionTest {};

// The level type given to LevelJson for boards with hidden layers. Tests that leave it out get
// type 0, where every colour shows from the start.
constexpr int kHiden = 1;

TEST_F(LevelFlow, HiddenLayersRevealOnePerPourAndUndoHidesThemAgain) {
    // True colours: tube 0 [3,5,7,2]; only the top layer of a full tube shows.
    StartLevel(LevelJson({{3, 5, 7, 2}, {0, 0, 0, 0}, {1, 1, 2, 2}, {0, 0, 0, 0}}, kHiden));
    auto d = Run("dump");
    EXPECT_EQ(Tube(d[0], 0), (V{100, 100, 100, 2}));
    EXPECT_EQ(Tube(d[0], 1), (V{0, 0, 0, 0}));

    // The 2 leaves tube 0, so the layer below it, true colour 7, comes to light while the two
    // under that stay at 100.
    d = Run("tap 0\ntap 1\nwait 2\ndump");
    EXPECT_EQ(Tube(d[0], 0), (V{100, 100, 7, 0})) << "the highest hidden layer shows its colour";
    EXPECT_EQ(Tube(d[0], 1), (V{2, 0, 0, 0}));
    auto* s = gm().bottleControls[0];
    // objMark is indexed like the layers, from the bottom: mark 2 covered the 7 and goes off, mark
    // 1 still covers the 5.
    EXPECT_FALSE(session->engine().ActiveSelf(s->objMark[2]));
    EXPECT_TRUE(session->engine().ActiveSelf(s->objMark[1]));

    // Putting back the 2 is not enough. The 7 was unknown before the pour, so the undo must turn
    // it into 100 again and bring back its mark. It also sets is_use_item, as an undo counts as a
    // used item.
    d = Run("undo\ndump");
    EXPECT_EQ(Tube(d[0], 0), (V{100, 100, 100, 2}));
    EXPECT_EQ(Tube(d[0], 1), (V{0, 0, 0, 0}));
    EXPECT_TRUE(session->engine().ActiveSelf(s->objMark[2])) << "hidden again after the undo";
    EXPECT_EQ(core::Settings().GetInt("is_use_item", 0), 1);

    // The second reveal has to find the 7 again although the undo wrote 100 over it, so the colour
    // must come from the level's true layers and not from the shown board.
    d = Run("tap 0\ntap 1\nwait 2\ndump");
    EXPECT_EQ(Tube(d[0], 0), (V{100, 100, 7, 0})) << "revealed again with its true colour";
}

// Checks that the size of a pour is taken from what is shown. If it were taken from the true
// colours, a pour would move layers the player has not seen yet.
TEST_F(LevelFlow, AHiddenLayerStopsTheRunAndIsRevealedNext) {
    // Tube 0 true [3,5,2,2] shows [100,100,100,2]: its run is one layer, though
    // the hidden one below it has the same colour.
    StartLevel(LevelJson({{3, 5, 2, 2}, {6, 6, 6, 2}, {0, 0, 0, 0}}, kHiden));
    // The first pour brings one 2 into tube 2 and leaves three free slots, so room does not limit
    // the second. Tube 0 still gives only its top 2, and the 2 below it is then revealed:
    // [2,2,0,0] and [100,100,2,0].
    auto d = Run("tap 1\ntap 2\nwait 2\ntap 0\ntap 2\nwait 2\ndump");
    EXPECT_EQ(Tube(d[0], 2), (V{2, 2, 0, 0}));
    EXPECT_EQ(Tube(d[0], 0), (V{100, 100, 2, 0}));
    EXPECT_EQ(Tube(d[0], 1), (V{100, 100, 6, 0}));
}

// Colour 3 stays split over two tubes so that finishing tube 1 does not win the level; a win would
// empty the undo list and block input.
TEST_F(LevelFlow, UndoAfterAFinishReopensTheTube) {
    StartLevel(LevelJson({{1, 0, 0, 0}, {1, 1, 1, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}}));
    auto d = Run("tap 0\ntap 1\nwait 2\ndump");
    EXPECT_TRUE(d[0]["tubes"][1]["isFinish"]);
    auto* t = gm().bottleControls[1];
    EXPECT_TRUE(session->engine().ActiveSelf(t->lidObj));
    EXPECT_NE(session->engine().FindObjectOfType<gameplay::EffectDoneBottle>(), nullptr);

    // The undo must take back everything the finish set, the flag and the lid as well as the
    // layer. A tube still counted as finished could not be lifted, which is why the tap on tube 1
    // follows at once.
    d = Run("undo\ntap 1\nwait 0.2\ndump");
    EXPECT_FALSE(d[0]["tubes"][1]["isFinish"]);
    EXPECT_FALSE(session->engine().ActiveSelf(t->lidObj));
    EXPECT_EQ(Tube(d[0], 0), (V{1, 0, 0, 0}));
    EXPECT_EQ(d[0]["currentPickup"], 1) << "the reopened tube can be lifted";
    EXPECT_EQ(d[0]["listUndo"], 0);
}

TEST_F(LevelFlow, UndoWaitsForAQuietBoard) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}));
    // Stops 0.2 into the pour, while layers are still on their way.
    Run("tap 0\ntap 1\nwait 0.2");
    EXPECT_FALSE(gm().UndoStep()) << "refused while pouring";
    Run("wait 2");
    // The refused call must not use up the history entry: the one pour made can still be taken
    // back here, and only after that is the list empty.
    EXPECT_TRUE(gm().UndoStep());
    EXPECT_FALSE(gm().UndoStep()) << "nothing left to take back";
}

// The pours build on each other: tube 0 gives its 2s to tube 1, then its 1 to tube 2, and tube 1
// then moves all three 2s to the empty tube 3. The undos must therefore run from newest to oldest.
// No colour has four layers, so no tube finishes on the way.
TEST_F(LevelFlow, ThreePoursAndThreeUndosRestoreTheStart) {
    const std::string level = LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}});
    StartLevel(level);
    auto start = Run("dump")[0]["tubes"];
    Run("tap 0\ntap 1\nwait 2\ntap 0\ntap 2\nwait 2\ntap 1\ntap 3\nwait 3");
    auto d = Run("undo\nundo\nundo\ndump");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(d[0]["tubes"][i]["idWater"], start[i]["idWater"]) << "tube " << i;
}

TEST_F(LevelFlow, ResumeRecordAfterPauseIsExact) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {1, 1, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}));
    auto d = Run("tap 0\ntap 2\nwait 2\npause\nresume\ndump");
    // The whole text is compared, so key order and number format count too. The undo entry holds
    // source and target as they were before the pour, [1,2,2,0] and [2,0,0,0], while structLevel
    // holds the board after it, [1,0,0,0] and [2,2,2,0].
    EXPECT_EQ(
        d[0]["currentLevel"].get<std::string>(),
        R"({"structUndo":{"ListUndo":[{"Bottle1":{"Index":0,"IdWater":[1,2,2,0],"IsFinish":false},)"
        R"("Bottle2":{"Index":2,"IdWater":[2,0,0,0],"IsFinish":false}}]},"structLevel":{"typeLevel":0,)"
        R"("valueMode":0.0,"no":0,"sortStick":[],"data":[{"stick":[1,0,0,0]},{"stick":[1,1,2,0]},)"
        R"({"stick":[2,2,2,0]},{"stick":[1,0,0,0]}],"nodesGenerated":0,"optimalMoves":0,"step":null},)"
        R"("typeGameplay":0})");
    EXPECT_FALSE(core::Settings().GetString("dud27", "").empty()) << "the profile saved on pause";
}

// A record taken from the picture in mid-pour could lose the moving layers or count them in both
// tubes. Two 2s are moving here, and the record must already read [1,0,0,0] and [2,2,2,0], as if
// the pour had ended.
TEST_F(LevelFlow, PauseDuringAPourWritesTheBoardAsItWillSettle) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}));
    auto d = Run("tap 0\ntap 1\nwait 0.1\npause\ndump");
    auto rec = base::Json::parse(d[0]["currentLevel"].get<std::string>());
    EXPECT_EQ(rec["structLevel"]["data"][0]["stick"], (V{1, 0, 0, 0}))
        << "the layers on their way are counted once, in the target";
    EXPECT_EQ(rec["structLevel"]["data"][1]["stick"], (V{2, 2, 2, 0}));
}

TEST_F(LevelFlow, RebuildKeepsLayersExtraTubeAndHistory) {
    // Tube 3 is an extra tube of 2 slots; a Hiden level keeps its true colours.
    StartLevel(LevelJson({{3, 5, 7, 2}, {0, 0, 0, 0}, {4, 4, 1, 1}, {0, 0}}, kHiden));
    // Each pour moves one layer, since only the top of each full tube is known. Tube 2 becomes
    // [100,100,1,0] and the extra tube [1,0], which leaves one slot for the pour after the
    // rebuild.
    Run("tap 0\ntap 1\nwait 2\ntap 2\ntap 3\nwait 2");
    auto before = Run("dump")[0];
    core::Settings().SetInt("indexTubeSelect", 1);
    auto d = Run("rebuild\ndump");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(d[0]["tubes"][i]["idWater"], before["tubes"][i]["idWater"]) << "tube " << i;
    EXPECT_EQ(Tube(d[0], 3).size(), 2u) << "the extra tube keeps its own slots";
    EXPECT_EQ(d[0]["listUndo"], 2);
    // Later reveals still read the true colours.
    d = Run("tap 2\ntap 3\nwait 2\ndump");
    EXPECT_EQ(Tube(d[0], 2), (V{100, 4, 0, 0}));
    EXPECT_EQ(Tube(d[0], 3), (V{1, 1}));
    // Three undos cover two pours made before the rebuild and one made after it, so both kinds
    // must sit in one list in the right order.
    d = Run("undo\nundo\nundo\ndump");
    EXPECT_EQ(Tube(d[0], 0), (V{100, 100, 100, 2})) << "pours from before the rebuild come back";
    EXPECT_EQ(Tube(d[0], 3), (V{0, 0}));
}

// Two requests during one pour must collapse into a single pending rebuild. total_time_play goes
// up by one per start, so it shows both that nothing ran early and that the rebuild ran once.
TEST_F(LevelFlow, RebuildDuringPoursWaitsForAQuietBoardAndRunsOnce) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}));
    const int starts = core::Settings().GetInt("total_time_play", 0);
    Run("tap 0\ntap 1\nwait 0.1\nrebuild\nrebuild");
    EXPECT_TRUE(gm().rebuildPending());
    EXPECT_EQ(core::Settings().GetInt("total_time_play", 0), starts);
    auto d = Run("wait 2\ndump");
    EXPECT_FALSE(gm().rebuildPending());
    EXPECT_EQ(core::Settings().GetInt("total_time_play", 0), starts + 1);
    EXPECT_EQ(Tube(d[0], 0), (V{1, 0, 0, 0}));
    EXPECT_EQ(Tube(d[0], 1), (V{2, 2, 2, 0})) << "nothing counted twice";
    EXPECT_EQ(d[0]["listUndo"], 1);
}

TEST_F(LevelFlow, ALevelStartDuringPoursCancelsTheOldBoard) {
    const std::string level = LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}});
    StartLevel(level);
    Run("tap 0\ntap 1\nwait 0.35");  // arrived: the stream is out, the target filling
    ASSERT_TRUE(gm().bottleControls[1]->isFilling());
    // The new board has the same layers as the old one at its start, so a leftover step of the
    // cancelled pour would show up as a changed tube. The wait of 3 that follows gives such a step
    // time to land.
    ASSERT_TRUE(gm().LoadLevelCheat(*level::ParseLevel(level)));
    auto d = Run("wait 3\ndump");
    EXPECT_EQ(Tube(d[0], 0), (V{1, 2, 2, 0}));
    EXPECT_EQ(Tube(d[0], 1), (V{2, 0, 0, 0}));
    for (const auto& t : d[0]["tubes"]) {
        EXPECT_FALSE(t["isWorking"]);
        EXPECT_FALSE(t["isFilling"]);
        EXPECT_EQ(t["countBottleinFill"], 0);
    }
    EXPECT_EQ(d[0]["listUndo"], 0);
    int free = 0;
    // Counts the stream images that are switched off; an inactive node is a free one. A stream
    // left active by the cancelled pour would make the count fall short of the pool's size.
    for (engine::NodeId img : gm().imgWaterFall)
        free += session->engine().ActiveSelf(img) ? 0 : 1;
    EXPECT_EQ(free, static_cast<int>(gm().imgWaterFall.size())) << "every stream back in the pool";
}

TEST_F(LevelFlow, WinningAdvancesProgressAndTheWinScreenGoesOn) {
    gameplay::GameSceneDef def;
    def.recordStartLevel = true;  // the developer panel's start: level `no` 1
    StartLevel(LevelJson({{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}), def);
    // The second pour starts 0.1 after the first, so both run into tube 2 at once: its two layers
    // plus one from each source fill its four slots. The dump is timed between the end of the last
    // pour and the win screen.
    auto d = Run("tap 0\ntap 2\nwait 0.1\ntap 1\ntap 2\nwait 0.85\ndump");
    EXPECT_TRUE(d[0]["isWinning"]) << "the win test passes when the last pour ends";
    EXPECT_EQ(d[0]["current_level1"], 2);
    EXPECT_EQ(d[0]["highest_level"], 2);
    // The resume record is emptied together with the win, so a solved board is not what the next
    // start picks up.
    EXPECT_EQ(d[0]["currentLevel"], "");
    EXPECT_EQ(d[0]["listUndo"], 0);
    EXPECT_FALSE(gm().IsWinScreenShown()) << "not before the sources are back";
    EXPECT_TRUE(gm().IsBlocking());
    EXPECT_FALSE(gm().TapTube(0)) << "the input blocker stops taps";

    Run("wait 0.5");
    EXPECT_TRUE(gm().IsWinScreenShown());
    auto records = base::Json::parse(core::Settings().GetString("data_level_user", ""));
    const int badge = records["mapChils"][0]["indexLEvelMap"];
    EXPECT_TRUE(badge == 2 || badge == 3) << "no booster used: 2 or 3";
    EXPECT_EQ(records["mapChils"][0]["countPlay"], 1);
    EXPECT_EQ(UserDataManager::Instance().DataUser().level, 1) << "the profile follows progress";

    // The win screen's way on starts level 2 from the shipped pack.
    Run("next");
    // Going on must also clear the win state, or the new board would start out as already won.
    EXPECT_FALSE(gm().IsWinScreenShown());
    EXPECT_EQ(gm().levelNumber, 2);
    EXPECT_EQ(gm().indexLevel, 2);
    EXPECT_FALSE(gm().isWinning);
    EXPECT_FALSE(gm().bottleControls.empty());
}

// Unlike the win test above, recordStartLevel is left at its default, so the win of level 1900
// must not reach the progress keys or the level records.
TEST_F(LevelFlow, ALevelFromAFileLeavesStoredProgressUntouched) {
    core::Settings().SetInt("current_level1", 1);
    core::Settings().SetInt("highest_level", 1);
    StartLevel(LevelJson({{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}, 0, /*no=*/1900));
    auto d = Run("tap 0\ntap 2\nwait 0.1\ntap 1\ntap 2\nwait 1.5\ndump");
    EXPECT_TRUE(d[0]["isWinning"]);
    EXPECT_EQ(d[0]["current_level1"], 1);
    EXPECT_EQ(d[0]["highest_level"], 1);
    // The records may be missing altogether here, so the default is an empty object that still
    // parses. One entry is allowed, as level 1 may have its own.
    auto records = base::Json::parse(core::Settings().GetString("data_level_user", "{}"));
    EXPECT_FALSE(records.contains("mapChils") && records["mapChils"].size() > 1)
        << "no record of level 1900";
    if (records.contains("mapChils") && !records["mapChils"].empty()) {
        EXPECT_EQ(records["mapChils"][0]["indexLevel"], -1) << "level 1 keeps its own file";
    }
    ASSERT_TRUE(gm().IsWinScreenShown());
    EXPECT_EQ(session->engine()
                  .Get(session->engine().FindObjectOfType<gameplay::PopupWin>()->title)
                  ->text->text,
              "Level 1900 complete!");
    // The stored level 1 starts from its own file afterwards.
    Run("next");
    // The way on follows the stored progress, level 1, and not the number after 1900.
    EXPECT_EQ(gm().levelNumber, 1);
    EXPECT_EQ(gm().indexLevel, 1);
}

// 2147483647 is the largest int32, so a start that trusted it would look for a level that does not
// exist and could build records up to that number. The start falls back to highest_level, keeps
// the odd value under a second key and makes 21 records, one per level.
TEST_F(LevelFlow, AHugeStoredLevelNumberStartsTheHighestValidLevel) {
    core::Settings().SetInt("current_level1", 2147483647);
    core::Settings().SetInt("highest_level", 21);
    Boot();
    EXPECT_TRUE(gm().hasBoard);
    EXPECT_EQ(gm().levelNumber, 21);
    EXPECT_EQ(gm().indexLevel, 21);
    EXPECT_EQ(core::Settings().GetInt("current_level1.unreadable", 0), 2147483647);
    auto records = base::Json::parse(core::Settings().GetString("data_level_user", ""));
    EXPECT_EQ(records["mapChils"].size(), 21u);
}

// Records every batch the progression step hands the store.
class BatchCountingStore : public core::ISettingsStore {
  public:
    // Holds the real values. Every read and write is passed on to it, so the game sees a working
    // store while Apply takes notes.
    std::unique_ptr<core::ISettingsStore> inner = core::MakeMemorySettingsStore();
    std::vector<std::vector<std::string>> batches;  // keys of each multi-write batch
    int32_t GetInt(const std::string& k, int32_t d) override { return inner->GetInt(k, d); }
    float GetFloat(const std::string& k, float d) override { return inner->GetFloat(k, d); }
    std::string GetString(const std::string& k, const std::string& d) override {
        return inner->GetString(k, d);
    }
    void SetInt(const std::string& k, int32_t v) override { inner->SetInt(k, v); }
    void SetFloat(const std::string& k, float v) override { inner->SetFloat(k, v); }
    void SetString(const std::string& k, const std::string& v) override { inner->SetString(k, v); }
    // Notes the keys in write order before passing the batch on. Single SetInt, SetFloat and
    // SetString calls do not come through here, so keys written one by one leave no batch behind.
    void Apply(const core::SettingsBatch& b) override {
        std::vector<std::string> keys;
        for (const auto& w : b.writes())
            keys.push_back(w.key);
        batches.push_back(keys);
        inner->Apply(b);
    }
    bool HasKey(const std::string& k) override { return inner->HasKey(k); }
    bool HasKey(const std::string& k, core::ValueType t) override { return inner->HasKey(k, t); }
    void DeleteKey(const std::string& k) override { inner->DeleteKey(k); }
    void DeleteKey(const std::string& k, core::ValueType t) override { inner->DeleteKey(k, t); }
    void DeleteAll() override { inner->DeleteAll(); }
    std::vector<core::SettingsEntry> List() override { return inner->List(); }
    void Save() override {}
};

TEST_F(LevelFlow, TheProgressionStepWritesItsKeysInOneBatch) {
    auto owned = std::make_unique<BatchCountingStore>();
    // Taken before the move below, which gives the store away; the pointer is only good while that
    // store stays installed.
    BatchCountingStore* store = owned.get();
    core::InstallSettings(std::move(owned));
    gameplay::GameSceneDef def;
    def.recordStartLevel = true;
    StartLevel(LevelJson({{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}), def);
    Run("tap 0\ntap 2\nwait 0.1\ntap 1\ntap 2\nwait 1");
    ASSERT_TRUE(gm().isWinning);
    ASSERT_FALSE(store->batches.empty());
    // Compares the last batch, with its order, so the three keys must arrive together. Written
    // apart, a stop between them could leave the progress keys and the level records in
    // disagreement.
    EXPECT_EQ(store->batches.back(),
              (std::vector<std::string>{"highest_level", "current_level1", "data_level_user"}));
}

// No pour will ever end on such a board, so the win test must also run at the start; otherwise the
// player would sit before a solved level with nothing to do.
TEST_F(LevelFlow, ALevelThatStartsSolvedEndsAtOnce) {
    StartLevel(LevelJson({{2, 2, 2, 2}, {0, 0, 0, 0}}));
    EXPECT_TRUE(gm().isWinning);
    Run("wait 0.1");
    EXPECT_TRUE(gm().IsWinScreenShown());
}

TEST_F(LevelFlow, AnUnplayableLevelFileIsReportedAndNothingBreaks) {
    struct Case {
        const char* name;
        const char* content;  // null: no file
        const char* reason;   // in the error line
    };
    const Case cases[] = {
        {"missing", nullptr, "level/Lv_1"},
        {"does not parse", "{\"data\": [", "level/Lv_1"},
        {"no tubes", "{\"data\": []}", "no tubes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        std::filesystem::create_directories(dir.path() / "level");
        // The screens are authored data: the game scene needs its layouts.
        std::filesystem::copy(std::filesystem::path(WATERSORT_ASSETS_DIR) / "layouts",
                              dir.path() / "layouts");
        if (c.content)
            std::ofstream(dir.path() / "level" / "Lv_1.json") << c.content;
        // The root points at the temporary assets only while Boot runs and is set back right
        // after, before any check can fail, so later cases and tests find the real assets.
        base::resources::SetRoot(dir.path());
        base::log::StartCapture();
        Boot();
        auto lines = base::log::StopCapture();
        base::resources::SetRoot(WATERSORT_ASSETS_DIR);
        bool logged = false;
        // One error line must name both the level file and the reason; two lines that each hold
        // half do not count.
        for (const auto& l : lines)
            logged |= l.level == base::LogLevel::Error &&
                      l.text.find("level/Lv_1") != std::string::npos &&
                      l.text.find(c.reason) != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_EQ(gm().lastMessage, "Level 1 could not be loaded.");
        EXPECT_TRUE(session->engine().ActiveSelf(gm().messageText));
        EXPECT_FALSE(gm().hasBoard);
        EXPECT_FALSE(gm().TapTube(0));
        // Sends the commands that normally need a board while there is none; each must do nothing.
        // The wait of 3 outlasts the message.
        auto d = Run("wait 0.5\nrebuild\nundo\npause\nresume\nwait 3\ndump");
        EXPECT_TRUE(d[0]["tubes"].empty());
        EXPECT_FALSE(session->engine().ActiveSelf(gm().messageText)) << "the message goes away";
        // Ends this case's session so that the next Boot starts a fresh one.
        session.reset();
    }
}

TEST_F(LevelFlow, AFailedStartKeepsTheRunningBoard) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}));
    {
        test_support::TempDir noLevels;  // an assets root without level files
        base::resources::SetRoot(noLevels.path());
        // Init must load the level before it touches the running state. Had it set the number
        // first, the checks below would find 7 with the old board still on screen.
        EXPECT_FALSE(gm().Init(7));
        base::resources::SetRoot(WATERSORT_ASSETS_DIR);
    }
    EXPECT_EQ(gm().levelNumber, 1) << "the running level keeps its record";
    EXPECT_EQ(gm().indexLevel, 1);
    auto d = Run("tap 0\ntap 1\nwait 2\ndump");
    EXPECT_EQ(Tube(d[0], 1), (V{2, 2, 2, 0}));
}

TEST_F(LevelFlow, LevelsPlayCannotShowAreRefusedWithNothingChanged) {
    Boot();  // level 1 of the pack
    ASSERT_TRUE(gm().hasBoard);
    const auto before = Dump()["tubes"];
    std::vector<std::vector<int>> many(gameplay::kMaxPlayTubes + 1, std::vector<int>{1, 0, 0, 0});
    for (const std::string& bad : {
             LevelJson({{1, 0, 2, 0}, {2, 1, 0, 0}, {0, 0, 0, 0}}),  // liquid would vanish
             LevelJson({{0, 0, 0, 0}, {0, 0, 0, 0}}),                // nothing to sort: no win
             LevelJson({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0}}),        // tubes of two lengths
             LevelJson(many),
         }) {
        SCOPED_TRACE(bad);
        // Each of these texts parses, so the refusal has to come from the check of the board and
        // not from the parser.
        EXPECT_FALSE(gm().LoadLevelCheat(*level::ParseLevel(bad)));
        EXPECT_EQ(gm().lastMessage, "This level could not be loaded.");
        EXPECT_EQ(Dump()["tubes"], before);
        EXPECT_FALSE(gm().isWinning);
        EXPECT_EQ(core::Settings().GetInt("current_level1", 1), 1);
        EXPECT_EQ(core::Settings().GetInt("highest_level", 1), 1);
    }
}

TEST_F(LevelFlow, BoardLayoutOnTheScene) {
    struct Case {
        int n;
        int upper;
    };
    for (Case c : {Case{3, 3}, Case{7, 4}, Case{13, 7}}) {
        SCOPED_TRACE(c.n);
        std::vector<std::vector<int>> tubes(static_cast<size_t>(c.n), std::vector<int>{1, 0, 0, 0});
        StartLevel(LevelJson(tubes));
        auto& e = session->engine();
        EXPECT_NEAR(e.LocalScale(gm().bottleParent).x, 1 / gm().scale, 1e-6);
        for (int i = 0; i < c.n; ++i) {
            auto* b = gm().bottleControls[static_cast<size_t>(i)];
            // Up to five tubes stand in one row under parent 1. Above that, the first `upper` go
            // under parent 0 and the rest under parent 2: with 7 tubes, 0 to 3 are on top and 4 to
            // 6 below.
            const int row = c.n <= 5 ? 1 : (i < c.upper ? 0 : 2);
            EXPECT_EQ(b->par, gm().parentOfBottle[static_cast<size_t>(row)]) << "tube " << i;
            EXPECT_EQ(e.LocalPosition(b->node()), b->startPosition);
        }
        session.reset();
    }
}

}  // namespace
