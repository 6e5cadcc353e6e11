#include "tools/play_bot.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <ostream>

#include "devtools/headless_session.h"
#include "engine/engine.h"
#include "level/pour_rule.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"

namespace tools {

namespace {

using gameplay::GameplayManager;
using gameplay::HeadlessSession;

int Filled(const std::vector<int32_t>& ids) {
    int n = 0;
    for (int32_t id : ids)
        n += id != kEmptySlot;
    return n;
}

std::string BoardText(const GameplayManager& g) {
    std::string out;
    for (const gameplay::BottleControl* b : g.bottleControls)
        out += fmt::format("{}[{}]", out.empty() ? "" : " ", fmt::join(b->idWater, ","));
    return out;
}

class Bot {
  public:
    Bot(HeadlessSession& s, const PlayBotDef& def, PlayBotReport& r) : s_(s), def_(def), r_(r) {}

    // Steps frames until `done` holds; false when settleSeconds pass first.
    template <typename F>
    bool StepUntil(F done) {
        for (float t = 0; t < def_.settleSeconds; t += HeadlessSession::kFrame) {
            if (done())
                return true;
            s_.engine().Step(HeadlessSession::kFrame);
            r_.gameSeconds += HeadlessSession::kFrame;
        }
        return done();
    }

    bool Settled() {
        GameplayManager& g = s_.gm();
        return !g.IsBoardBusy() && !g.IsBlocking();
    }

    bool Tap(int view, std::string& error) {
        if (!StepUntil([&] { return !s_.gm().IsBlocking(); })) {
            error = fmt::format("the input blocker stayed up before a tap on tube {}", view + 1);
            return false;
        }
        if (!s_.gm().TapTube(view)) {
            error = fmt::format("the tap on tube {} was refused", view + 1);
            return false;
        }
        ++r_.taps;
        return true;
    }

    // One stored move, repeated while play pours less than it carries.
    bool PlayMove(std::vector<level::Tube>& model, int capacity, const level::Move& m,
                  std::string& error) {
        const int before = Filled(model[static_cast<size_t>(m.to - 1)]);
        if (auto ok = level::ApplyMove(model, capacity, m); !ok) {
            error =
                fmt::format("the stored move {}->{} is not allowed: {}", m.from, m.to, ok.error());
            return false;
        }
        const int carried = Filled(model[static_cast<size_t>(m.to - 1)]) - before;
        GameplayManager& g = s_.gm();
        const auto& target = g.bottleControls[static_cast<size_t>(m.to - 1)]->idWater;
        const int start = Filled(target);
        for (int pair = 0; Filled(target) - start < carried; ++pair) {
            if (pair > 0)
                ++r_.repeatedPours;
            const int was = Filled(target);
            if (!Tap(m.from - 1, error) || !Tap(m.to - 1, error))
                return false;
            if (!StepUntil([&] { return Settled() || g.IsWinScreenShown(); })) {
                error = fmt::format("the pour {}->{} did not settle", m.from, m.to);
                return false;
            }
            if (Filled(target) == was) {
                error = fmt::format("the pour {}->{} moved nothing ({} of {} layers arrived)",
                                    m.from, m.to, was - start, carried);
                return false;
            }
        }
        if (Filled(target) - start != carried) {
            error = fmt::format("the pour {}->{} moved {} layers, the move carries {}", m.from,
                                m.to, Filled(target) - start, carried);
            return false;
        }
        return true;
    }

    // After the solution every tube holds one true colour, but a hidden layer
    // under a run of its own colour is never revealed by the solution's pours,
    // and play does not count such a tube as finished. Seen from the board:
    // pour the tube into an empty one until it is empty; each pour reveals
    // the next layer, which is the colour the empty tube now holds.
    bool FinishHidden(std::string& error) {
        GameplayManager& g = s_.gm();
        if (!StepUntil([&] { return Settled() || g.IsWinScreenShown(); }))
            return true;  // the win wait below names it
        const auto hidden = [](const std::vector<int32_t>& ids) {
            return std::find(ids.begin(), ids.end(), kHiddenLayer) != ids.end();
        };
        for (size_t t = 0; t < g.bottleControls.size() && !g.IsWinScreenShown(); ++t) {
            const auto& ids = g.bottleControls[t]->idWater;
            if (!hidden(ids))
                continue;
            size_t e = 0;
            while (e < g.bottleControls.size() && !g.bottleControls[e]->CheckNullWater())
                ++e;
            if (e == g.bottleControls.size()) {
                error =
                    "tube " + std::to_string(t + 1) +
                    " still has a hidden layer and no tube is empty; the board: " + BoardText(g);
                return false;
            }
            const auto& into = g.bottleControls[e]->idWater;
            while (Filled(ids) > 0) {
                if (Filled(into) > 0 && level::TopColor(ids) != level::TopColor(into)) {
                    error = fmt::format("tube {} reveals a layer of another colour; the board: {}",
                                        t + 1, BoardText(g));
                    return false;
                }
                const int was = Filled(ids);
                ++r_.repeatedPours;
                if (!Tap(static_cast<int>(t), error) || !Tap(static_cast<int>(e), error))
                    return false;
                if (!StepUntil([&] { return Settled() || g.IsWinScreenShown(); }) ||
                    Filled(ids) == was) {
                    error = fmt::format("emptying tube {} into tube {} stopped; the board: {}",
                                        t + 1, e + 1, BoardText(g));
                    return false;
                }
            }
        }
        return true;
    }

    bool PlayLevel(std::string& error) {
        // The extra-tube tutorial's overlay waits for its button, as it does
        // for a player; its gift is an empty tube after the level's own.
        if (gameplay::TutorialControl* t = s_.gm().tutorials.tutorialTube; t && t->shown())
            t->ClickBtn();
        if (!StepUntil([&] { return s_.gm().hasBoard && Settled(); })) {
            error = "the level did not start";
            return false;
        }
        GameplayManager& g = s_.gm();
        const StructLevel& lv = g.curentLevel;
        const size_t extra = g.HasExtraTube() ? 1 : 0;
        if (g.bottleControls.size() != lv.data.size() + extra) {
            error = fmt::format("the board shows {} tubes, the level has {}",
                                g.bottleControls.size(), lv.data.size());
            return false;
        }
        auto moves = level::ParseMoves(lv.step.value_or(""));
        if (!moves || moves->empty()) {
            error = moves ? "the level has no stored solution" : moves.error();
            return false;
        }
        std::vector<level::Tube> model = level::TubesOf(lv);
        const int capacity = level::CapacityOf(lv);
        for (const level::Move& m : *moves) {
            if (!PlayMove(model, capacity, m, error))
                return false;
        }
        if (!FinishHidden(error))
            return false;
        if (!StepUntil([&] { return g.IsWinScreenShown(); })) {
            error = "the solution was played but no win screen came; the board: " + BoardText(g);
            return false;
        }
        return true;
    }

  private:
    HeadlessSession& s_;
    const PlayBotDef& def_;
    PlayBotReport& r_;
};

}  // namespace

PlayBotReport PlayLevels(HeadlessSession& session, const PlayBotDef& def, std::ostream* progress) {
    PlayBotReport r;
    Bot bot(session, def, r);
    for (int i = 0; i < def.levels; ++i) {
        GameplayManager& g = session.gm();
        const int number = g.levelNumber;
        const int file = g.indexLevel;
        if (i == 0)
            r.firstLevel = number;
        r.lastLevel = number;
        ++r.played;
        std::string error;
        if (!bot.PlayLevel(error)) {
            r.failures.push_back(fmt::format("level {} (file {}): {}", number, file, error));
            break;
        }
        ++r.won;
        if (progress != nullptr && r.won % 100 == 0)
            *progress << "play bot: " << r.won << " levels won, at level " << number << '\n';
        if (i + 1 < def.levels) {
            g.Next();
            if (session.gm().levelNumber != number + 1) {
                r.failures.push_back(
                    fmt::format("level {}: after the win the game went to level {}", number,
                                session.gm().levelNumber));
                break;
            }
        }
    }
    return r;
}

}  // namespace tools
