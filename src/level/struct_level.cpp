#include "level/struct_level.h"

#include <fstream>

#include "base/atomic_file.h"
#include "base/escape.h"
#include "base/resources.h"

namespace level {

base::Result<StructLevel> ParseLevel(std::string_view text) {
    return base::ParseRecord<StructLevel>(text);
}

base::Result<StructLevel> ReadLevelFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        return base::MakeError(base::EscapePath(file) + " is a folder, not a level file");
    auto text = base::resources::ReadFile(file);
    if (!text)
        return base::MakeError(text.error());
    auto parsed = ParseLevel(*text);
    if (!parsed)
        return base::MakeError(base::EscapePath(file) + ": " + parsed.error());
    return parsed;
}

std::string PackedLevelPath(int fileIndex) {
    return "level/Lv_" + std::to_string(fileIndex);
}

base::Result<StructLevel> LoadPackedLevel(int fileIndex) {
    const std::string path = PackedLevelPath(fileIndex);
    auto text = base::resources::LoadText(path);
    if (!text)
        return base::MakeError(text.error());
    auto parsed = ParseLevel(*text);
    if (!parsed)
        return base::MakeError(path + ": " + parsed.error());
    return parsed;
}

std::string WriteLevelText(const StructLevel& level) {
    return base::WriteRecord(level, 4);
}

base::Result<void> WriteLevelFile(const std::filesystem::path& file, const StructLevel& level) {
    return base::WriteFileAtomic(file, WriteLevelText(level));
}

}  // namespace level
