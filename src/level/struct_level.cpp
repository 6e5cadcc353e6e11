#include "level/struct_level.h"

#include <fstream>

#include "engine/resources.h"

namespace level {

engine::Result<StructLevel> ParseLevel(std::string_view text) {
    return engine::ParseRecord<StructLevel>(text);
}

engine::Result<StructLevel> ReadLevelFile(const std::filesystem::path& file) {
    auto text = engine::resources::ReadFile(file);
    if (!text) return engine::MakeError(text.error());
    auto parsed = ParseLevel(*text);
    if (!parsed) return engine::MakeError(file.string() + ": " + parsed.error());
    return parsed;
}

std::string PackedLevelPath(int fileIndex) { return "level/Lv_" + std::to_string(fileIndex); }

engine::Result<StructLevel> LoadPackedLevel(int fileIndex) {
    const std::string path = PackedLevelPath(fileIndex);
    auto text = engine::resources::LoadText(path);
    if (!text) return engine::MakeError(text.error());
    auto parsed = ParseLevel(*text);
    if (!parsed) return engine::MakeError(path + ": " + parsed.error());
    return parsed;
}

std::string WriteLevelText(const StructLevel& level) { return engine::WriteRecord(level, 4); }

engine::Result<void> WriteLevelFile(const std::filesystem::path& file, const StructLevel& level) {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return engine::MakeError("cannot write " + tmp.string());
        out << WriteLevelText(level);
        out.flush();
        if (!out) return engine::MakeError("cannot write " + tmp.string());
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) return engine::MakeError("cannot replace " + file.string() + ": " + ec.message());
    return {};
}

}  // namespace level
