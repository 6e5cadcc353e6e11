// The headless script parser: any text either parses into commands whose
// arguments are in range or is refused with one "line N: ..." per bad line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "devtools/headless_session.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto script = gameplay::ParseScript(text);
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (!script) {
        std::istringstream in(script.error());
        int previous = 0, shown = 0;
        bool summed = false;
        for (std::string l; std::getline(in, l);) {
            fuzz::Require(!summed, "a line after the count of the errors not shown");
            int n = 0, more = 0;
            // Past the errors shown, one line counts the rest.
            if (std::sscanf(l.c_str(), "%d more lines are wrong", &more) == 1) {
                fuzz::Require(more > 0 && shown == 20, "a count of errors not shown too soon");
                summed = true;
                continue;
            }
            fuzz::Require(std::sscanf(l.c_str(), "line %d: ", &n) == 1,
                          "an error line does not start with its line number");
            ++shown;
            fuzz::Require(n > previous && n <= lines, "error lines out of order or range");
            previous = n;
        }
        fuzz::Require(previous > 0, "a refused script names no line");
        return 0;
    }
    int previous = 0;
    for (const gameplay::ScriptCommand& c : *script) {
        fuzz::Require(c.line > previous && c.line <= lines, "command lines out of order or range");
        previous = c.line;
        using K = gameplay::ScriptCommand::Kind;
        if (c.kind == K::Tap)
            fuzz::Require(c.index >= 0, "a tap on a negative tube index");
        if (c.kind == K::Wait)
            fuzz::Require(std::isfinite(c.seconds) && c.seconds >= 0, "a wait of no real length");
    }
    return 0;
}
