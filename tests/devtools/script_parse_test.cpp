// The headless script's reading: what a line may say and how a bad script is
// reported.
#include <gtest/gtest.h>

#include <string>

#include "devtools/headless_session.h"

namespace {

TEST(ScriptParse, AByteOrderMarkIsSkippedAsLevelFilesSkipIt) {
    auto script = gameplay::ParseScript("\xEF\xBB\xBFtap 0\nwait 1\n");
    ASSERT_TRUE(script.ok()) << script.error();
    ASSERT_EQ(script->size(), 2u);
    EXPECT_EQ((*script)[0].kind, gameplay::ScriptCommand::Kind::Tap);
    // Only at the start: further on it is a word like any other.
    EXPECT_FALSE(gameplay::ParseScript("tap 0\n\xEF\xBB\xBFtap 1\n").ok());
}

// Decimal seconds only: stof read "0x10" as 16 s and "1e3" as 1000 s.
TEST(ScriptParse, WaitTakesPlainDecimalSecondsOnly) {
    struct Case {
        const char* word;
        bool ok;
        float seconds;
    };
    const Case cases[] = {
        {"0", true, 0},       {"2", true, 2},       {"0.5", true, 0.5f}, {".25", true, 0.25f},
        {"3600", true, 3600}, {"3600.5", false, 0}, {"0x10", false, 0},  {"1e3", false, 0},
        {"inf", false, 0},    {"nan", false, 0},    {"-1", false, 0},    {"+1", false, 0},
        {".", false, 0},      {"1.2.3", false, 0},  {"١", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        auto script = gameplay::ParseScript(std::string("wait ") + c.word);
        ASSERT_EQ(script.ok(), c.ok) << (script.ok() ? "" : script.error());
        if (c.ok)
            EXPECT_FLOAT_EQ((*script)[0].seconds, c.seconds);
        else
            EXPECT_NE(script.error().find("from 0 to 3600"), std::string::npos);
    }
}

TEST(ScriptParse, BadWordsAreEscapedAndCutShort) {
    const std::string long_word(5000, 'z');
    auto script = gameplay::ParseScript("\x1b[2Jboom\xff\n" + long_word + "\n");
    ASSERT_FALSE(script.ok());
    const std::string& e = script.error();
    EXPECT_EQ(e.find('\x1b'), std::string::npos) << e;
    EXPECT_EQ(e.find('\xff'), std::string::npos) << e;
    EXPECT_NE(e.find("line 1: unknown command '\\x1b[2Jboom\\xff'"), std::string::npos) << e;
    EXPECT_NE(e.find("line 2: unknown command '" + std::string(40, 'z') + "... (5000 bytes)'"),
              std::string::npos)
        << e;
    EXPECT_LT(e.size(), 1000u);
}

TEST(ScriptParse, AMillionBadLinesReportTwentyAndACount) {
    std::string text;
    for (int i = 0; i < 1000000; ++i)
        text += "x\n";
    auto script = gameplay::ParseScript(text);
    ASSERT_FALSE(script.ok());
    const std::string& e = script.error();
    EXPECT_NE(e.find("line 20: "), std::string::npos);
    EXPECT_EQ(e.find("line 21: "), std::string::npos);
    EXPECT_NE(e.find("999980 more lines are wrong (1000000 in all); only the first 20 are shown"),
              std::string::npos)
        << e.substr(e.size() - 200);
    EXPECT_LT(e.size(), 8000u);
}

}  // namespace
