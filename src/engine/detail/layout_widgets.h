#pragma once
// The widgets a layout file puts on its nodes ("widget": {"type": ...}),
// attached once every node of the layout exists so they can name each other.
#include <string>
#include <vector>

#include "engine/layout.h"

namespace engine {
namespace detail {

struct PendingWidget {
    NodeId node;
    std::string name;
    const base::Json* json = nullptr;
};

bool ReadVec2(const base::Json& j, Vec2& out);
bool ReadColor(const base::Json& j, Color& out);

// Empty when every widget was attached; else the first error, naming file and node.
std::string AttachWidgets(Engine& e, const LayoutInstance& inst,
                          const std::vector<PendingWidget>& widgets);

}  // namespace detail
}  // namespace engine
