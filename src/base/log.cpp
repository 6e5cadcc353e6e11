/*
 * Sends levelled lines to a coloured spdlog logger on standard error and, while a capture runs,
 * also stores them in memory. One State, built on first use, holds the logger, the threshold and
 * the capture buffer. Its mutex guards the capture flag and buffer; the threshold is atomic and is
 * read without the lock.
 */
#include "base/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace base::log {
namespace {

// Matching is exact and case-sensitive: "DEBUG" or an unknown word ends at Info, just as "info"
// does.
LogLevel LevelFromEnvironment() {
    const char* v = std::getenv("WATERSORT_LOG");
    if (v == nullptr)
        return LogLevel::Info;
    if (std::strcmp(v, "debug") == 0)
        return LogLevel::Debug;
    if (std::strcmp(v, "warning") == 0)
        return LogLevel::Warning;
    if (std::strcmp(v, "error") == 0)
        return LogLevel::Error;
    if (std::strcmp(v, "off") == 0)
        return LogLevel::Off;
    return LogLevel::Info;
}

struct State {
    std::mutex mutex;
    bool capturing = false;
    std::vector<LogLine> captured;
    std::atomic<LogLevel> minLevel{LevelFromEnvironment()};
    std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("watersort");
        l->set_pattern("[%l] %v");
        // spdlog's own default level would drop debug lines, so the logger lets everything through
        // and the threshold test in Write decides.
        l->set_level(spdlog::level::trace);
        return l;
    }();
};

State& GetState() {
    static State state;
    return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Off:
            return spdlog::level::off;
    }
    return spdlog::level::info;
}

}  // namespace

void Write(LogLevel level, std::string_view text) {
    State& s = GetState();
    {
        std::lock_guard lock(s.mutex);
        if (s.capturing)
            s.captured.push_back({level, std::string(text)});
    }
    // With the threshold at Warning (2), Info (1) is dropped and Error (3) is printed. The second
    // test stops a line of level Off, which would pass a threshold of Off.
    if (level >= s.minLevel.load() && level != LogLevel::Off) {
        s.logger->log(ToSpd(level), "{}", text);
    }
}

void SetMinLevel(LogLevel level) {
    GetState().minLevel = level;
}
LogLevel MinLevel() {
    return GetState().minLevel;
}

void StartCapture() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.capturing = true;
    // Starts empty even if an earlier capture was not stopped.
    s.captured.clear();
}

std::vector<LogLine> StopCapture() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.capturing = false;
    return std::move(s.captured);
}

std::vector<LogLine> Captured() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.captured;
}

}  // namespace base::log
