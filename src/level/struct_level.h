#pragma once
// The level record, as level files, the solver and the tools share it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

enum class TypeLevel : int32_t {
    None = 0,
    Hiden = 1,
    Gem = 2,
    CreativeLevel = 3,
    Time = 4,
    Move = 5
};

// Colour ids: 0 is an empty slot, 100 marks a hidden layer, others index the palette.
inline constexpr int32_t kEmptySlot = 0;
inline constexpr int32_t kHiddenLayer = 100;

// One tube: slot colour ids, bottom slot first.
struct Data {
    std::vector<int32_t> stick;
};
WATERSORT_JSON_RECORD(Data, stick)

struct StructLevel {
    TypeLevel typeLevel = TypeLevel::None;
    float valueMode = 0;
    int32_t no = 0;
    std::vector<int32_t> sortStick;
    std::vector<Data> data;
    int32_t nodesGenerated = 0;
    int32_t optimalMoves = 0;
    std::optional<std::string> step;
};
WATERSORT_JSON_RECORD(StructLevel, typeLevel, valueMode, no, sortStick, data, nodesGenerated,
                      optimalMoves, step)

namespace level {

// Level record text (compact or indented); fails on bad JSON or wrong types.
base::Result<StructLevel> ParseLevel(std::string_view text);

// Reads a level file from disk; the error names the file once, escaped.
base::Result<StructLevel> ReadLevelFile(const std::filesystem::path& file);

// Reads the packed level resource "level/Lv_<fileIndex>".
base::Result<StructLevel> LoadPackedLevel(int fileIndex);
std::string PackedLevelPath(int fileIndex);

// The text the level tools write: indented by 4, keys in field order.
std::string WriteLevelText(const StructLevel& level);

// Writes the level to a file atomically (temporary file, then rename).
base::Result<void> WriteLevelFile(const std::filesystem::path& file, const StructLevel& level);

}  // namespace level
