// Authored numbers of assets/config/*.json: a value the game cannot work
// with gives the built-in default and a warning naming file, key and range.
#include "core/config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "base/log.h"
#include "base/resources.h"
#include "support/temp_dir.h"

namespace {

namespace cfg = core::config;

// Each test writes its own board.json and points the assets root at the folder holding it. Both
// the root and the loaded config are global, so neither may leak into the next test.
class AuthoredConfig : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = base::resources::Root(); }
    void TearDown() override {
        // The root is put back before the reload, so that whatever the reload reads comes from the
        // restored folder.
        base::resources::SetRoot(saved_);
        cfg::Reload();
    }
    // assets/config/board.json holding {"v": <value>}.
    void Author(const std::string& value) {
        // The value is pasted in as raw JSON, so a string brings its own quotes and a list its
        // brackets. A second call overwrites the file, and the reload makes the new text count.
        std::filesystem::create_directories(dir_.path() / "config");
        std::ofstream(dir_.path() / "config" / "board.json") << "{\"v\": " << value << "}";
        base::resources::SetRoot(dir_.path());
        cfg::Reload();
    }
    test_support::TempDir dir_;
    std::filesystem::path saved_;
};

// Joins the captured lines so a test can search them without knowing how many were logged. No
// lines give an empty string.
std::string Warnings(const std::vector<base::LogLine>& lines) {
    std::string all;
    for (const auto& l : lines)
        all += l.text + "\n";
    return all;
}

TEST_F(AuthoredConfig, NumbersOutsideTheirRangeGiveTheDefaultNamingFileAndKey) {
    struct Case {
        const char* value;
        float got;
        const char* says;  // empty: no warning
    };
    // Both ends belong to the range: 0.01 and 10 are taken as written. 1e8 fits a float and fails
    // on the range, while 1e300 does not fit a float at all and gets a different message.
    const Case cases[] = {
        {"0.5", 0.5f, ""},
        {"0.01", 0.01f, ""},
        {"10", 10, ""},
        {"0", 0.25f,
         "assets/config/board.json /v: 0 is outside 0.01 to 10; using the built-in "
         "default 0.25"},
        {"-1", 0.25f, "-1 is outside 0.01 to 10"},
        {"1e8", 0.25f, "1e+08 is outside 0.01 to 10"},
        {"1e300", 0.25f,
         "assets/config/board.json /v is out of range"},  // past float's range: no UB cast
        {"\"fast\"", 0.25f, "assets/config/board.json /v has another type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Author(c.value);
        // Capturing starts after Author, so only what the lookup itself logs is compared.
        base::log::StartCapture();
        const float v = cfg::GetInRange<float>("board", "/v", 0.25f, 0.01f, 10);
        const std::string warned = Warnings(base::log::StopCapture());
        EXPECT_FLOAT_EQ(v, c.got);
        if (*c.says == '\0')
            EXPECT_EQ(warned, "");
        else
            EXPECT_NE(warned.find(c.says), std::string::npos) << warned;
    }
}

// A double cast to an int past its range is undefined: such values give the default.
TEST_F(AuthoredConfig, IntegersTakeOnlyWhatFitsTheirType) {
    struct Case {
        const char* value;
        int got;
    };
    // 64 is the top of the range and is kept, while 65 gives the default 4. 1e8 would fit an int
    // but not the range; 2147483648 is one past the int32 maximum.
    const Case cases[] = {
        {"4", 4},    {"64", 64},         {"65", 4},
        {"0", 4},    {"1e8", 4},         {"2147483648", 4},
        {"1e20", 4}, {"-2147483649", 4}, {"18446744073709551615", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Author(c.value);
        base::log::StartCapture();
        EXPECT_EQ(cfg::GetInRange<int>("board", "/v", 4, 1, 64), c.got);
        (void)base::log::StopCapture();
    }
    // In a list too (the ads' network order is one).
    Author("[1, 1e20]");
    base::log::StartCapture();
    // One bad element rejects the whole list: the result is the default {7}, not a shortened {1}.
    EXPECT_EQ(cfg::Get<std::vector<int32_t>>("board", "/v", {7}), std::vector<int32_t>{7});
    EXPECT_NE(Warnings(base::log::StopCapture()).find("holds a number out of range"),
              std::string::npos);
    Author("[1, -2]");
    EXPECT_EQ(cfg::Get<std::vector<int32_t>>("board", "/v", {7}), (std::vector<int32_t>{1, -2}));
    // Get takes no range, so only the type's own limits apply: the largest int passes and 1e20
    // gives the default.
    Author("2147483647");
    EXPECT_EQ(cfg::Get<int>("board", "/v", 4), 2147483647);
    Author("1e20");
    EXPECT_EQ(cfg::Get<int>("board", "/v", 4), 4);
}

}  // namespace
