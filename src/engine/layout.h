#pragma once
// Screens as authored data: node trees described in assets/layouts/<name>.json
// and copied into the engine by name. Code then binds its behaviours to the
// nodes by name (LayoutBinder); every name the code expects that the file
// lacks, like every picture or clip the file names that does not exist, is
// one error naming the file and the node, reported at load.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/node.h"

namespace engine {

class Engine;

// The nodes one instantiation made, by name (the first of a name wins).
class LayoutInstance {
  public:
    std::string file;  // "layouts/splash.json", for messages
    std::vector<NodeId> roots;

    NodeId root() const { return roots.empty() ? NodeId{} : roots.front(); }
    NodeId Find(std::string_view name) const;
    // The node's own entry in the file (for extra keys a screen reads), or null.
    const base::Json* Json(std::string_view name) const;

    // Filled by the library as it builds.
    std::vector<std::pair<std::string, NodeId>> nodes;
    std::vector<std::pair<std::string, const base::Json*>> entries;
    std::vector<std::shared_ptr<const base::Json>> docs;  // keep the entries alive
};

class LayoutLibrary {
  public:
    // Builds layout `name` (assets/layouts/<name>.json) under `parent` (none:
    // its nodes are roots). Errors name the file and the node.
    [[nodiscard]] base::Result<LayoutInstance> Instantiate(Engine& e, std::string_view name,
                                                           NodeId parent = {});
    // Uses `text` as layout `name` from now on (tests, tools).
    [[nodiscard]] base::Result<void> Add(std::string_view name, std::string_view text);
    void Clear() { docs_.clear(); }
    // A screen that could not be built: logged at error level and kept, so
    // the app can stop with it (the first one is kept).
    void ReportError(std::string_view message);
    const std::string& firstError() const { return firstError_; }

  private:
    base::Result<std::shared_ptr<const base::Json>> Doc(std::string_view name);
    std::vector<std::pair<std::string, std::shared_ptr<const base::Json>>> docs_;
    int includeDepth_ = 0;
    std::string firstError_;
};

// Binds code to a layout's nodes by name and reports every missing one at once:
//   LayoutBinder b(instance, "the splash");
//   b.Node("textVersion", splash->textVersion);
//   if (!b.FinishOrReport(e.layouts())) return ...;
class LayoutBinder {
  public:
    LayoutBinder(const LayoutInstance& instance, std::string_view user);
    LayoutBinder& Node(std::string_view name, NodeId& out);
    NodeId Node(std::string_view name);
    // The first missing node, as "layouts/x.json: no node \"n\" (user needs it)".
    [[nodiscard]] base::Result<void> Finish() const;
    // Finish, with a missing node reported to `layouts` as a screen that could
    // not be built; false then.
    [[nodiscard]] bool FinishOrReport(LayoutLibrary& layouts) const;

  private:
    const LayoutInstance& instance_;
    std::string user_;
    std::vector<std::string> missing_;
};

}  // namespace engine
