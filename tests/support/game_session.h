#pragma once
// The game scene driven like the headless tool, for the play scenario tests
// (header-only: only the gameplay tests include it).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/log.h"
#include "core/settings_store.h"
#include "devtools/board_dump.h"
#include "devtools/headless_session.h"
#include "engine/engine.h"
#include "level/pour_rule.h"
#include "level/struct_level.h"
#include "play/model/resume_record.h"
#include "play/session/gameplay_manager.h"
#include "profile/user_data_manager.h"

namespace test_support {

class GameSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::InstallSettings(core::MakeMemorySettingsStore());
        UserDataManager::InstallInstance(nullptr);
        base::log::SetMinLevel(base::LogLevel::Error);
    }
    void TearDown() override {
        session.reset();
        UserDataManager::InstallInstance(nullptr);
        core::InstallSettings(nullptr);
        base::log::SetMinLevel(base::LogLevel::Info);
    }

    // Starts the scene with `levelJson` given as the headless tool's --level-file.
    // Level files have tubes of one length; a shorter tube stands for the extra
    // tube, which only a running board has: the level starts with it filled up
    // to the capacity, and a rebuild then puts the board as given.
    void StartLevel(const std::string& levelJson, gameplay::GameSceneDef def = {}) {
        auto level = level::ParseLevel(levelJson);
        ASSERT_TRUE(level.ok()) << level.error();
        StructLevel padded = *level;
        const size_t capacity = padded.data.empty() ? 0 : padded.data[0].stick.size();
        bool shorter = false;
        for (Data& t : padded.data) {
            shorter = shorter || t.stick.size() < capacity;
            t.stick.resize(std::max(t.stick.size(), capacity), kEmptySlot);
        }
        def.startLevel = padded;
        Boot(std::move(def));
        if (!shorter)
            return;
        gameplay::StoreResumeRecord(gameplay::BuildResumeRecord(level->typeLevel, level->valueMode,
                                                                level::BoardFromLevel(*level), {},
                                                                TypeGameplay::normal));
        ASSERT_TRUE(gm().Init()) << "the rebuild with the shorter tube";
    }
    void Boot(gameplay::GameSceneDef def = {}) {
        if (!def.random)
            def.random = [](int lo, int) { return lo; };
        session =
            std::make_unique<gameplay::HeadlessSession>(std::move(def), screenWidth, screenHeight);
        session->Boot();
    }

    // Runs script lines; returns the dumps they printed.
    std::vector<base::Json> Run(const std::string& script) {
        auto parsed = gameplay::ParseScript(script);
        EXPECT_TRUE(parsed.ok()) << parsed.error();
        if (!parsed.ok())
            return {};
        std::ostringstream out, err;
        EXPECT_EQ(session->Run(*parsed, out, err), 0) << err.str();
        lastErr = err.str();
        std::vector<base::Json> dumps;
        std::istringstream lines(out.str());
        for (std::string l; std::getline(lines, l);)
            dumps.push_back(base::Json::parse(l));
        return dumps;
    }
    base::Json Dump() { return gameplay::DumpBoard(gm()); }
    gameplay::GameplayManager& gm() { return session->gm(); }
    std::vector<int32_t> Tube(const base::Json& dump, int i) {
        return dump["tubes"][static_cast<size_t>(i)]["idWater"].get<std::vector<int32_t>>();
    }
    // Steps single frames until `done` holds; returns the clock's time then (or -1).
    template <typename F>
    double StepUntil(F done, float limit = 5) {
        for (float t = 0; t < limit; t += gameplay::HeadlessSession::kFrame) {
            session->engine().Step(gameplay::HeadlessSession::kFrame);
            if (done())
                return session->engine().clock().time;
        }
        return -1;
    }

    std::unique_ptr<gameplay::HeadlessSession> session;
    std::string lastErr;
    int screenWidth = 720, screenHeight = 1280;  // of the next Boot
};

// A level record text from tubes, bottom slot first.
inline std::string LevelJson(const std::vector<std::vector<int>>& tubes, int typeLevel = 0,
                             int no = 1) {
    base::Json j;
    j["typeLevel"] = typeLevel;
    j["no"] = no;
    j["data"] = base::Json::array();
    for (const auto& t : tubes)
        j["data"].push_back({{"stick", t}});
    return j.dump();
}

}  // namespace test_support
