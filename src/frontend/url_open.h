#pragma once
// Opening an address with the desktop's handler (SDL_OpenURL: xdg-open on
// Linux). An error when no handler took it.
#include <string_view>

#include "base/result.h"

namespace frontend {

[[nodiscard]] base::Result<void> OpenUrl(std::string_view url);

}  // namespace frontend
