#include "play/board/bg_control.h"

#include "base/log.h"
#include "engine/engine.h"

namespace gameplay {

void BgControl::ChangeBG(int index) {
    if (sprBg.empty()) {
        base::log::Warning("BgControl::ChangeBG({}): no background pictures are set", index);
        return;
    }
    if (index < 0 || index >= static_cast<int>(sprBg.size())) {
        base::log::Warning("BgControl::ChangeBG({}): no such background; showing the first", index);
        index = 0;
    }
    ChangeBG(sprBg[static_cast<size_t>(index)]);
}

void BgControl::ChangeBG(const std::string& sprite) {
    if (engine::Node* n = engine().Get(spriteRenderer); n && n->image)
        n->image->sprite = sprite;
}

std::string BgControl::current() const {
    const engine::Node* n = engine().TryGet(spriteRenderer);
    return n && n->image ? n->image->sprite : std::string{};
}

void BgControl::Update(float) {
    engine::Engine& e = engine();
    engine::Node* n = e.TryGet(spriteRenderer);
    if (!n)
        return;
    const engine::Camera& cam = e.camera();
    const float h = 2 * cam.orthographicSize;
    n->size = {h * cam.Aspect(), h};
    n->position = cam.position;
}

}  // namespace gameplay
