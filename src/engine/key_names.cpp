#include "engine/key_names.h"

#include <array>
#include <cctype>
#include <utility>

#include "engine/input.h"

namespace engine {

namespace {

constexpr std::array<std::pair<std::string_view, int>, 10> kNamed{{
    {"Escape", key::kEscape},
    {"Enter", key::kEnter},
    {"Space", key::kSpace},
    {"Tab", key::kTab},
    {"Backspace", key::kBackspace},
    {"Left", key::kLeft},
    {"Right", key::kRight},
    {"Up", key::kUp},
    {"Down", key::kDown},
    {"BackQuote", key::kBackQuote},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

int KeyFromName(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c))
            return std::tolower(c);
        if (std::isdigit(c))
            return c;
        return 0;
    }
    for (const auto& [n, code] : kNamed) {
        if (SameIgnoringCase(n, name))
            return code;
    }
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return 0;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12)
            return key::kF1 + n - 1;
    }
    return 0;
}

std::string KeyName(int code) {
    if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9'))
        return std::string(1, static_cast<char>(code));
    if (code >= key::kF1 && code < key::kF1 + 12)
        return "F" + std::to_string(code - key::kF1 + 1);
    for (const auto& [n, c] : kNamed) {
        if (c == code)
            return std::string(n);
    }
    return {};
}

}  // namespace engine
