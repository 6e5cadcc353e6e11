#include "engine/layout_plan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "engine/detail/layout_widgets.h"

namespace engine {

namespace {

using base::Json;

Vec2 Mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

struct Preset {
    const char* name;
    Vec2 min, max;
};
constexpr std::array<Preset, 16> kPresets{{
    {"full", {0, 0}, {1, 1}},
    {"top", {0, 1}, {1, 1}},
    {"bottom", {0, 0}, {1, 0}},
    {"left", {0, 0}, {0, 1}},
    {"right", {1, 0}, {1, 1}},
    {"centerWide", {0, 0.5f}, {1, 0.5f}},
    {"centerTall", {0.5f, 0}, {0.5f, 1}},
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}},
    {"topLeft", {0, 1}, {0, 1}},
    {"topCenter", {0.5f, 1}, {0.5f, 1}},
    {"topRight", {1, 1}, {1, 1}},
    {"centerLeft", {0, 0.5f}, {0, 0.5f}},
    {"centerRight", {1, 0.5f}, {1, 0.5f}},
    {"bottomLeft", {0, 0}, {0, 0}},
    {"bottomCenter", {0.5f, 0}, {0.5f, 0}},
    {"bottomRight", {1, 0}, {1, 0}},
}};

using Keys = std::vector<std::string_view>;

const Keys kNodeKeys{"name",     "include",  "active",    "interactable", "alpha",
                     "rotation", "space",    "anchor",    "anchorMin",    "anchorMax",
                     "size",     "position", "offsetMin", "offsetMax",    "scale",
                     "image",    "text",     "clips",     "widget",       "children"};
const Keys kImageKeys{"picture", "color", "fill", "raycast", "mask"};
const Keys kFillKeys{"method", "origin", "amount"};
const Keys kTextKeys{"text", "size", "color", "align", "raycast"};

struct WidgetKeys {
    const char* type;
    Keys keys;
};
const std::vector<WidgetKeys> kWidgetKeys{
    {"button", {"type", "pressed", "disabled", "sound", "interactable"}},
    {"toggle", {"type", "graphic", "isOn", "sound"}},
    {"dropdown", {"type", "caption", "list", "item", "options", "value", "rowHeight"}},
    {"textInput", {"type", "textNode", "placeholder", "caret", "selection", "text", "limit"}},
    {"grid", {"type", "cell", "spacing", "columns", "paddingTop"}},
    {"scroll", {"type", "content", "paging", "pageWidth", "pages"}},
    {"list", {"type", "row", "rowHeight", "spacing"}},
    {"popup", {"type", "anim", "blocker", "sound"}},
};

// Edits between two short words, for "did you mean".
size_t Distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

std::string OneOf(const Keys& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return out;
}

struct Parser {
    const std::string& file;
    const std::vector<std::string>& extraKeys;
    std::string error;

    bool Fail(std::string_view node, const std::string& what) {
        if (error.empty())
            error = file + ": node \"" + std::string(node) + "\": " + what;
        return false;
    }

    // Every key of `j` must be in `known` (or, for a node, registered by code).
    bool CheckKeys(const Json& j, const Keys& known, std::string_view node, std::string_view in,
                   bool allowExtra) {
        for (const auto& [key, value] : j.items()) {
            if (std::find(known.begin(), known.end(), key) != known.end())
                continue;
            if (allowExtra && std::find(extraKeys.begin(), extraKeys.end(), key) != extraKeys.end())
                continue;
            std::string msg = in.empty() ? "unknown key " + Quoted(key)
                                         : Quoted(in) + " has no key " + Quoted(key);
            std::string_view best;
            size_t bestD = 3;
            for (std::string_view k : known) {
                const size_t d = Distance(key, k);
                if (d < bestD) {
                    bestD = d;
                    best = k;
                }
            }
            if (!best.empty())
                msg += " (did you mean " + Quoted(best) + "?)";
            else
                msg += " (known: " + OneOf(known) + ")";
            return Fail(node, msg);
        }
        return true;
    }

    bool Bool(const Json& j, const char* key, bool& out, std::string_view node) {
        if (!j.contains(key))
            return true;
        if (!j[key].is_boolean())
            return Fail(node, Quoted(key) + " must be true or false");
        out = j[key].get<bool>();
        return true;
    }

    bool Number(const Json& j, const char* key, float& out, std::string_view node) {
        if (!j.contains(key))
            return true;
        if (!j[key].is_number())
            return Fail(node, Quoted(key) + " must be a number");
        out = j[key].get<float>();
        return true;
    }

    bool Pair(const Json& j, const char* key, Vec2& out, std::string_view node) {
        if (!j.contains(key))
            return true;
        const Json& v = j[key];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return Fail(node, Quoted(key) + " must be [x, y]");
        out = {v[0].get<float>(), v[1].get<float>()};
        return true;
    }

    bool Image(const Json& j, const std::string& name, engine::Image& img) {
        if (!j.is_object())
            return Fail(name, "\"image\" must be an object");
        if (!CheckKeys(j, kImageKeys, name, "image", false))
            return false;
        if (j.contains("picture")) {
            if (!j["picture"].is_string())
                return Fail(name, "\"picture\" must be a string");
            img.sprite = j["picture"].get<std::string>();
        }
        if (j.contains("color") && !detail::ReadColor(j["color"], img.color))
            return Fail(name, "\"color\" must be \"#RRGGBB[AA]\" or [r, g, b(, a)]");
        if (!Bool(j, "raycast", img.raycastTarget, name) || !Bool(j, "mask", img.mask, name))
            return false;
        if (j.contains("fill")) {
            const Json& f = j["fill"];
            if (!f.is_object())
                return Fail(name, "\"fill\" must be an object");
            if (!CheckKeys(f, kFillKeys, name, "fill", false))
                return false;
            std::string m = "horizontal";
            if (f.contains("method")) {
                if (!f["method"].is_string())
                    return Fail(name, "fill \"method\" must be horizontal, vertical or radial");
                m = f["method"].get<std::string>();
            }
            img.fillMethod = m == "horizontal" ? FillMethod::Horizontal
                             : m == "vertical" ? FillMethod::Vertical
                             : m == "radial"   ? FillMethod::Radial360
                                               : FillMethod::None;
            if (img.fillMethod == FillMethod::None)
                return Fail(name, "fill \"method\" must be horizontal, vertical or radial, not " +
                                      Quoted(m));
            float origin = 0;
            if (!Number(f, "origin", origin, name) || !Number(f, "amount", img.fillAmount, name))
                return false;
            img.fillOrigin = static_cast<int>(origin);
        }
        return true;
    }

    bool Text(const Json& j, const std::string& name, engine::Text& t) {
        if (!j.is_object())
            return Fail(name, "\"text\" must be an object");
        if (!CheckKeys(j, kTextKeys, name, "text", false))
            return false;
        if (j.contains("text")) {
            if (!j["text"].is_string())
                return Fail(name, "\"text\" must be a string");
            t.text = j["text"].get<std::string>();
        }
        if (!Number(j, "size", t.fontSize, name))
            return false;
        if (j.contains("color") && !detail::ReadColor(j["color"], t.color))
            return Fail(name, "\"color\" must be \"#RRGGBB[AA]\" or [r, g, b(, a)]");
        if (j.contains("align")) {
            const std::string a = j["align"].is_string() ? j["align"].get<std::string>() : "?";
            if (a == "left")
                t.align = TextAlign::Left;
            else if (a == "center")
                t.align = TextAlign::Center;
            else if (a == "right")
                t.align = TextAlign::Right;
            else
                return Fail(name, "\"align\" must be left, center or right, not " + Quoted(a));
        }
        return Bool(j, "raycast", t.raycastTarget, name);
    }

    bool Widget(const Json& j, const std::string& name) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            return Fail(name, "\"widget\" needs a \"type\"");
        const std::string type = j["type"].get<std::string>();
        for (const WidgetKeys& w : kWidgetKeys) {
            if (type == w.type)
                return CheckKeys(j, w.keys, name, std::string(w.type) + " widget", false);
        }
        return Fail(name, "unknown widget type \"" + type +
                              "\" (button, toggle, dropdown, textInput, grid, scroll, list, "
                              "popup)");
    }

    bool Anchors(const Json& j, const std::string& name, NodePlan& s) {
        const bool point = j.contains("anchor");
        const bool pair = j.contains("anchorMin") || j.contains("anchorMax");
        if (point && pair)
            return Fail(name, "give \"anchor\" or \"anchorMin\"/\"anchorMax\", not both");
        if (point) {
            const Json& a = j["anchor"];
            if (a.is_string()) {
                const std::string preset = a.get<std::string>();
                if (!AnchorPreset(preset, s.anchorMin, s.anchorMax)) {
                    Keys names;
                    for (const Preset& p : kPresets)
                        names.push_back(p.name);
                    return Fail(name, "unknown anchor preset " + Quoted(preset) + " (" +
                                          OneOf(names) + ")");
                }
            } else if (!detail::ReadVec2(a, s.anchorMin) || a.is_number()) {
                return Fail(name,
                            "\"anchor\" must be [x, y] (0..1 of the parent) or a preset name");
            } else {
                s.anchorMax = s.anchorMin;
            }
        }
        if (!Pair(j, "anchorMin", s.anchorMin, name) || !Pair(j, "anchorMax", s.anchorMax, name))
            return false;
        if (j.contains("anchorMin") != j.contains("anchorMax"))
            return Fail(name, "\"anchorMin\" and \"anchorMax\" come together");
        for (Vec2 v : {s.anchorMin, s.anchorMax}) {
            if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1)
                return Fail(name, "anchors are fractions of the parent, 0..1 each");
        }
        if (s.anchorMin.x > s.anchorMax.x || s.anchorMin.y > s.anchorMax.y)
            return Fail(name, "\"anchorMin\" must not be beyond \"anchorMax\"");
        return true;
    }

    // Position and size, or the offsets of the corners; "fill" stretches.
    bool Rect(const Json& j, const std::string& name, NodePlan& s) {
        const bool fill = j.contains("size") && j["size"] == "fill";
        if (fill && (j.contains("anchor") || j.contains("anchorMin")))
            return Fail(name,
                        "\"size\": \"fill\" stretches over the whole parent; leave out the "
                        "anchors (or write \"anchor\": \"full\")");
        if (fill) {
            s.anchorMin = {0, 0};
            s.anchorMax = {1, 1};
        }
        // An axis stretched between two anchors adds nothing to their span by default.
        s.sizeDelta = {s.anchorMin.x == s.anchorMax.x ? 100.0f : 0.0f,
                       s.anchorMin.y == s.anchorMax.y ? 100.0f : 0.0f};
        const bool offsets = j.contains("offsetMin") || j.contains("offsetMax");
        if (offsets) {
            if (j.contains("position") || j.contains("size"))
                return Fail(name,
                            "give \"position\"/\"size\" or \"offsetMin\"/\"offsetMax\", not both");
            Vec2 lo, hi;
            if (!Pair(j, "offsetMin", lo, name) || !Pair(j, "offsetMax", hi, name))
                return false;
            s.position = (lo + hi) * 0.5f;
            s.sizeDelta = hi - lo;
            return true;
        }
        if (j.contains("size") && !fill) {
            if (!detail::ReadVec2(j["size"], s.sizeDelta))
                return Fail(name, "\"size\" must be [w, h] or \"fill\"");
        } else if (fill) {
            s.sizeDelta = {0, 0};
        }
        return Pair(j, "position", s.position, name);
    }

    bool Node(const Json& j, NodePlan& s, bool root) {
        if (!j.is_object())
            return Fail("?", "every node must be an object");
        if (j.contains("include")) {
            if (!j["include"].is_string())
                return Fail("?", "\"include\" must name a layout");
            s.include = j["include"].get<std::string>();
            if (j.size() != 1)
                return Fail("include " + s.include, "an include takes no other key");
            return true;
        }
        if (!j.contains("name") || !j["name"].is_string())
            return Fail("?", "every node needs a \"name\"");
        s.name = j["name"].get<std::string>();
        s.json = &j;
        const std::string& name = s.name;
        if (!CheckKeys(j, kNodeKeys, name, "", true))
            return false;
        if (!Bool(j, "active", s.active, name) || !Bool(j, "interactable", s.interactable, name) ||
            !Number(j, "alpha", s.alpha, name) || !Number(j, "rotation", s.rotation, name))
            return false;
        if (j.contains("space")) {
            if (!root)
                return Fail(name, "\"space\" is for roots only (a child is drawn in its root's)");
            const std::string sp = j["space"].is_string() ? j["space"].get<std::string>() : "?";
            if (sp == "canvas")
                s.space = Space::Canvas;
            else if (sp == "heightCanvas")
                s.space = Space::HeightCanvas;
            else if (sp == "world")
                s.space = Space::World;
            else
                return Fail(name,
                            "\"space\" must be canvas, heightCanvas or world, not " + Quoted(sp));
        }
        if (!Anchors(j, name, s) || !Rect(j, name, s))
            return false;
        if (j.contains("scale") && !detail::ReadVec2(j["scale"], s.scale))
            return Fail(name, "\"scale\" must be a number or [x, y]");
        if (j.contains("image")) {
            s.image = engine::Image{};
            if (!Image(j["image"], name, *s.image))
                return false;
        }
        if (j.contains("text")) {
            s.text = engine::Text{};
            if (!Text(j["text"], name, *s.text))
                return false;
        }
        if (j.contains("clips")) {
            const Json& c = j["clips"];
            if (!c.is_object())
                return Fail(name, "\"clips\" must map uses to clip names");
            for (const auto& [use, clip] : c.items()) {
                if (!clip.is_string())
                    return Fail(name, "clip for " + Quoted(use) + " must be a clip name");
                s.clips.emplace_back(use, clip.get<std::string>());
            }
        }
        if (j.contains("widget")) {
            s.widget = &j["widget"];
            if (!Widget(*s.widget, name))
                return false;
        }
        if (j.contains("children")) {
            if (!j["children"].is_array())
                return Fail(name, "\"children\" must be a list");
            for (const Json& c : j["children"]) {
                NodePlan child;
                if (!Node(c, child, false))
                    return false;
                s.children.push_back(std::move(child));
            }
        }
        return true;
    }
};

}  // namespace

bool AnchorPreset(std::string_view name, Vec2& anchorMin, Vec2& anchorMax) {
    for (const Preset& p : kPresets) {
        if (name == p.name) {
            anchorMin = p.min;
            anchorMax = p.max;
            return true;
        }
    }
    return false;
}

Vec2 NodePlan::SizeIn(Vec2 parentSize) const {
    return Mul(anchorMax - anchorMin, parentSize) + sizeDelta;
}

Vec2 NodePlan::PositionIn(Vec2 parentSize) const {
    return Mul((anchorMin + anchorMax) * 0.5f - Vec2{0.5f, 0.5f}, parentSize) + position;
}

base::Result<LayoutPlan> ParseLayoutPlan(std::string file, std::shared_ptr<const base::Json> doc,
                                         const std::vector<std::string>& extraKeys) {
    LayoutPlan plan;
    plan.file = std::move(file);
    plan.doc = std::move(doc);
    const Json& d = *plan.doc;
    if (!d.is_object() || !d.contains("nodes") || !d["nodes"].is_array())
        return base::MakeError(plan.file + ": expected {\"nodes\": [...]}");
    for (const auto& [key, value] : d.items()) {
        if (key != "nodes")
            return base::MakeError(plan.file + ": unknown key \"" + key +
                                   "\" at the top (a layout file is {\"nodes\": [...]})");
    }
    Parser p{plan.file, extraKeys, {}};
    for (const Json& j : d["nodes"]) {
        NodePlan s;
        if (!p.Node(j, s, true))
            return base::MakeError(p.error);
        plan.roots.push_back(std::move(s));
    }
    return plan;
}

}  // namespace engine
