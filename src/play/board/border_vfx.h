#pragma once
// The game scene's screen-border effect object: a world-space root with the
// bottom emitter and the two side emitters, each pinned to its screen edge.
namespace engine {
class Engine;
}
namespace meta {
class VfxBgBorder;
}

namespace gameplay {

meta::VfxBgBorder* BuildVfxBgBorder(engine::Engine& e);

}  // namespace gameplay
