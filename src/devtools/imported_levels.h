#pragma once
// The two foreign level collections the developer tools convert into level
// records: the stage collection (tube lists) and the flask collection (tubes
// as runs of colour). Both are read, never written. Every conversion checks
// what the game's levels need and names the level it refuses.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "level/struct_level.h"

namespace gameplay::devtools {

// The game's tube capacity: imported tubes are padded or refused against it.
inline constexpr int kImportCapacity = 4;
// A run longer than this is refused before any slot is made.
inline constexpr int kMaxSegmentSize = 64;

struct LevelSpecial {
    std::string puzzle_id;
    std::vector<std::vector<int32_t>> tubes;  // bottom slot first, 0 empty
    std::vector<std::vector<int32_t>> steps;  // not used
};
WATERSORT_JSON_RECORD(LevelSpecial, puzzle_id, tubes, steps)

struct StageRoot {
    std::string stage_id;
    std::vector<LevelSpecial> levels;
};
WATERSORT_JSON_RECORD(StageRoot, stage_id, levels)

struct Segment {
    int32_t colorId = 0;  // from 0
    int32_t size = 0;
};
WATERSORT_JSON_RECORD(Segment, colorId, size)

struct Flask {
    std::vector<Segment> segments;    // bottom run first; none: an empty tube
    int32_t maxSegmentsCount = 0;     // not used
    int32_t hiddenSegmentsCount = 0;  // not used: hidden layers are not carried over
};
WATERSORT_JSON_RECORD(Flask, segments, maxSegmentsCount, hiddenSegmentsCount)

struct FirstMovesHint {
    int32_t colorId = 0;
    int32_t size = 0;
};
WATERSORT_JSON_RECORD(FirstMovesHint, colorId, size)

struct LevelMirvale {
    std::vector<Flask> Flasks;
    std::vector<devtools::FirstMovesHint> FirstMovesHint;  // not used
    int32_t DifficultyCategory = 0;
    int32_t InternalId = 0;
    std::string AnalyticsId;
    int32_t Layout = 0;
};
WATERSORT_JSON_RECORD(LevelMirvale, Flasks, FirstMovesHint, DifficultyCategory, InternalId,
                      AnalyticsId, Layout)

base::Result<StageRoot> ParseStageCollection(std::string_view text);
base::Result<std::vector<LevelMirvale>> ParseFlaskCollection(std::string_view text);

// One flask level as a level record: `no` the internal id, kind None, each
// run's colour id + 1 "size" times from the bottom, a tube with fewer layers
// than the capacity padded with empty slots above. Refused, naming the
// level: a size below 1 or above kMaxSegmentSize, a colour that would be 0
// or the hidden marker 100, more layers than the capacity.
base::Result<StructLevel> ConvertFlaskLevel(const LevelMirvale& level,
                                            int capacity = kImportCapacity);

// One stage entry as the tubes of a level record (the caller sets `no` and
// the kind). Refused, naming the entry: a tube longer than the capacity, a
// negative colour or the hidden marker. Short tubes are padded.
base::Result<StructLevel> ConvertStageLevel(const LevelSpecial& entry, std::string_view name,
                                            int capacity = kImportCapacity);

struct ConvertedLevel {
    StructLevel level;
    std::string source;  // names the level in messages ("InternalId 57")
};

// Every flask level converted, in order. A level refused, or a second level
// with an internal id already met (it would overwrite the first's file), is
// reported in `problems` and left out.
struct FlaskImport {
    std::vector<ConvertedLevel> levels;
    std::vector<std::string> problems;
};
FlaskImport ConvertFlaskCollection(const std::vector<LevelMirvale>& levels,
                                   int capacity = kImportCapacity);

}  // namespace gameplay::devtools
