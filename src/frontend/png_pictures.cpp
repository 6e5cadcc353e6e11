/*
 * Bakes pictures into a folder of PNG files and serves them back as a picture source.
 * WritePngPictures draws each picture of another source, saves it and lists it in index.json; Load
 * reads that index into a map, from which Names and Find answer without touching a PNG. Rasterize
 * opens the picture's file on every call and keeps nothing. Writer and reader must agree on the
 * index keys and on FileName, which both use to place a picture.
 */
#include "frontend/png_pictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/resources.h"
#include "frontend/png_file.h"

namespace frontend {
namespace {

// Picture names may hold ':' (skins); file names keep to the safe set.
std::string FileName(std::string_view name) {
    // A '/' stays, so "tube/mask:a" becomes "tube/mask_a.png" in a subfolder.
    std::string f;
    for (char c : name)
        f += (c == ':' ? '_' : c);
    return f + ".png";
}

}  // namespace

base::Result<std::unique_ptr<PngPictures>> PngPictures::Load(const std::filesystem::path& folder) {
    auto text = base::resources::ReadFile(folder / "index.json");
    if (!text)
        return base::MakeError(text.error());
    auto out = std::unique_ptr<PngPictures>(new PngPictures());
    out->folder_ = folder;
    // A missing "pictures", "name" or "size", or a value of the wrong type, throws and fails the
    // whole load; only "slice" may be absent, and is then 0.
    try {
        const base::Json j = base::Json::parse(*text);
        for (const base::Json& p : j.at("pictures")) {
            PictureInfo info;
            info.size = {p.at("size").at(0).get<float>(), p.at("size").at(1).get<float>()};
            info.slice = p.value("slice", 0.0f);
            out->entries_[p.at("name").get<std::string>()] = info;
        }
    } catch (const nlohmann::json::exception& e) {
        return base::MakeError((folder / "index.json").string() + " does not read: " + e.what());
    }
    return out;
}

std::vector<std::string> PngPictures::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, info] : entries_)
        names.push_back(name);
    return names;
}

std::optional<PictureInfo> PngPictures::Find(std::string_view name) const {
    auto it = entries_.find(name);
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

base::Result<Bitmap> PngPictures::Rasterize(std::string_view name, float) const {
    if (!entries_.count(name))
        return base::MakeError("no PNG picture \"" + std::string(name) + "\"");
    const std::filesystem::path file = folder_ / FileName(name);
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded)
        return base::MakeError("cannot read " + file.string() + ": " + IMG_GetError());
    // RGBA32 means the bytes R, G, B, A in memory on any byte order, the layout WritePngPictures
    // also hands to the encoder.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s)
        return base::MakeError("cannot convert " + file.string() + ": " + SDL_GetError());
    Bitmap b(s->w, s->h);
    // Copied row by row because a surface may pad its rows: the source steps by pitch, in bytes,
    // the target by width, in pixels.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(b.pixels.data() + static_cast<size_t>(y) * s->w,
                    static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    static_cast<size_t>(s->w) * 4u);
    SDL_FreeSurface(s);
    return b;
}

base::Result<void> WritePngPictures(const PictureSource& source,
                                    const std::filesystem::path& folder, float pixelScale) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    base::Json index;
    index["pixelScale"] = pixelScale;
    index["pictures"] = base::Json::array();
    for (const std::string& name : source.Names()) {
        const std::optional<PictureInfo> info = source.Find(name);
        auto bitmap = source.Rasterize(name, pixelScale);
        if (!info || !bitmap)
            return base::MakeError("cannot rasterize \"" + name + "\"" +
                                   (bitmap ? "" : ": " + bitmap.error()));
        const std::filesystem::path file = folder / FileName(name);
        std::filesystem::create_directories(file.parent_path(), ec);
        // The surface borrows the bitmap's pixels, so the bitmap must outlive it; freeing the
        // surface leaves them alone.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(bitmap->pixels.data(), bitmap->width, bitmap->height,
                                               32, bitmap->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!s)
            return base::MakeError(std::string("cannot make a surface: ") + SDL_GetError());
        auto saved = SavePngFile(s, file);
        SDL_FreeSurface(s);
        if (!saved)
            return saved;
        // The size stays in canvas units: a 96 x 96 picture drawn at scale 2 has 192 pixels a side
        // but is listed as 96.
        index["pictures"].push_back(
            {{"name", name}, {"size", {info->size.x, info->size.y}}, {"slice", info->slice}});
    }
    // Written last, so a failure above leaves any earlier index as it was.
    return base::WriteFileAtomic(folder / "index.json", index.dump(1) + "\n");
}

}  // namespace frontend
