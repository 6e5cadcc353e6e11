#include "engine/bind.h"

#include "base/log.h"
#include "engine/engine.h"

namespace engine {

bool Owner::Alive() const {
    return engine_ != nullptr && *engine_ != nullptr && (*engine_)->IsAlive(node_);
}

Owner Engine::OwnerOf(NodeId node) const {
    if (!IsAlive(node))
        base::log::Warning(
            "a callback was bound to a {} owner node: it will never run; bind it to the node of "
            "the object it serves while that node lives",
            node.IsNull() ? "null" : "destroyed");
    return Owner(life_, node);
}

}  // namespace engine
