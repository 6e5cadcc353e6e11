// watersort-tools events --since: a UTC time is read only when every field is
// within its calendar range (timegm rolled "2026-13-45T99:99:99" into 2027).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

int RunEvents(const std::string& dataDir, const std::string& since) {
    const auto exe = std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort-tools";
    const std::string cmd = exe.string() + " events list --data-dir " + dataDir + " --since '" +
                            since + "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EventsSince, ATimeOutsideTheCalendarIsRefused) {
    if (!std::filesystem::exists(std::filesystem::path(WATERSORT_BINARY_DIR) / "app" /
                                 "watersort-tools"))
        GTEST_SKIP() << "build the watersort-tools target first";
    test_support::TempDir dir;
    struct Case {
        const char* since;
        int code;
    };
    const Case cases[] = {
        {"2026-12-31T23:59:59", 0}, {"2024-02-29T00:00:00Z", 0}, {"2000-02-29T12:00:00", 0},
        {"2026-13-45T99:99:99", 2}, {"2026-00-10T00:00:00", 2},  {"2026-04-31T00:00:00", 2},
        {"2026-02-29T00:00:00", 2}, {"1900-02-29T00:00:00", 2},  {"2026-01-01T24:00:00", 2},
        {"2026-01-01T00:60:00", 2}, {"2026-01-01T00:00:60", 2},  {"2026-01-01T00:00:00X", 2},
        {"1969-12-31T23:59:59", 2},
    };
    // Accepted: anything but bad input (an empty folder's outcome is not this test's).
    for (const Case& c : cases) {
        const int code = RunEvents(dir.path().string(), c.since);
        if (c.code == 2)
            EXPECT_EQ(code, 2) << c.since;
        else
            EXPECT_NE(code, 2) << c.since;
    }
}

}  // namespace
