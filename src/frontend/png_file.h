#pragma once
// A PNG written as every file the game writes: to a new file of a unique
// name beside the target, synced, then renamed over it (base/atomic_file.h).
#include <filesystem>

#include "base/result.h"

struct SDL_Surface;

namespace frontend {

base::Result<void> SavePngFile(SDL_Surface* surface, const std::filesystem::path& file);

}  // namespace frontend
