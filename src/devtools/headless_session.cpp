/*
 * Plays a text script against the game scene, frame by frame. ParseScript turns the text into
 * commands and returns an error for the whole script if a line is wrong. A session builds the
 * engine, the life cycle and the scene; Boot then loads the scene and steps until the play
 * controller has started, and it has to come before Run, whose commands look that controller up.
 * Run executes the commands in order with fixed frame steps, dumps going to one stream and
 * messages to the other. A command that returns false ends the run with code 1, while an action
 * the game merely refuses is reported and passed over.
 */
#include "devtools/headless_session.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>

#include "ads/ads_system.h"
#include "base/escape.h"
#include "base/log.h"
#include "devtools/board_dump.h"
#include "devtools/developer_window.h"
#include "engine/engine.h"
#include "engine/key_names.h"
#include "engine/ui/reach.h"
#include "engine/ui/widget_dump.h"
#include "play/session/gameplay_manager.h"

namespace gameplay {

namespace {

// Extraction skips all white space, so indentation, tabs and the "\r" of a Windows line ending
// never become part of a word. A blank line gives an empty list.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The number must fill the word. "3x" returns false although v has already been set to 3, so
// callers may use v only after a true result.
bool ParseIntWord(const std::string& w, int& v) {
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    return ec == std::errc{} && p == w.data() + w.size();
}

// Longer waits would run for hours of frames; a script that asks for one is refused.
constexpr float kMaxWaitSeconds = 3600;

// Plain decimals only ("2", "0.5", ".25"): stof also takes "0x10" (16 s),
// "1e3" and "inf", which nobody writing a script means.
bool ParseSeconds(const std::string& w, float& v) {
    // A first pass only counts, and refuses signs, letters and other characters before any
    // arithmetic is done.
    int dots = 0, digits = 0;
    for (char ch : w) {
        if (ch == '.')
            ++dots;
        else if (ch >= '0' && ch <= '9')
            ++digits;
        else
            return false;
    }
    // Turns away "1.2.3" for its two dots, and "." and the empty word for having no digit.
    if (dots > 1 || digits == 0)
        return false;
    // By hand: the browser build's C++ library has no from_chars for floats.
    double value = 0, scale = 1;
    bool fraction = false;
    for (char ch : w) {
        if (ch == '.') {
            fraction = true;
        } else if (fraction) {
            // Each fraction digit weighs a tenth of the one before: "2.25" goes 2, then 2 + 2 *
            // 0.1, then + 5 * 0.01.
            scale /= 10;
            value += (ch - '0') * scale;
        } else {
            value = value * 10 + (ch - '0');
            // Tested at each whole digit, so a very long number stops here instead of growing
            // without limit.
            if (value > kMaxWaitSeconds)
                return false;
        }
    }
    v = static_cast<float>(value);
    // The whole digits have passed the test above; this one catches a fraction over the limit,
    // such as "3600.5".
    return v <= kMaxWaitSeconds;
}

// A word of the script in a message: escaped (binary bytes, terminal
// escapes) and cut short, so a bad script cannot flood or drive the terminal.
constexpr size_t kShownBytes = 40;
// Cuts before escaping, so no escape sequence is split and the limit counts bytes of the word
// itself. A word of 100 bytes shows its first 40, then "... (100 bytes)".
std::string Shown(std::string_view word) {
    if (word.size() <= kShownBytes)
        return base::Escape(word);
    return base::Escape(word.substr(0, kShownBytes)) + "... (" + std::to_string(word.size()) +
           " bytes)";
}

// Parse errors reported before the rest are only counted.
constexpr int kMaxScriptErrors = 20;

// The screen commands: "press NAME" and "ui". Empty when the line is fine.
std::string ParseScreenCommand(const std::vector<std::string>& w, ScriptCommand& c) {
    if (w[0] == "press") {
        c.kind = ScriptCommand::Kind::Press;
        if (w.size() != 2)
            return "'press' needs one node name (e.g. press btnUndo)";
        // Any word is accepted here; whether a node has that name is found out when the command
        // runs.
        c.name = w[1];
        return {};
    }
    if (w[0] == "scroll" || w[0] == "wheel") {
        const bool wheel = w[0] == "wheel";
        c.kind = wheel ? ScriptCommand::Kind::Wheel : ScriptCommand::Kind::Scroll;
        const char* usage = wheel ? "'wheel' needs a node name and notches (e.g. wheel "
                                    "ScrollViewCustom -3; positive turns away from the player)"
                                  : "'scroll' needs a node name, the pixels the finger moves up "
                                    "(negative: down) and optionally its frames (e.g. scroll "
                                    "ScrollViewCustom 600 4)";
        float amount = 0;
        size_t used = 0;
        // "scroll" may have a fourth word, the frames; "wheel" may not.
        bool ok = w.size() == 3 || (!wheel && w.size() == 4);
        try {
            if (ok) {
                // stof throws on text that is no number or is out of range, hence the catch. It
                // also accepts "inf" and "nan", which the finite test removes, and it stops early
                // at "5px", which the comparison with used removes.
                amount = std::stof(w[2], &used);
                ok = used == w[2].size() && std::isfinite(amount) && std::fabs(amount) <= 100000;
            }
        } catch (...) {
            ok = false;
        }
        c.frames = 6;
        // The lower limit of 1 matters beyond good sense: Scroll divides by the frame count.
        // Without a fourth word the 6 set above stays.
        if (ok && w.size() == 4)
            ok = ParseIntWord(w[3], c.frames) && c.frames >= 1 && c.frames <= 600;
        if (!ok)
            return usage;
        c.name = w[1];
        c.amount = amount;
        return {};
    }
    // What is left here is "ui", since ParseScript calls this function for press, scroll, wheel
    // and ui alone.
    c.kind = ScriptCommand::Kind::Ui;
    return w.size() == 1 ? std::string() : "'ui' takes no argument";
}

// The life-cycle commands and `key`; false when `k` is none of them.
bool ParseLifecycleCommand(const std::string& k, const std::vector<std::string>& w,
                           ScriptCommand& c, std::string& bad) {
    using K = ScriptCommand::Kind;
    if (k == "key") {
        c.kind = K::Key;
        // KeyFromName returns 0 for a name it does not know. The word count is tested first, so
        // w[1] is read only when it exists.
        if (w.size() != 2 || (c.key = engine::KeyFromName(w[1])) == 0)
            bad = "'key' needs one key name (F12, Escape, Enter, Space, a, 7, ...)";
        // True even with a message in bad: the command was recognised, and the caller must not
        // report it as unknown as well.
        return true;
    }
    K kind{};
    if (k == "pause")
        kind = K::Pause;
    else if (k == "resume")
        kind = K::Resume;
    else if (k == "minimise")
        kind = K::Minimise;
    else if (k == "restore")
        kind = K::Restore;
    else if (k == "quit")
        kind = K::Quit;
    else
        return false;
    c.kind = kind;
    if (w.size() != 1)
        bad = "'" + Shown(k) + "' takes no argument";
    return true;
}

// Climbs from n through its parents until it meets top. The node itself counts as a match, and an
// empty id gives false at once.
bool IsAtOrBelow(const engine::Engine& e, engine::NodeId n, engine::NodeId top) {
    for (; n; n = e.Parent(n))
        if (n == top)
            return true;
    return false;
}

}  // namespace

base::Result<std::vector<ScriptCommand>> ParseScript(std::string_view text) {
    std::vector<ScriptCommand> out;
    std::string errors;
    int errorCount = 0;
    int lineNo = 0;
    size_t pos = 0;
    // Saved as UTF-8 with a byte-order mark by some editors; level files with
    // one are read too.
    if (text.starts_with("\xEF\xBB\xBF"))
        pos = 3;
    // The comparison includes the size, so a text ending in a newline gets one more, empty piece.
    // It holds no words and ends the loop through the break below.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank and comment lines are skipped, so messages carry the numbers an
        // editor shows.
        ++lineNo;
        std::vector<std::string> w = Words(raw);
        if (w.empty() || w[0][0] == '#') {
            if (end == text.size())
                break;
            continue;
        }
        ScriptCommand c;
        c.line = lineNo;
        std::string bad;
        const std::string& k = w[0];
        auto noArgs = [&](ScriptCommand::Kind kind) {
            c.kind = kind;
            if (w.size() != 1)
                bad = "'" + Shown(k) + "' takes no argument";
        };
        if (k == "tap") {
            c.kind = ScriptCommand::Kind::Tap;
            // Only the lower limit can be tested here; how many tubes there are is known when the
            // tap runs.
            if (w.size() != 2 || !ParseIntWord(w[1], c.index) || c.index < 0)
                bad = "'tap' needs one tube index (0, 1, ...)";
        } else if (k == "wait") {
            c.kind = ScriptCommand::Kind::Wait;
            if (w.size() != 2 || !ParseSeconds(w[1], c.seconds))
                bad = "'wait' needs a number of seconds from 0 to 3600";
        } else if (k == "x3" || k == "hint") {
            c.kind = k == "x3" ? ScriptCommand::Kind::X3 : ScriptCommand::Kind::Hint;
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off"))
                bad = "'" + Shown(k) + "' needs 'on' or 'off'";
            else
                c.on = w[1] == "on";
        } else if (k == "dump") {
            noArgs(ScriptCommand::Kind::Dump);
        } else if (k == "undo") {
            noArgs(ScriptCommand::Kind::Undo);
        } else if (k == "rebuild") {
            noArgs(ScriptCommand::Kind::Rebuild);
        } else if (k == "next") {
            noArgs(ScriptCommand::Kind::Next);
        } else if (k == "ad") {
            c.kind = ScriptCommand::Kind::Ad;
            const bool answer =
                w.size() == 2 && (w[1] == "close" || w[1] == "reward" || w[1] == "fail");
            const bool show = w.size() == 4 && w[1] == "show" &&
                              (w[2] == "interstitial" || w[2] == "rewarded" || w[2] == "appopen");
            if (!answer && !show)
                bad =
                    "'ad' needs 'close', 'reward', 'fail' or 'show interstitial|rewarded|appopen "
                    "PLACEMENT'";
            // The name holds the answer word or "show", and Execute tells the two forms apart by
            // it. The kind and the placement go into args for "show" alone.
            c.name = w.size() > 1 ? w[1] : "";
            if (show)
                c.args = {w[2], w[3]};
        } else if (k == "press" || k == "ui" || k == "scroll" || k == "wheel") {
            bad = ParseScreenCommand(w, c);
        } else if (!ParseLifecycleCommand(k, w, c, bad)) {
            bad = "unknown command '" + Shown(k) +
                  "' (tap I, wait S, dump, undo, rebuild, next, pause, resume, minimise, "
                  "restore, quit, key NAME, x3 on|off, hint on|off, press NAME, scroll NAME DY "
                  "[FRAMES], wheel NAME N, ui, ad close|reward|fail|show)";
        }
        if (!bad.empty()) {
            // Each wrong line is counted, but only the first 20 add text. With 25 wrong lines, 20
            // messages are followed by "5 more lines are wrong (25 in all)".
            if (++errorCount <= kMaxScriptErrors)
                errors += "line " + std::to_string(lineNo) + ": " + bad + "\n";
        } else
            out.push_back(c);
        if (end == text.size())
            break;
    }
    if (errorCount > kMaxScriptErrors)
        errors += std::to_string(errorCount - kMaxScriptErrors) + " more lines are wrong (" +
                  std::to_string(errorCount) + " in all); only the first " +
                  std::to_string(kMaxScriptErrors) + " are shown\n";
    if (!errors.empty()) {
        // Drops the newline that the last message ended with.
        errors.pop_back();
        return base::MakeError(errors);
    }
    return out;
}

HeadlessSession::HeadlessSession(GameSceneDef def, int screenWidth, int screenHeight) {
    engine::EngineDef ed;
    ed.screenWidth = screenWidth;
    ed.screenHeight = screenHeight;
    engine_ = std::make_unique<engine::Engine>(std::move(ed));
    lifecycle_ = std::make_unique<engine::AppLifecycle>(*engine_);
    // Fills in the developer window only when the caller has given no tools of its own. With no
    // folder passed, that window uses the default data folder.
    if (!def.developerTools)
        def.developerTools = [](engine::Engine& e) { BuildDeveloperWindow(e); };
    // Judged in slices, one a frame: a script sees the verdict after the same
    // frames on every machine, as a worker thread could not promise.
    if (def.deadEnd.mode == DeadEndMode::Auto)
        def.deadEnd.mode = DeadEndMode::Sliced;
    // The definition is moved away here, so both defaults above must be filled in first. The scene
    // is registered but not loaded; Boot does that.
    RegisterGameScene(*engine_, std::move(def));
}

HeadlessSession::~HeadlessSession() = default;

// The scene's play controller: the engine's tree holds it (the scene builder
// made it), so the session keeps no pointer that a scene change could leave.
GameplayManager* HeadlessSession::controller() const {
    return engine_->FindObjectOfType<GameplayManager>();
}

// Dereferences without a test, so it may be called only while the scene has a controller, as after
// a successful Boot. Execute uses controller() and tests for null.
GameplayManager& HeadlessSession::gm() {
    return *controller();
}

void HeadlessSession::Boot() {
    engine_->LoadScene(kGameSceneIndex);
    // The test comes before the step, so no frame is spent once the controller has started. The
    // limit of 600 frames ends the wait if it never does; Boot reports nothing itself.
    for (int i = 0; i < 600; ++i) {
        if (const GameplayManager* g = controller(); g != nullptr && g->started)
            break;
        engine_->Step(kFrame);
    }
}

void HeadlessSession::Wait(float seconds) {
    // In the background no frames are stepped, however long the wait.
    if (lifecycle_->inBackground())
        return;
    // Rounded and not cut: three frames' time divided by one frame's may come out just below 3 in
    // floating point, and must still give 3 frames.
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i)
        engine_->Step(kFrame);
}

// Returns false for what makes the rest of a script pointless: no running scene, a tube index the
// board does not have, a node name nobody has. A tap, undo or "next" the game does not accept
// writes a message and returns true.
bool HeadlessSession::Execute(const ScriptCommand& c, std::ostream& out, std::ostream& err) {
    GameplayManager* g = controller();
    if (g == nullptr) {
        err << "line " << c.line << ": the game scene is not running\n";
        return false;
    }
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        case K::Tap:
            // With 8 tube views the indices 0 to 7 pass. Negative ones were refused by the parser.
            if (c.index >= static_cast<int>(g->bottleControls.size())) {
                err << "line " << c.line << ": tap " << c.index << ": the board has "
                    << g->bottleControls.size() << " tube views (0.."
                    << static_cast<int>(g->bottleControls.size()) - 1 << ")\n";
                return false;
            }
            if (!g->TapTube(c.index))
                err << "line " << c.line << ": tap " << c.index
                    << " stopped by the input blocker\n";
            return true;
        case K::Wait:
            Wait(c.seconds);
            return true;
        case K::Dump: {
            // The ad fields are inserted just before the closing brace, which keeps the line one
            // object. A line that does not end in a brace is printed unchanged.
            std::string line = DumpBoardLine(*g);
            // The ad controller's state rides in the same line.
            if (auto* ads = InAppAdvertising::AdsSystem::Instance();
                ads && !line.empty() && line.back() == '}')
                line.insert(line.size() - 1, ",\"ads\":" + ads->DumpJson() + ",\"rewardsEarned\":" +
                                                 std::to_string(rewardsEarned_));
            // Flushed: a watcher (the claim kill test) acts on the line as it comes.
            out << line << std::endl;
            return true;
        }
        case K::Ad: {
            auto* ads = InAppAdvertising::AdsSystem::Instance();
            bool ok = false;
            // Without an ad system a "show" falls through to the message at the end, as the
            // answers do.
            if (ads != nullptr && c.name == "show") {
                // A request as the game's features make it; what it did shows in the dump.
                auto& ctl = ads->controller();
                const std::string& where = c.args[1];
                // The last branch stands for "rewarded", because the parser lets just three kinds
                // through. Its callback adds to the count that the dump prints.
                if (c.args[0] == "interstitial")
                    ctl.ShowInterstitialAds(nullptr, where, false);
                else if (c.args[0] == "appopen")
                    ctl.ShowAppOpenAds(nullptr, where, false);
                else
                    ctl.ShowRewardAds(
                        nullptr, [this] { ++rewardsEarned_; }, where);
                // A few frames for the request to act before the next command, which may be a
                // dump, runs.
                Wait(kFrame * 3);
                return true;
            }
            if (ads != nullptr) {
                auto& sim = ads->simulation();
                // The last branch is "fail": the parser admits no other word here.
                ok = c.name == "close"    ? sim.Close()
                     : c.name == "reward" ? sim.WatchToEnd()
                                          : sim.FailDisplay();
            }
            if (!ok)
                err << "line " << c.line << ": ad " << c.name << ": no ad is on screen\n";
            Wait(kFrame * 3);
            return true;
        }
        case K::Undo:
            if (!g->UndoStep())
                err << "line " << c.line
                    << ": undo: nothing to take back, or pours are under way\n";
            return true;
        case K::Rebuild:
            g->ChangeTube();
            return true;
        case K::Next:
            if (!g->IsWinScreenShown()) {
                err << "line " << c.line << ": next: the win screen is not shown\n";
                return true;
            }
            g->Next();
            return true;
        case K::Pause:
        case K::Resume:
        case K::Minimise:
        case K::Restore:
        case K::Quit:
        case K::Key:
            return ExecuteLifecycle(c, err);
        case K::X3:
            g->isX3Time = c.on;
            return true;
        case K::Hint:
            g->isHinting = c.on;
            return true;
        case K::Press:
            return Press(c, err);
        case K::Scroll:
        case K::Wheel:
            return Scroll(c, err);
        case K::Ui:
            PrintUi(out);
            return true;
    }
    return true;
}

// Works out where on the named node a finger could land, or writes why it cannot. The result found
// keeps two failures apart: for an unknown name the callers return false and the script stops,
// while for a node that is hidden, off screen or covered the script goes on. The tests run in that
// order, each needing the one before it.
bool HeadlessSession::FingerOn(const ScriptCommand& c, std::ostream& err, engine::Vec2& at,
                               bool& found) {
    engine::Engine& e = *engine_;
    const char* verb = c.kind == ScriptCommand::Kind::Press    ? "press"
                       : c.kind == ScriptCommand::Kind::Scroll ? "scroll"
                                                               : "wheel";
    const char* undone = c.kind == ScriptCommand::Kind::Press ? "not pressed" : "not scrolled";
    const engine::NodeId node = e.FindNode(c.name);
    found = static_cast<bool>(node);
    if (!node) {
        err << "line " << c.line << ": " << verb << " " << Shown(c.name) << ": no node has that name\n";
        return false;
    }
    if (!e.ActiveInHierarchy(node)) {
        err << "line " << c.line << ": " << verb << " " << Shown(c.name) << ": the node is not shown\n";
        return false;
    }
    // Only where a finger could: on screen, and not under something that takes the tap.
    const engine::Reach r = engine::ReachOf(e, node);
    if (!r.onScreen) {
        const engine::WindowRect w = engine::ToWindow(e, r.rect);
        err << "line " << c.line << ": " << verb << " " << Shown(c.name) << ": the node is off screen (at "
            << w.x << "," << w.y << " size " << w.w << "x" << w.h << " in a "
            << e.camera().ScreenWidth() << "x" << e.camera().ScreenHeight() << " window); "
            << undone << "\n";
        return false;
    }
    // Accepts a cover that is the node itself or lies inside it. A press is left out: it has to
    // hit the node, and a button inside would take the tap instead.
    if (!r.reachable && c.kind != ScriptCommand::Kind::Press && IsAtOrBelow(e, r.cover, node)) {
        // A drag or a wheel turn that starts on a button inside (a list's
        // rows) goes on to the list, as a finger's does.
        const engine::ScreenRect v = e.VisibleRectOf(node);
        // The middle of the visible part, so a node half off the screen still gets a point on it:
        // x from 0 to 100 and y from 50 to 250 give (50, 150).
        at = {(v.x0 + v.x1) / 2, (v.y0 + v.y1) / 2};
        return true;
    }
    if (!r.reachable) {
        // There may be no covering node at all; the lookup then gives null and the message says
        // that nothing takes a tap.
        const engine::Node* h = e.TryGet(r.cover);
        err << "line " << c.line << ": " << verb << " " << Shown(c.name) << ": "
            << (h ? "covered by '" + h->name + "', which takes the tap"
                  : std::string("nothing there takes a tap"))
            << "; " << undone << "\n";
        return false;
    }
    at = r.tapAt;
    return true;
}

bool HeadlessSession::Press(const ScriptCommand& c, std::ostream& err) {
    engine::Vec2 at;
    bool found = false;
    if (!FingerOn(c, err, at, found))
        return found;  // a name no node has stops the script; else the script goes on
    engine_->PostTap(at);
    // One frame, so the engine has handled the tap before the next command looks at the result.
    engine_->Step(kFrame);
    return true;
}

bool HeadlessSession::Scroll(const ScriptCommand& c, std::ostream& err) {
    engine::Vec2 at;
    bool found = false;
    if (!FingerOn(c, err, at, found))
        return found;
    engine::Engine& e = *engine_;
    if (c.kind == ScriptCommand::Kind::Wheel) {
        // A wheel turn is a single event with no sideways part; the amount is in notches, not
        // pixels.
        e.PostScroll(at, {0, c.amount});
        e.Step(kFrame);
        return true;
    }
    // A finger put down, moved evenly over the frames and lifted at once:
    // a fling at amount / frames pixels a frame (screen y runs up).
    e.PostPointerDown(at);
    // The finger rests for one frame, so the touch and the first movement arrive in different
    // frames.
    e.Step(kFrame);
    engine::Vec2 p = at;
    for (int i = 1; i <= c.frames; ++i) {
        // Computed from the starting point each time, so rounding does not add up over the frames.
        // An amount of 600 over 4 frames gives offsets of 150, 300, 450 and 600.
        p = {at.x, at.y + c.amount * static_cast<float>(i) / static_cast<float>(c.frames)};
        e.PostPointerMove(p);
        e.Step(kFrame);
    }
    e.PostPointerUp(p);
    e.Step(kFrame);
    return true;
}

void HeadlessSession::PrintUi(std::ostream& out) {
    out << engine::DumpWidgetsLine(*engine_) << '\n';
}

bool HeadlessSession::ExecuteLifecycle(const ScriptCommand& c, std::ostream& err) {
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        case K::Pause:
        case K::Minimise:
            // Pause and minimise are one operation here, as are resume and restore. While the app
            // is in the background, Wait steps no frames and keys are refused.
            lifecycle_->SetMinimised(true);
            return true;
        case K::Resume:
        case K::Restore:
            lifecycle_->SetMinimised(false);
            return true;
        case K::Quit:
            // Run looks at quitting() after each command, so the commands that follow are not
            // executed.
            lifecycle_->Quit();
            return true;
        case K::Key:
            if (lifecycle_->inBackground()) {
                err << "line " << c.line << ": key " << engine::KeyName(c.key)
                    << ": the app is in the background and gets no keys\n";
                return true;
            }
            // Held for one frame, released in the next, as a quick press.
            engine_->PostKey(c.key, true);
            engine_->Step(kFrame);
            // No step follows, so the release waits for the first frame that a later command
            // steps.
            engine_->PostKey(c.key, false);
            return true;
        default:
            return true;
    }
}

// Returns 1 for a layout that could not be built or for a command that stopped the script, and 0
// when the script ends or quits the app.
int HeadlessSession::Run(const std::vector<ScriptCommand>& script, std::ostream& out,
                         std::ostream& err) {
    if (const std::string& broken = engine_->layouts().firstError(); !broken.empty()) {
        err << broken << '\n';  // a screen could not be built: nothing to play
        return 1;
    }
    for (const ScriptCommand& c : script) {
        if (!Execute(c, out, err))
            return 1;
        // Tested after the command, so a quit ends the script early but still counts as success.
        if (lifecycle_->quitting())
            break;
    }
    // The "ui" lines end in a plain newline and may still sit in the buffer.
    out.flush();
    return 0;
}

}  // namespace gameplay
