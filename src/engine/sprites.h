#pragma once
// Picture names and their own sizes (in canvas units), so that "resize an
// image to its picture" works headless. The SDL front end registers the real
// sizes of the pictures it loads; assets/config/sprites.json may list them.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"
#include "engine/math.h"

namespace engine {

class Sprites {
  public:
    void Set(std::string_view name, Vec2 size) { sizes_[std::string(name)] = size; }
    std::optional<Vec2> Size(std::string_view name) const {
        auto it = sizes_.find(std::string(name));
        if (it == sizes_.end())
            return std::nullopt;
        return it->second;
    }
    // {"sprites": {"lid_0": [120, 40], ...}}
    base::Result<void> LoadJson(std::string_view text);
    size_t size() const { return sizes_.size(); }

  private:
    std::unordered_map<std::string, Vec2> sizes_;
};

}  // namespace engine
