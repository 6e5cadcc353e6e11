#pragma once
// The first stage of building a layout file: the file's text parsed into a
// tree of node plans and checked against the schema. Every key must be one
// the engine knows (or one code registered with LayoutLibrary::AllowKey),
// every enum value one of its names, every anchor a fraction of the parent:
// anything else is one error naming the file, the node and the key
// ("layouts/hud.json: node \"btnShop\": unknown key \"anchr\""). The plans
// are then instantiated (LayoutLibrary) and laid out by the engine's layout
// pass. The keys are in docs/layouts.md.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/node.h"

namespace engine {

struct NodePlan {
    std::string name;
    std::string include;  // non-empty: the roots of this layout, built here (nothing else is set)
    bool active = true;
    bool interactable = true;
    float alpha = 1.0f;
    float rotation = 0.0f;
    std::optional<Space> space;  // roots only
    // Anchors in the parent's rectangle; the rectangle's centre is `position`
    // from the anchors' middle, its size `sizeDelta` beyond the anchors' span
    // (on an axis where the anchors are one point: the size itself).
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 position;
    Vec2 sizeDelta{100.0f, 100.0f};
    Vec2 scale{1.0f, 1.0f};
    std::optional<Image> image;
    std::optional<Text> text;
    std::vector<std::pair<std::string, std::string>> clips;  // use -> clip name
    const base::Json* widget = nullptr;  // {"type": ...}, its keys checked for the type
    const base::Json* json = nullptr;    // the node's own entry (extra keys for code)
    std::vector<NodePlan> children;

    // The rectangle in a parent of `parentSize`: its size and its centre from the parent's centre.
    Vec2 SizeIn(Vec2 parentSize) const;
    Vec2 PositionIn(Vec2 parentSize) const;
};

struct LayoutPlan {
    std::string file;                       // "layouts/hud.json", for messages
    std::shared_ptr<const base::Json> doc;  // owns what the plans point into
    std::vector<NodePlan> roots;
};

// Parses `doc` (already valid JSON) of layout file `file`. `extraKeys` are
// node keys kept for code (LayoutInstance::Json).
[[nodiscard]] base::Result<LayoutPlan> ParseLayoutPlan(std::string file,
                                                       std::shared_ptr<const base::Json> doc,
                                                       const std::vector<std::string>& extraKeys);

// The named anchor presets ("full", "top", "bottomLeft" ...): false for an unknown name.
bool AnchorPreset(std::string_view name, Vec2& anchorMin, Vec2& anchorMax);

}  // namespace engine
