#include "gameplay/undo_records.h"

namespace {

// Same reading rules as every other record: a missing key keeps the value
// construction gave, unknown keys are ignored, a wrong type throws.
template <typename T>
void ReadKey(const nlohmann::ordered_json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end())
        out = it->template get<T>();
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const StructItemUndo& r) {
    j = nlohmann::ordered_json::object();
    j["Index"] = r.index;
    j["IdWater"] = r.idWater;
    j["IsFinish"] = r.isFinish;
}

void from_json(const nlohmann::ordered_json& j, StructItemUndo& r) {
    ReadKey(j, "Index", r.index);
    ReadKey(j, "IdWater", r.idWater);
    ReadKey(j, "IsFinish", r.isFinish);
}

void to_json(nlohmann::ordered_json& j, const StructItemUndoinArray& r) {
    j = nlohmann::ordered_json::object();
    j["Bottle1"] = r.bottle1;
    j["Bottle2"] = r.bottle2;
}

void from_json(const nlohmann::ordered_json& j, StructItemUndoinArray& r) {
    ReadKey(j, "Bottle1", r.bottle1);
    ReadKey(j, "Bottle2", r.bottle2);
}

void to_json(nlohmann::ordered_json& j, const StructUndo& r) {
    j = nlohmann::ordered_json::object();
    j["ListUndo"] = r.listUndo;
}

void from_json(const nlohmann::ordered_json& j, StructUndo& r) {
    ReadKey(j, "ListUndo", r.listUndo);
}
