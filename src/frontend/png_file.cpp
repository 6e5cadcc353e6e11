#include "frontend/png_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdio>

#include "base/atomic_file.h"
#include "base/escape.h"

namespace frontend {

base::Result<void> SavePngFile(SDL_Surface* surface, const std::filesystem::path& file) {
    auto out = base::AtomicFile::Create(file);
    if (!out)
        return base::MakeError(out.error());
    // The encoder writes through its own stream on a copy of the descriptor;
    // the file's own descriptor syncs it afterwards.
    const int copy = ::dup(out->fd());
    FILE* stream = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
    if (!stream) {
        if (copy >= 0)
            ::close(copy);
        return base::MakeError("cannot write " + base::EscapePath(file));
    }
    SDL_RWops* rw = SDL_RWFromFP(stream, SDL_TRUE);
    if (!rw) {
        std::fclose(stream);
        return base::MakeError("cannot write " + base::EscapePath(file) + ": " + SDL_GetError());
    }
    // Closes the stream (and the copy) whatever the outcome.
    if (IMG_SavePNG_RW(surface, rw, 1) != 0)
        return base::MakeError("cannot write " + base::EscapePath(file) + ": " + IMG_GetError());
    return out->Commit();
}

}  // namespace frontend
