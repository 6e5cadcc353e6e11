#include "play/model/undo_records.h"

namespace {

// Same reading rules as every other record: a missing key keeps the value
// construction gave, unknown keys are ignored, a wrong type throws.
template <typename T>
void ReadKey(const base::Json& j, const char* key, T& out) {
    base::detail::ReadField(j, key, out, out);
}

}  // namespace

void to_json(base::Json& j, const StructItemUndo& r) {
    j = base::Json::object();
    j["Index"] = r.index;
    j["IdWater"] = r.idWater;
    j["IsFinish"] = r.isFinish;
}

void from_json(const base::Json& j, StructItemUndo& r) {
    ReadKey(j, "Index", r.index);
    ReadKey(j, "IdWater", r.idWater);
    ReadKey(j, "IsFinish", r.isFinish);
}

void to_json(base::Json& j, const StructItemUndoinArray& r) {
    j = base::Json::object();
    j["Bottle1"] = r.bottle1;
    j["Bottle2"] = r.bottle2;
}

void from_json(const base::Json& j, StructItemUndoinArray& r) {
    ReadKey(j, "Bottle1", r.bottle1);
    ReadKey(j, "Bottle2", r.bottle2);
}

void to_json(base::Json& j, const StructUndo& r) {
    j = base::Json::object();
    j["ListUndo"] = r.listUndo;
}

void from_json(const base::Json& j, StructUndo& r) {
    ReadKey(j, "ListUndo", r.listUndo);
}
