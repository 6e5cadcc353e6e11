/*
 * Runs base::Escape over a table of inputs and compares the text that comes back.
 */
#include "base/escape.h"

#include <gtest/gtest.h>

TEST(Escape, KeepsValidUtf8AndEscapesEverythingElse) {
    struct Case {
        std::string in, out;
    };
    // The zero-byte row needs its explicit length, or the string would end at x. Malformed
    // sequences are escaped byte by byte.
    const Case cases[] = {
        {"level 7.json", "level 7.json"},
        {"caf\xc3\xa9 \xe2\x9c\x93", "caf\xc3\xa9 \xe2\x9c\x93"},  // é, a check mark
        {"a\\b\tc\nd\re", "a\\\\b\\tc\\nd\\re"},
        {std::string("x\0y", 3), "x\\x00y"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"bad \xff\xfe end", "bad \\xff\\xfe end"},
        {"cut \xe2\x9c", "cut \\xe2\\x9c"},   // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong form
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::Escape(c.in), c.out) << c.out;
}
