#pragma once
// Screens as authored data: node trees described in assets/layouts/<name>.json
// and built into the engine by name, in three stages: the file is parsed into
// node plans and checked against the schema (layout_plan.h), the plans are
// instantiated under a parent, and the engine's layout pass keeps every node
// anchored in its parent's live rectangle from then on. Code binds its
// behaviours to the nodes by name (LayoutBinder); every name the code expects
// that the file lacks, like every picture or clip the file names that does
// not exist, is one error naming the file and the node, reported at load.
// The keys: docs/layouts.md.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/layout_plan.h"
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
    std::vector<std::shared_ptr<const LayoutPlan>> plans;  // keep the entries alive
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
    // The layout's plans, parsed and checked on first use and kept.
    [[nodiscard]] base::Result<std::shared_ptr<const LayoutPlan>> Plan(std::string_view name);
    // A node key kept for the screen's code (read with LayoutInstance::Json),
    // which the schema then accepts. Register before the first build.
    void AllowKey(std::string_view key);
    // A screen that could not be built: logged at error level and kept, so
    // the app can stop with it (the first one is kept).
    void ReportError(std::string_view message);
    const std::string& firstError() const { return firstError_; }

  private:
    struct Doc {
        std::string name;
        std::shared_ptr<const base::Json> json;
        std::shared_ptr<const LayoutPlan> plan;  // null until parsed
    };
    base::Result<Doc*> Load(std::string_view name);
    std::vector<Doc> docs_;
    std::vector<std::string> extraKeys_;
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
