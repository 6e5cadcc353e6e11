#pragma once
// The one headless game session the play targets share for a whole run:
// booting per input would be most of the time.
#include "base/log.h"
#include "core/settings_store.h"
#include "devtools/headless_session.h"
#include "engine/engine.h"

namespace fuzz {

inline gameplay::HeadlessSession*& PlaySessionSlot() {
    static gameplay::HeadlessSession* session = nullptr;
    return session;
}

// Boots the game scene on an in-memory store, quiet, with draws that always
// take their lowest value (so a run repeats).
inline void BootPlaySession() {
    base::log::SetMinLevel(base::LogLevel::Off);
    core::InstallSettings(core::MakeMemorySettingsStore());
    gameplay::GameSceneDef def;
    def.random = [](int lo, int) { return lo; };
    PlaySessionSlot() = new gameplay::HeadlessSession(std::move(def));
    PlaySessionSlot()->Boot();
}

inline gameplay::HeadlessSession& PlaySession() {
    return *PlaySessionSlot();
}

inline void Frames(int n) {
    for (int i = 0; i < n; ++i)
        PlaySession().engine().Step(gameplay::HeadlessSession::kFrame);
}

}  // namespace fuzz
