// The level reader: any text either reads or is refused; what reads writes
// back to the same record; a level that passes validation plays by the pour
// rule without losing or making liquid.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "level/pour_rule.h"
#include "level/struct_level.h"

namespace {

std::map<int32_t, int> Layers(const std::vector<level::Tube>& tubes) {
    std::map<int32_t, int> n;
    for (const level::Tube& t : tubes) {
        for (int32_t id : t) {
            if (id != kEmptySlot)
                ++n[id];
        }
    }
    return n;
}

bool Packed(const level::Tube& t) {
    bool sawEmpty = false;
    for (int32_t id : t) {
        if (id == kEmptySlot)
            sawEmpty = true;
        else if (sawEmpty)
            return false;
    }
    return true;
}

void PlayValidLevel(const StructLevel& level, fuzz::Draw& draw) {
    std::vector<level::Tube> tubes = level::TubesOf(level);
    const int capacity = level::CapacityOf(level);
    const auto before = Layers(tubes);
    const uint32_t n = static_cast<uint32_t>(tubes.size());
    for (int i = 0; i < 64; ++i) {
        const level::Move m{static_cast<int>(draw.Next(n)) + 1, static_cast<int>(draw.Next(n)) + 1};
        const std::vector<level::Tube> was = tubes;
        if (!level::ApplyMove(tubes, capacity, m)) {
            fuzz::Require(tubes == was, "a refused move changed the board");
            continue;
        }
        for (const level::Tube& t : tubes) {
            fuzz::Require(static_cast<int>(t.size()) == capacity, "a pour changed a tube's slots");
            fuzz::Require(Packed(t), "a pour left an empty slot below a layer");
        }
        fuzz::Require(Layers(tubes) == before, "a pour lost or made liquid");
    }
    if (level::IsWonBoard(tubes, capacity)) {
        for (const level::Tube& t : tubes)
            fuzz::Require(level::IsEmptyTube(t) || level::TopRunLength(t) == capacity,
                          "a won board has a tube of mixed colours");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = level::ParseLevel(text);
    if (!parsed)
        return 0;
    const std::string written = level::WriteLevelText(*parsed);
    auto again = level::ParseLevel(written);
    fuzz::Require(again.ok(), "the writer's text does not read back");
    fuzz::Require(level::WriteLevelText(*again) == written, "a write and read changed the record");
    if (!fuzz::ValidateLevel(*parsed))
        return 0;
    fuzz::Draw draw(data, size);
    PlayValidLevel(*parsed, draw);
    return 0;
}
