#include "level/pour_rule.h"

#include <algorithm>
#include <sstream>

namespace level {

bool IsEmptyTube(const Tube& t) {
    return t.empty() || t.front() == kEmptySlot;
}
bool IsFullTube(const Tube& t) {
    return !t.empty() && t.back() != kEmptySlot;
}

int TopIndex(const Tube& t) {
    for (int i = static_cast<int>(t.size()) - 1; i >= 0; --i) {
        if (t[i] != kEmptySlot)
            return i;
    }
    return -1;
}

int32_t TopColor(const Tube& t) {
    const int i = TopIndex(t);
    return i < 0 ? kEmptySlot : t[i];
}

int FreeRoom(const Tube& t) {
    return static_cast<int>(t.size()) - 1 - TopIndex(t);
}

int TopRunLength(const Tube& t) {
    const int top = TopIndex(t);
    if (top < 0)
        return 0;
    int n = 0;
    for (int i = top; i >= 0 && t[i] == t[top]; --i)
        ++n;
    return n;
}

int PourAmount(const Tube& s, const Tube& t, bool hint) {
    if (IsFullTube(t))
        return 0;
    int room = 0;
    int count = 0;
    if (!IsEmptyTube(t)) {
        room = FreeRoom(t);
        count = (hint || TopColor(s) == TopColor(t)) ? TopRunLength(s) : 0;
    } else {
        room = static_cast<int>(t.size());
        count = TopRunLength(s);
    }
    return std::min(room, count);
}

void ApplyPour(Tube& s, Tube& t, int amount) {
    const int32_t colour = TopColor(s);
    int sTop = TopIndex(s);
    int tNext = TopIndex(t) + 1;
    for (int k = 0; k < amount && sTop >= 0 && tNext < static_cast<int>(t.size()); ++k) {
        t[tNext++] = colour;
        s[sTop--] = kEmptySlot;
    }
}

bool IsFinishedTube(const Tube& t, int capacity) {
    if (IsEmptyTube(t) || static_cast<int>(t.size()) < capacity)
        return false;
    int n = 0;
    for (int32_t id : t) {
        if (id == kEmptySlot || id != t.front())
            break;
        ++n;
    }
    return n >= capacity;
}

bool IsWonBoard(const std::vector<Tube>& tubes, int capacity) {
    return std::all_of(tubes.begin(), tubes.end(), [capacity](const Tube& t) {
        return IsEmptyTube(t) || IsFinishedTube(t, capacity);
    });
}

std::vector<Tube> TubesOf(const StructLevel& level) {
    std::vector<Tube> tubes;
    tubes.reserve(level.data.size());
    for (const Data& d : level.data)
        tubes.push_back(d.stick);
    return tubes;
}

std::vector<Tube> BoardFromLevel(const StructLevel& level) {
    std::vector<Tube> tubes = TubesOf(level);
    if (level.typeLevel == TypeLevel::Hiden) {
        for (Tube& t : tubes) {
            for (size_t e = 0; e + 1 < t.size(); ++e) {
                if (t[e] != kEmptySlot)
                    t[e] = kHiddenLayer;
            }
        }
    }
    return tubes;
}

int CapacityOf(const StructLevel& level) {
    return level.data.empty() ? 0 : static_cast<int>(level.data.front().stick.size());
}

base::Result<std::vector<Move>> ParseMoves(const std::string& text) {
    std::vector<Move> moves;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const auto arrow = token.find("->");
        Move m;
        try {
            if (arrow == std::string::npos)
                throw std::invalid_argument("no arrow");
            size_t used = 0;
            m.from = std::stoi(token.substr(0, arrow), &used);
            if (used != arrow)
                throw std::invalid_argument("junk");
            const std::string rhs = token.substr(arrow + 2);
            m.to = std::stoi(rhs, &used);
            if (used != rhs.size())
                throw std::invalid_argument("junk");
        } catch (const std::exception&) {
            return base::MakeError("move " + std::to_string(moves.size() + 1) + " \"" + token +
                                   "\" is not of the form FROM->TO");
        }
        moves.push_back(m);
    }
    return moves;
}

base::Result<void> ApplyMove(std::vector<Tube>& tubes, int capacity, const Move& move) {
    const int n = static_cast<int>(tubes.size());
    if (move.from < 1 || move.from > n || move.to < 1 || move.to > n) {
        return base::MakeError("tube number out of range 1.." + std::to_string(n));
    }
    if (move.from == move.to)
        return base::MakeError("source and target are the same tube");
    Tube& s = tubes[move.from - 1];
    Tube& t = tubes[move.to - 1];
    if (IsEmptyTube(s))
        return base::MakeError("source tube is empty");
    if (IsFinishedTube(s, capacity))
        return base::MakeError("source tube is finished");
    if (IsFinishedTube(t, capacity))
        return base::MakeError("target tube is finished");
    if (IsFullTube(t))
        return base::MakeError("target tube is full");
    const int amount = PourAmount(s, t);
    if (amount == 0)
        return base::MakeError("top colours differ");
    ApplyPour(s, t, amount);
    return {};
}

}  // namespace level
