#pragma once
// The resume record kept under "currentLevel": the board as it stands, its
// undo history and the play type. Compact JSON, keys in field order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "level/struct_level.h"
#include "level/type_gameplay.h"
#include "play/model/undo_records.h"

struct StruceLevelSave {
    StructUndo structUndo;
    StructLevel structLevel;
    TypeGameplay typeGameplay = TypeGameplay::normal;
};
WATERSORT_JSON_RECORD(StruceLevelSave, structUndo, structLevel, typeGameplay)

namespace gameplay {

// The record of a board: one Data per tube view in board order (extra tube
// included, with its own slot count), each a copy of the view's idWater;
// the other level fields keep their construction values.
StruceLevelSave BuildResumeRecord(TypeLevel typeLevel, float valueMode,
                                  const std::vector<std::vector<int32_t>>& idWaters,
                                  const StructUndo& structUndo, TypeGameplay typeGameplay);

std::string WriteResumeRecord(const StruceLevelSave& record);  // compact
base::Result<StruceLevelSave> ParseResumeRecord(std::string_view text);

// Stores the record under "currentLevel"; ClearResumeRecord stores "".
void StoreResumeRecord(const StruceLevelSave& record);
void ClearResumeRecord();
// The stored record: none when "currentLevel" is empty or absent, an error
// when it does not parse or holds no tubes.
base::Result<std::optional<StruceLevelSave>> LoadResumeRecord();

// The board a rebuild shows from a resume record: the stored slot lists as
// they are. The hiding rule is not applied again, so layers revealed before
// the rebuild stay revealed and hidden ones keep their marker.
std::vector<std::vector<int32_t>> BoardFromResume(const StruceLevelSave& record);

}  // namespace gameplay
