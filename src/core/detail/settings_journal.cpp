#include "core/detail/settings_journal.h"

#include <fmt/format.h>

#include <cstring>
#include <charconv>
#include <cstdint>
#include <sstream>

namespace core::detail {

namespace {

// A float's bits and back (std::bit_cast is missing from the browser
// build's C++ library).
uint32_t FloatBits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float BitsFloat(uint32_t u) {
    float f = 0;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

constexpr const char* kHeader = "watersort settings journal 1";

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(1 + bytes.size() * 2, 'x');
    size_t at = 1;
    for (unsigned char c : bytes) {
        out[at++] = kDigits[c >> 4];
        out[at++] = kDigits[c & 15];
    }
    return out;
}

bool Unhex(const std::string& token, std::string& out) {
    if (token.empty() || token[0] != 'x' || token.size() % 2 != 1)
        return false;
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    out.assign((token.size() - 1) / 2, '\0');
    for (size_t i = 1, at = 0; i < token.size(); i += 2, ++at) {
        const int hi = digit(token[i]), lo = digit(token[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[at] = static_cast<char>(hi * 16 + lo);
    }
    return true;
}

template <typename T>
bool Number(const std::string& token, T& out, int base = 10) {
    auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), out, base);
    return ec == std::errc() && p == token.data() + token.size() && !token.empty();
}

const char* TypeToken(ValueType t) {
    switch (t) {
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
    }
    return "?";
}

bool ParseType(const std::string& token, ValueType& t) {
    if (token == "int")
        t = ValueType::Int;
    else if (token == "float")
        t = ValueType::Float;
    else if (token == "string")
        t = ValueType::String;
    else
        return false;
    return true;
}

}  // namespace

std::filesystem::path JournalPathFor(const std::filesystem::path& database) {
    std::filesystem::path p = database;
    p += ".recovery";
    return p;
}

std::string EncodeJournal(const std::vector<SettingsWrite>& writes) {
    std::string out = std::string(kHeader) + "\n";
    for (const SettingsWrite& w : writes) {
        switch (w.op) {
            case SettingsWrite::Op::Set:
                out += fmt::format("set {} {} ", TypeToken(w.type), Hex(w.key));
                if (w.type == ValueType::Int)
                    out += std::to_string(w.intValue);
                else if (w.type == ValueType::Float)  // the bits: exact, NaN too
                    out += fmt::format("{:08x}", FloatBits(w.floatValue));
                else
                    out += Hex(w.stringValue);
                break;
            case SettingsWrite::Op::DeleteTyped:
                out += fmt::format("delete {} {}", TypeToken(w.type), Hex(w.key));
                break;
            case SettingsWrite::Op::DeleteKey:
                out += fmt::format("delete-key {}", Hex(w.key));
                break;
            case SettingsWrite::Op::DeleteAll:
                out += "delete-all";
                break;
        }
        out += '\n';
    }
    out += fmt::format("end {}\n", writes.size());
    return out;
}

base::Result<std::vector<SettingsWrite>> DecodeJournal(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return base::MakeError("it is not a settings journal");
    std::vector<SettingsWrite> writes;
    int lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream fields(line);
        std::string op, a, b, c, extra;
        fields >> op >> a >> b >> c >> extra;
        const auto bad = [&] {
            return base::MakeError(fmt::format("line {} does not read", lineNo));
        };
        if (!extra.empty())
            return bad();
        SettingsWrite w;
        if (op == "end") {
            size_t n = 0;
            if (!Number(a, n) || !b.empty() || n != writes.size())
                return bad();
            if (std::getline(in, line))
                return base::MakeError("there is text after its end");
            return writes;
        }
        if (op == "set") {
            w.op = SettingsWrite::Op::Set;
            if (!ParseType(a, w.type) || !Unhex(b, w.key) || !c.size())
                return bad();
            bool ok = false;
            if (w.type == ValueType::Int) {
                ok = Number(c, w.intValue);
            } else if (w.type == ValueType::Float) {
                uint32_t bits = 0;
                ok = c.size() == 8 && Number(c, bits, 16);
                w.floatValue = BitsFloat(bits);
            } else {
                ok = Unhex(c, w.stringValue);
            }
            if (!ok)
                return bad();
        } else if (op == "delete") {
            w.op = SettingsWrite::Op::DeleteTyped;
            if (!ParseType(a, w.type) || !Unhex(b, w.key) || !c.empty())
                return bad();
        } else if (op == "delete-key") {
            w.op = SettingsWrite::Op::DeleteKey;
            if (!Unhex(a, w.key) || !b.empty())
                return bad();
        } else if (op == "delete-all") {
            w.op = SettingsWrite::Op::DeleteAll;
            if (!a.empty())
                return bad();
        } else {
            return bad();
        }
        writes.push_back(std::move(w));
    }
    return base::MakeError("it is cut short (no end line)");
}

}  // namespace core::detail
