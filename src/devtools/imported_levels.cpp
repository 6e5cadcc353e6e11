/*
 * Turns two foreign JSON collections into the game's level records. Parsing only maps the JSON
 * onto plain structs; the game's limits are checked afterwards by the converters, so a collection
 * that parsed may still hold levels that get refused. Both single-level converters build a new
 * record tube by tube, pad each tube to the capacity and stop at the first problem. The flask
 * collection converter calls one of them per entry, gathers the errors and carries on. Nothing is
 * kept between calls.
 */
#include "devtools/imported_levels.h"

#include <fmt/format.h>

#include <set>

namespace gameplay::devtools {

base::Result<StageRoot> ParseStageCollection(std::string_view text) {
    return base::ParseRecord<StageRoot>(text);
}

// Parsing and the conversion to structs both throw, so one handler turns either into an error
// result. The list is taken whole or not at all: one entry of the wrong shape fails the call.
base::Result<std::vector<LevelMirvale>> ParseFlaskCollection(std::string_view text) {
    try {
        base::Json j = base::Json::parse(text);
        if (!j.is_array())
            return base::MakeError("expected a JSON list of flask levels");
        return j.get<std::vector<LevelMirvale>>();
    } catch (const nlohmann::json::exception& e) {
        return base::MakeError(e.what());
    }
}

base::Result<StructLevel> ConvertFlaskLevel(const LevelMirvale& source, int capacity) {
    const std::string name = fmt::format("level {}", source.InternalId);
    StructLevel out;
    out.no = source.InternalId;
    out.typeLevel = TypeLevel::None;
    if (source.Flasks.empty())
        return base::MakeError(fmt::format("{}: it has no flasks", name));
    for (size_t f = 0; f < source.Flasks.size(); ++f) {
        Data tube;
        for (const Segment& s : source.Flasks[f].segments) {
            // Checked before the size is used: a negative one would become a huge count in the
            // size_t cast below, and the upper limit keeps the sum with the layers already held
            // small.
            if (s.size < 1 || s.size > kMaxSegmentSize)
                return base::MakeError(fmt::format("{}: flask {} has a run of size {} (1..{})",
                                                   name, f + 1, s.size, kMaxSegmentSize));
            // The source numbers colours from 0; the game from 1, with 0
            // the empty slot and 100 the hidden marker.
            const int64_t colour = int64_t{s.colorId} + 1;
            // The sum is made in 64 bits so that the largest 32-bit id cannot overflow before this
            // test. Id -1 would become 0, the empty slot, and id 99 would become 100, the hidden
            // marker.
            if (colour <= kEmptySlot || colour == kHiddenLayer || colour > INT32_MAX)
                return base::MakeError(fmt::format(
                    "{}: flask {} has colour {}, which would be {} in the game", name, f + 1,
                    s.colorId, colour == kHiddenLayer ? "the hidden marker" : "no colour"));
            // Tested before the insert, so a tube never outgrows the capacity and the resize below
            // can only add slots. With capacity 4, three layers plus a run of 2 is refused.
            if (static_cast<int>(tube.stick.size()) + s.size > capacity)
                return base::MakeError(
                    fmt::format("{}: flask {} holds more than {} layers", name, f + 1, capacity));
            tube.stick.insert(tube.stick.end(), static_cast<size_t>(s.size),
                              static_cast<int32_t>(colour));
        }
        // With capacity 4, runs of id 0 twice and id 2 once give 1, 1, 3, 0. A flask without runs
        // becomes four empty slots.
        tube.stick.resize(static_cast<size_t>(capacity), kEmptySlot);
        out.data.push_back(std::move(tube));
    }
    return out;
}

// Unlike flask colours, these ids are copied without a shift, because the entry already uses 0 for
// an empty slot.
base::Result<StructLevel> ConvertStageLevel(const LevelSpecial& entry, std::string_view name,
                                            int capacity) {
    StructLevel out;
    if (entry.tubes.empty())
        return base::MakeError(fmt::format("{}: it has no tubes", name));
    for (size_t t = 0; t < entry.tubes.size(); ++t) {
        const std::vector<int32_t>& slots = entry.tubes[t];
        if (static_cast<int>(slots.size()) > capacity)
            return base::MakeError(fmt::format("{}: tube {} has {} slots, more than {}", name,
                                               t + 1, slots.size(), capacity));
        for (int32_t id : slots) {
            if (id < 0 || id == kHiddenLayer)
                return base::MakeError(
                    fmt::format("{}: tube {} holds colour {}, not a colour", name, t + 1, id));
        }
        Data tube{slots};
        tube.stick.resize(static_cast<size_t>(capacity), kEmptySlot);
        out.data.push_back(std::move(tube));
    }
    return out;
}

FlaskImport ConvertFlaskCollection(const std::vector<LevelMirvale>& levels, int capacity) {
    FlaskImport out;
    std::set<int32_t> seen;
    for (size_t i = 0; i < levels.size(); ++i) {
        auto level = ConvertFlaskLevel(levels[i], capacity);
        if (!level) {
            out.problems.push_back(level.error());
            continue;
        }
        // The id is recorded only once its level has converted, so a refused entry does not block
        // a later good one with the same id.
        if (!seen.insert(levels[i].InternalId).second) {
            out.problems.push_back(fmt::format(
                "level {} (entry {}): the internal id was met before; this entry is left out so "
                "it does not overwrite the earlier file",
                levels[i].InternalId, i + 1));
            continue;
        }
        out.levels.push_back(
            {std::move(*level), fmt::format("InternalId {}", levels[i].InternalId)});
    }
    return out;
}

}  // namespace gameplay::devtools
