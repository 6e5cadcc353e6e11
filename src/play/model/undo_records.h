#pragma once
// Undo history records. Their JSON keys are the capitalised field names
// ("ListUndo", "Bottle1", "Bottle2", "Index", "IdWater", "IsFinish"), which
// the stored resume record depends on.
#include <cstdint>
#include <vector>

#include "base/json.h"

// One tube as it was just before a pour.
struct StructItemUndo {
    int32_t index = 0;             // the tube's position on the board
    std::vector<int32_t> idWater;  // slot ids, bottom first, hidden markers included
    bool isFinish = false;

    int32_t& Index() { return index; }
    std::vector<int32_t>& IdWater() { return idWater; }
    bool& IsFinish() { return isFinish; }

    friend bool operator==(const StructItemUndo&, const StructItemUndo&) = default;
};

// One committed pour: source and target before it.
struct StructItemUndoinArray {
    StructItemUndo bottle1;  // source
    StructItemUndo bottle2;  // target

    StructItemUndo& Bottle1() { return bottle1; }
    StructItemUndo& Bottle2() { return bottle2; }

    friend bool operator==(const StructItemUndoinArray&, const StructItemUndoinArray&) = default;
};

// The steps of the running level, oldest first; no limit on their number.
struct StructUndo {
    std::vector<StructItemUndoinArray> listUndo;

    std::vector<StructItemUndoinArray>& ListUndo() { return listUndo; }

    friend bool operator==(const StructUndo&, const StructUndo&) = default;
};

void to_json(base::Json& j, const StructItemUndo& r);
void from_json(const base::Json& j, StructItemUndo& r);
void to_json(base::Json& j, const StructItemUndoinArray& r);
void from_json(const base::Json& j, StructItemUndoinArray& r);
void to_json(base::Json& j, const StructUndo& r);
void from_json(const base::Json& j, StructUndo& r);
