#include "platform/system_language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

TEST(SystemLanguage, FromTheLocaleInPosixOrder) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
    } cases[] = {
        {nullptr, nullptr, "vi_VN.UTF-8", "Vietnamese"}, {nullptr, nullptr, "de_DE@euro", "German"},
        {nullptr, "vi", "en_GB.UTF-8", "Vietnamese"},    {"fr_FR", "vi", "vi_VN", "French"},
        {nullptr, nullptr, "C.UTF-8", "English"},        {nullptr, nullptr, nullptr, "English"},
        {nullptr, nullptr, "xx_YY", "Unknown"},
    };
    std::optional<std::string> saved[3];
    const char* vars[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(vars[i]))
            saved[i] = v;
    for (const Case& c : cases) {
        const char* values[3] = {c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(vars[i], values[i], 1);
            else
                unsetenv(vars[i]);
        }
        EXPECT_EQ(platform::SystemLanguage(), c.language) << (c.lang ? c.lang : "(none)");
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(vars[i], saved[i]->c_str(), 1);
        else
            unsetenv(vars[i]);
    }
}

}  // namespace
