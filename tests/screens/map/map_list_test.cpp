// The level map in the game scene, driven as the headless tool drives it:
// it opens on the current level, a fling of any speed keeps every row's
// lines in order and slows to a stop, the list rests at its first line,
// tiles show what was played, and a chosen level is played without moving
// progress back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/settings_store.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/renderer.h"
#include "engine/still_prefix.h"
#include "engine/ui/reach.h"
#include "play/session/data_level_manager.h"
#include "profile/user_data_manager.h"
#include "screens/map/map_chil_control.h"
#include "screens/map/map_list_control.h"
#include "screens/map/row_map_chil_control.h"
#include "screens/map/scroll_view_custom.h"
#include "support/game_session.h"

namespace {

using gameplay::MapChilControl;
using gameplay::MapListControl;
using gameplay::RowMapChilControl;
using gameplay::ScrollViewCustom;

// Runs each test on a booted game session. Settings must be in place before Boot, and the helpers'
// ASSERTs return only from the helper, so a test goes on after a failed Start or Open.
class MapList : public test_support::GameSessionTest {
  protected:
    // A fresh player: a new store and profile (the last session's go).
    void Fresh() {
        // The session goes first, so nothing of the old game is still running when the settings
        // and profile are replaced under it.
        session.reset();
        core::InstallSettings(core::MakeMemorySettingsStore());
        UserDataManager::InstallInstance(nullptr);
    }
    // Writes the two level settings before Boot, so the scene comes up on them. current is the
    // level being played, highest the last one open on the map.
    void Start(int current, int highest) {
        core::Settings().SetInt("current_level1", current);
        core::Settings().SetInt("highest_level", highest);
        Boot();
        ASSERT_TRUE(gm().hasBoard);
    }
    engine::Engine& E() { return session->engine(); }
    MapListControl& Map() { return *E().FindObjectOfType<MapListControl>(true); }
    ScrollViewCustom& List() { return *Map().list(); }
    // The half second lets the opening finish. isInit is then true, which is the state in which
    // the list answers to scrolling.
    void Open() {
        Run("press btnMap\nwait 0.5");
        ASSERT_TRUE(Map().shown()) << lastErr;
        ASSERT_TRUE(List().isInit);
    }
    // Rows in screen order hold consecutive lines from minRow, one row
    // height apart, and each tile the levels of its line.
    std::string OrderFault() {
        // Gives the first fault as text, or an empty string when all is in order, so a failed
        // comparison prints what is wrong. Line numbers come from minRow, so the check holds
        // wherever the list has been scrolled.
        ScrollViewCustom& l = List();
        for (int k = 0; k < l.PoolSize(); ++k) {
            RowMapChilControl* r = l.RowAt(k);
            if (r->line() != l.minRow + k)
                return "row " + std::to_string(k) + " shows line " + std::to_string(r->line()) +
                       ", not " + std::to_string(l.minRow + k);
            // Row 0 is the top one and y grows upwards, so each next row has a smaller y. The
            // tolerance takes up float error gathered while scrolling.
            if (k > 0 && std::fabs(l.RowY(k - 1) - l.RowY(k) - l.highRow) > 0.01f)
                return "row " + std::to_string(k) + " is not a row below the one above";
            for (int i = 0; i < RowMapChilControl::kTilesPerRow; ++i) {
                const MapChilControl* t = r->mapChilControls[static_cast<size_t>(i)].Get();
                if (t->index != r->line() * RowMapChilControl::kTilesPerRow + i)
                    return "row " + std::to_string(k) + " tile " + std::to_string(i) +
                           " shows index " + std::to_string(t->index);
            }
        }
        return {};
    }
    // Whether the rows shown cover the whole visible height.
    bool Covered() {
        // The view's middle is y 0. With a view 1000 high the top row's upper edge must be at 500
        // or more and the last row's lower edge at -500 or less, give or take 0.01.
        ScrollViewCustom& l = List();
        const float half = l.ViewHeight() / 2;
        const float top = l.RowY(0) + l.highRow / 2;
        const float bottom = l.RowY(l.PoolSize() - 1) - l.highRow / 2;
        // The list above its first line would leave a gap only at its top.
        return (top >= half - 0.01f || l.minRow == 0) && bottom <= -half + 0.01f;
    }
    // Null when no tile now carries that level. Only the pool's rows have tiles, so a level far
    // from the lines shown may have none.
    MapChilControl* Tile(int level) {
        const engine::NodeId n = E().FindNode("btnLevel" + std::to_string(level));
        return n ? E().GetBehaviour<MapChilControl>(n) : nullptr;
    }
};

TEST_F(MapList, OpensCentredOnTheCurrentLevelAndAtTheTopForTheFirstOne) {
    Start(37, 120);
    Open();
    ScrollViewCustom& l = List();
    // c = ceil(36 / 5) = 8 lines down, the pool's middle row on it.
    EXPECT_EQ(l.minRow, 8 - l.PoolSize() / 2);
    EXPECT_EQ(OrderFault(), "");
    ASSERT_NE(Tile(37), nullptr);
    // Having a tile is not enough, since the pool is taller than the view. The tile must also be
    // where a tap gets to it.
    EXPECT_TRUE(engine::ReachOf(E(), Tile(37)->node()).reachable);
    EXPECT_TRUE(Tile(37)->checkShown()) << "a played level below the highest";
    Fresh();

    Start(1, 1);
    Open();
    EXPECT_EQ(List().minRow, 0);
    EXPECT_FLOAT_EQ(List().RowY(0), List().limitPosTop);
    EXPECT_FALSE(Tile(1)->locked());
    EXPECT_FALSE(Tile(1)->checkShown());
    EXPECT_TRUE(Tile(1)->isPlay);
    EXPECT_TRUE(Tile(2)->locked());
    EXPECT_FALSE(Tile(2)->isPlay);
}

TEST_F(MapList, FlingsOfAnySpeedKeepEveryRowsLinesInOrderAndSlowToAStop) {
    Start(300, 400);
    Open();
    struct Fling {
        const char* script;
        bool up;
    };
    // Pixels a frame from a gentle drag to far more than the whole pool.
    const Fling flings[] = {
        {"scroll ScrollViewCustom 300 6", true},     {"scroll ScrollViewCustom 4000 2", true},
        {"scroll ScrollViewCustom -4000 2", false},  {"scroll ScrollViewCustom 20000 1", true},
        {"scroll ScrollViewCustom -20000 1", false}, {"wheel ScrollViewCustom -3", true},
        {"wheel ScrollViewCustom 3", false}};
    // The flings run one after another on the same list, each from where the last one stopped, so
    // minRow is read anew before each.
    for (const Fling& f : flings) {
        SCOPED_TRACE(f.script);
        const int before = List().minRow;
        Run(f.script);
        int frames = 0;
        // Steps single frames so that a row out of order or a gap is caught in the very frame it
        // appears. The cap of 600 ends the loop even if the list never stops, and the check after
        // it asks for fewer than 300.
        for (; List().moving() && frames < 600; ++frames) {
            E().Step(gameplay::HeadlessSession::kFrame);
            ASSERT_EQ(OrderFault(), "") << "frame " << frames;
            ASSERT_TRUE(Covered()) << "frame " << frames;
        }
        EXPECT_LT(frames, 300) << "the fling stops by itself";
        // Exactly zero, not merely slow: a list that no longer counts as moving must keep no
        // leftover speed.
        EXPECT_EQ(List().speed(), 0);
        if (f.up)
            EXPECT_GT(List().minRow, before);
        else
            EXPECT_LT(List().minRow, before);
    }
}

TEST_F(MapList, DraggedDownAtTheFirstLineTheListRestsAtItsTopPlace) {
    // Level 12 lies only a few lines down, so the fling surely runs into the top limit.
    Start(12, 40);
    Open();
    Run("scroll ScrollViewCustom -3000 3\nwait 2");
    EXPECT_EQ(List().minRow, 0);
    EXPECT_FLOAT_EQ(List().RowY(0), List().limitPosTop);
    EXPECT_EQ(OrderFault(), "");
    // Pulled again while already at the top, the list must come back to the same place and not
    // keep an offset from the drag.
    Run("scroll ScrollViewCustom -200 10\nwait 1");
    EXPECT_FLOAT_EQ(List().RowY(0), List().limitPosTop);
}

TEST_F(MapList, TilesShowTheirBadgeOnlyWhenTheMapHasAPictureForIt) {
    // With 8 as the highest level, levels 1 to 7 count as done, so the six levels given records
    // below all show the check.
    Start(1, 8);
    auto* records = gm().levels();
    ASSERT_NE(records, nullptr);
    // 0 and 3 are the ends of the valid range and 2 lies inside it. 4 is one past the last
    // picture, and -1 and 99 are well outside.
    const int badges[] = {0, 3, 4, -1, 99, 2};
    // The records go in before the map opens, so its tiles are filled from them. The second
    // argument is the level number, from 1.
    for (int i = 0; i < 6; ++i) {
        MapChil m;
        m.indexLEvelMap = badges[i];
        records->AddOrChangeData(m, i + 1);
    }
    Open();
    const size_t pictures = List().look.badges.size();
    // The checks below count on exactly four pictures, so another number has to stop the test
    // here.
    ASSERT_EQ(pictures, 4u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool known = badges[i] >= 0 && badges[i] < 4;
        EXPECT_EQ(Tile(i + 1)->badgeShown(), known);
        if (known) {
            EXPECT_EQ(E().Get(Tile(i + 1)->imgLevel)->image->sprite,
                      "map/badge" + std::to_string(badges[i]));
        }
        // The check mark depends on the level being below the highest, not on its badge, so it
        // shows even for -1 and 99.
        EXPECT_TRUE(Tile(i + 1)->checkShown());
    }
    EXPECT_FALSE(Tile(8)->checkShown()) << "the highest level is open, not done";
    EXPECT_FALSE(Tile(8)->locked());
    EXPECT_TRUE(Tile(9)->locked());
}

TEST_F(MapList, ClosingCancelsTheGoToCurrentLevelMove) {
    // Level 200 is index 199, and ceil(199 / 5) = 40 is the line the list centres on.
    Start(200, 300);
    Open();
    Run("scroll ScrollViewCustom 5000 2\nwait 2");
    ASSERT_GT(List().minRow, 40);
    // 0.2 s stops in the middle of the move, which the next test finds finished after 1.3 s.
    Run("press btnGotoLocation\nwait 0.2");
    ASSERT_TRUE(List().goingToLocation());
    EXPECT_FALSE(List().isInit) << "the list is still during the move";
    Run("key Escape\nwait 0.5");
    ASSERT_FALSE(Map().shown());
    EXPECT_FALSE(List().goingToLocation());
    EXPECT_FALSE(List().isInit);
    // Longer than the whole move would have taken, so a step of it left pending would have run by
    // now and set isInit.
    Run("wait 2");
    EXPECT_FALSE(List().isInit) << "nothing wakes the closed list";
    // Opened again: every tile at full size, the list moving again.
    Open();
    // A move cut short must not leave tiles partly scaled. Every row of the pool is checked, as
    // rows out of view come into it later.
    for (int k = 0; k < List().PoolSize(); ++k)
        for (auto& t : List().RowAt(k)->mapChilControls)
            EXPECT_FLOAT_EQ(E().LocalScale(t->node()).x, 1.0f);
    EXPECT_EQ(OrderFault(), "");
}

TEST_F(MapList, TheGoToCurrentLevelMoveLandsOnTheCurrentLevel) {
    Start(200, 300);
    Open();
    // Taken before scrolling away: the move must end on the same first line that opening the map
    // gives.
    const int opened = List().minRow;
    Run("scroll ScrollViewCustom 5000 2\nwait 2");
    Run("press btnGotoLocation\nwait 1.3");
    EXPECT_FALSE(List().goingToLocation());
    EXPECT_TRUE(List().isInit);
    EXPECT_EQ(List().minRow, opened);
    EXPECT_EQ(OrderFault(), "");
    EXPECT_FLOAT_EQ(E().LocalScale(Tile(200)->node()).x, 1.0f);
}

TEST_F(MapList, ItClosesByItsButtonByEscapeAndByATapOutside) {
    // The strings are literals, and naming std::string makes each a string object, so that ==
    // compares text and + joins it to the script.
    for (const std::string way : {"press btnCloseMap", "key Escape", "outside"}) {
        SCOPED_TRACE(way);
        Start(3, 3);
        Open();
        if (way == "outside") {
            // The dimming a few pixels in from the window's corner.
            ASSERT_EQ(E().TapTarget({4, 4}), Map().btnOutsideMap);
            // The tap is only posted here. The frames run by the wait below handle it and let the
            // map close.
            E().PostTap({4, 4});
            Run("wait 0.5");
        } else {
            Run(way + "\nwait 0.5");
        }
        EXPECT_FALSE(Map().shown());
        EXPECT_FALSE(gm().IsBlocking()) << "the play blocker is let go";
        // A tap on the first tube leaves an error in lastErr if the board does not take it.
        Run("tap 0");
        EXPECT_EQ(lastErr, "") << "the board takes taps again";
        Fresh();
    }
}

TEST_F(MapList, ALockedTileIgnoresTheTapAndAnOpenOneStartsItsLevel) {
    // Level 54 is above the highest, 52, so it is locked, yet it lies close enough to level 50 to
    // be pressed without scrolling.
    Start(50, 52);
    Open();
    ASSERT_TRUE(Tile(54)->locked());
    Run("press btnLevel54\nwait 1");
    // A tap on a locked tile changes nothing: the map stays open, no choice is under way and the
    // current level is still 50.
    EXPECT_TRUE(Map().shown());
    EXPECT_FALSE(Map().choosing());
    EXPECT_EQ(core::Settings().GetInt("current_level1", 0), 50);
    // Back to level 37: centred on 50 it shows a few lines up.
    Run("scroll ScrollViewCustom -150 10\nwait 1.5\npress btnLevel37\nwait 1.5");
    EXPECT_FALSE(Map().shown());
    // The choice moves the current level from 50 to 37 while the highest stays 52, so the levels
    // between remain open.
    EXPECT_EQ(gm().levelNumber, 37);
    EXPECT_EQ(gm().typeGameplay, TypeGameplay::normal);
    EXPECT_EQ(core::Settings().GetInt("current_level1", 0), 37);
    EXPECT_EQ(core::Settings().GetInt("highest_level", 0), 52);
}

TEST_F(MapList, AWinOnALevelChosenOnTheMapMovesNeitherTheHighestLevelNorTheAdGateBack) {
    Start(40, 120);
    // Read before the level is chosen, so the comparison at the end covers both the choice and the
    // win.
    const int adLevel = UserDataManager::Instance().DataUser().level;
    Open();
    ASSERT_NE(Tile(37), nullptr);
    Run("press btnLevel37\nwait 1.5");
    ASSERT_EQ(gm().levelNumber, 37);
    // The same level's board, one pour from the win.
    gameplay::StoreResumeRecord(gameplay::BuildResumeRecord(
        TypeLevel::None, 0, {{1, 1, 1, 0}, {1, 0, 0, 0}, {2, 2, 2, 2}}, {}, TypeGameplay::normal));
    // Init takes up the record just stored, so the order matters. Tube 0 has three units of colour
    // 1 and a free place, tube 1 has the fourth, and tube 2 is already full.
    ASSERT_TRUE(gm().Init());
    // Script taps count tubes from 0: tube 1 pours into tube 0, which becomes 1, 1, 1, 1 and wins.
    Run("tap 1\ntap 0\nwait 3");
    ASSERT_TRUE(gm().isWinning || gm().IsWinScreenShown());
    EXPECT_EQ(core::Settings().GetInt("highest_level", 0), 120);
    // The win moves the current level on from 37 to 38, while the highest stays at 120.
    EXPECT_EQ(core::Settings().GetInt("current_level1", 0), 38);
    EXPECT_EQ(UserDataManager::Instance().DataUser().level, adLevel);
    // GetMapChil counts from 0, so 36 is level 37. A badge index of 0 or more means the win was
    // recorded; -1 would show no badge.
    ASSERT_NE(gm().levels()->GetMapChil(36), nullptr);
    EXPECT_GE(gm().levels()->GetMapChil(36)->indexLEvelMap, 0);
}

TEST_F(MapList, AWinUnderTheMapClosesItAndTheMapDoesNotOpenOverAWin) {
    Start(4, 4);
    gameplay::StoreResumeRecord(gameplay::BuildResumeRecord(
        TypeLevel::None, 0, {{1, 1, 1, 0}, {1, 0, 0, 0}, {2, 2, 2, 2}}, {}, TypeGameplay::normal));
    ASSERT_TRUE(gm().Init());
    // Only 0.05 s passes between the winning tap and the map button, so the map opens before the
    // pour has ended and the win comes while it is shown.
    Run("wait 0.5\ntap 1\ntap 0\nwait 0.05\npress btnMap\nwait 0.1");
    ASSERT_TRUE(Map().shown()) << "the map opens while the pour runs";
    Run("wait 3");
    EXPECT_TRUE(gm().IsWinScreenShown());
    EXPECT_FALSE(Map().shown()) << "the win takes the screen";
    gm().uiControl->ActiveEndPanel();
    Run("press btnMap\nwait 0.5");
    EXPECT_FALSE(Map().shown());
}

TEST_F(MapList, ThePoolCoversTheVisibleHeightAtEveryWindowShape) {
    struct Shape {
        int w, h;
    };
    for (const Shape s : {Shape{720, 1280}, Shape{1280, 720}, Shape{400, 900}, Shape{360, 640},
                          Shape{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        // The size must be set before Start, since the scene is laid out for it at Boot.
        screenWidth = s.w;
        screenHeight = s.h;
        Start(500, 600);
        Open();
        ScrollViewCustom& l = List();
        // One row more than the view, and 40 to spare, lets a row go from one end to the other
        // while the rest still fill the view. For a view of 1000 and rows of 150 the pool must be
        // at least 1190 high.
        EXPECT_GE(l.hightGrid, l.ViewHeight() + l.highRow + 40);
        // A slow drag through the wrap points: never a gap in the view.
        for (int i = 0; i < 3; ++i) {
            // The press gets a frame of its own, so the list has the finger down before the first
            // move arrives.
            E().PostPointerDown(engine::ReachOf(E(), l.node()).tapAt);
            E().Step(gameplay::HeadlessSession::kFrame);
            engine::Vec2 p = engine::ReachOf(E(), l.node()).tapAt;
            // Forty moves of 7 pixels make 280 a pass. The middle pass goes back the other way, so
            // rows wrap at both ends.
            for (int f = 0; f < 40; ++f) {
                p.y += (i == 1 ? -7.0f : 7.0f);
                E().PostPointerMove(p);
                E().Step(gameplay::HeadlessSession::kFrame);
                ASSERT_TRUE(Covered()) << "frame " << f;
                ASSERT_EQ(OrderFault(), "");
            }
            E().PostPointerUp(p);
            E().Step(gameplay::HeadlessSession::kFrame);
        }
        Fresh();
    }
}

TEST_F(MapList, AResizeKeepsTheLinesInPlaceAndGrowsThePool) {
    Start(500, 600);
    Open();
    const int line = List().minRow;
    const int pool = List().PoolSize();
    E().SetScreenSize(400, 900);
    // With minRow unchanged and the lines still in order, the added rows can only be at the lower
    // end.
    EXPECT_GT(List().PoolSize(), pool);
    EXPECT_EQ(List().minRow, line);
    EXPECT_EQ(OrderFault(), "");
    EXPECT_TRUE(Covered());
}

TEST_F(MapList, AFlingRedrawsOnlyTheRows) {
    // What stands still on the panel (its title, close and go-to buttons) is
    // drawn before the list, so the renderer's still picture holds it while
    // the rows move.
    Start(300, 400);
    Open();
    Run("wheel ScrollViewCustom -6");
    // Both objects live across the frames, because the still part is found by comparing one
    // frame's list with the one before. The first frame has nothing to compare with, and only the
    // last frame's prefix is used.
    engine::DrawList list;
    engine::StillPrefix still;
    int prefix = 0;
    for (int frame = 0; frame < 8; ++frame) {
        ASSERT_TRUE(List().moving()) << "frame " << frame;
        E().Step(gameplay::HeadlessSession::kFrame);
        list.Build(E());
        prefix = still.Update(list);
    }
    // Walks up the parents until it meets the list's node or runs out of them. The list's own node
    // counts as inside.
    auto inList = [&](engine::NodeId n) {
        for (; n; n = E().Parent(n))
            if (n == List().node())
                return true;
        return false;
    };
    const engine::NodeId panel = E().Parent(List().node());
    int lastStill = -1, firstRow = -1;
    for (int i = 0; i < static_cast<int>(list.items.size()); ++i) {
        const engine::NodeId n = list.items[static_cast<size_t>(i)].node;
        // The list's own node is left out, so anything it draws itself counts as part of the still
        // panel and not as a row.
        if (inList(n) && n != List().node()) {
            if (firstRow < 0)
                firstRow = i;
            continue;
        }
        for (engine::NodeId p = n; p; p = E().Parent(p))
            if (p == panel)
                lastStill = i;
    }
    // Without a row in the draw list firstRow stays -1, and the prefix check below would pass for
    // nothing.
    ASSERT_GE(firstRow, 0);
    EXPECT_LT(lastStill, firstRow) << "nothing of the panel is drawn over the rows";
    // The prefix is a count and firstRow an index. If the first row is item 12, items 0 to 11 must
    // be still, so the prefix must be at least 12.
    EXPECT_GE(prefix, firstRow) << "everything under the rows stands still";
}

}  // namespace
