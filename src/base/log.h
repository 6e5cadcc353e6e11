#pragma once
// The platform log: levelled lines on standard error, plus an optional capture
// so tests (and the tools) can read back exactly what was written.
#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {

void Write(LogLevel level, std::string_view text);

// Lines below this level are dropped (default Info; WATERSORT_LOG=debug|info|warning|error|off).
void SetMinLevel(LogLevel level);
LogLevel MinLevel();

// While capturing, every line (at any level) is also kept in memory.
void StartCapture();
std::vector<LogLine> StopCapture();
std::vector<LogLine> Captured();

template <typename... Args>
void Debug(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Debug, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Info(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Warning(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Error(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace log
}  // namespace base
