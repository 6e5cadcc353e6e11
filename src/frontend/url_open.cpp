#include "frontend/url_open.h"

#include <SDL.h>

#include <string>

namespace frontend {

base::Result<void> OpenUrl(std::string_view url) {
    const std::string address(url);
    if (SDL_OpenURL(address.c_str()) != 0)
        return base::MakeError(std::string("the desktop could not open it: ") + SDL_GetError());
    return {};
}

}  // namespace frontend
