#include "engine/layout.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "base/log.h"
#include "base/resources.h"
#include "engine/detail/layout_widgets.h"
#include "engine/engine.h"

namespace engine {

NodeId LayoutInstance::Find(std::string_view name) const {
    for (const auto& [n, id] : nodes) {
        if (n == name)
            return id;
    }
    return {};
}

const base::Json* LayoutInstance::Json(std::string_view name) const {
    for (const auto& [n, j] : entries) {
        if (n == name)
            return j;
    }
    return nullptr;
}

namespace detail {

bool ReadVec2(const base::Json& j, Vec2& out) {
    if (j.is_number()) {
        out = {j.get<float>(), j.get<float>()};
        return true;
    }
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

bool ReadColor(const base::Json& j, Color& out) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return false;
        unsigned v[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            if (std::sscanf(s.c_str() + 1 + 2 * i, "%2x", &v[i]) != 1)
                return false;
        }
        out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return false;
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            return false;
        c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

}  // namespace detail

namespace {

using LibraryFn = std::function<base::Result<LayoutInstance>(const std::string&, NodeId)>;

// The second stage: plans made into nodes under a parent, each rectangle
// resolved in its parent's rectangle as it is now.
struct Build {
    Engine& e;
    LibraryFn include;
    const std::string& file;
    LayoutInstance& out;
    std::vector<detail::PendingWidget>& widgets;
    std::string error;

    bool Fail(std::string_view node, std::string_view what) {
        if (error.empty())
            error = file + ": node \"" + std::string(node) + "\": " + std::string(what);
        return false;
    }

    bool PictureKnown(const std::string& name) const {
        // With no picture list (no catalogue loaded) nothing can be checked.
        return name.empty() || e.sprites().size() == 0 || e.sprites().Size(name).has_value();
    }

    // The size of the rectangle a node under `parent` (none: a root of `space`) is laid out in.
    Vec2 ParentSize(NodeId parent, Space space) const {
        if (parent)
            return e.Size(parent);
        switch (space) {
            case Space::Canvas:
                return e.camera().CanvasSize();
            case Space::HeightCanvas:
                return e.camera().HeightCanvasSize();
            case Space::World:
                break;
        }
        return {};
    }

    bool Node(const NodePlan& s, NodeId parent, bool root) {
        if (!s.include.empty()) {
            auto inst = include(s.include, parent);
            if (!inst.ok()) {
                error = inst.error();
                return false;
            }
            out.nodes.insert(out.nodes.end(), inst->nodes.begin(), inst->nodes.end());
            out.plans.insert(out.plans.end(), inst->plans.begin(), inst->plans.end());
            out.entries.insert(out.entries.end(), inst->entries.begin(), inst->entries.end());
            if (root)
                out.roots.insert(out.roots.end(), inst->roots.begin(), inst->roots.end());
            return true;
        }
        if (s.image && !PictureKnown(s.image->sprite))
            return Fail(s.name, "names picture \"" + s.image->sprite + "\", which does not exist");
        for (const auto& [use, clip] : s.clips) {
            if (!e.clips().Find(clip))
                return Fail(s.name, "names clip \"" + clip + "\" for \"" + use +
                                        "\", which does not exist");
        }
        NodeDef d;
        d.name = s.name;
        d.parent = parent;
        d.active = s.active;
        d.space = s.space.value_or(Space::Canvas);
        const Vec2 in = ParentSize(parent, d.space);
        d.size = s.SizeIn(in);
        d.position = s.PositionIn(in);
        d.anchor = s.anchorMin;
        d.anchorMax = s.anchorMax;
        d.scale = s.scale;
        d.rotation = s.rotation;
        d.image = s.image;
        d.text = s.text;
        const NodeId id = e.CreateNode(d);
        if (root)
            out.roots.push_back(id);
        engine::Node* n = e.Get(id);
        n->alpha = s.alpha;
        n->interactable = s.interactable;
        out.nodes.emplace_back(s.name, id);
        out.entries.emplace_back(s.name, s.json);
        if (s.widget)
            widgets.push_back({id, s.name, s.widget});
        for (const NodePlan& c : s.children) {
            if (!Node(c, id, false))
                return false;
        }
        return true;
    }
};

}  // namespace

base::Result<LayoutLibrary::Doc*> LayoutLibrary::Load(std::string_view name) {
    for (Doc& d : docs_) {
        if (d.name == name)
            return &d;
    }
    const std::string path = "layouts/" + std::string(name);
    auto text = base::resources::LoadText(path);
    if (!text.ok())
        return base::MakeError(path + ".json: " + text.error());
    if (auto ok = Add(name, *text); !ok.ok())
        return base::MakeError(ok.error());
    return &docs_.back();
}

base::Result<void> LayoutLibrary::Add(std::string_view name, std::string_view text) {
    const std::string file = "layouts/" + std::string(name) + ".json";
    auto doc = std::make_shared<base::Json>();
    try {
        *doc = base::Json::parse(text);
    } catch (const std::exception& ex) {
        return base::MakeError(file + ": not valid JSON: " + ex.what());
    }
    if (!doc->is_object() || !doc->contains("nodes") || !(*doc)["nodes"].is_array())
        return base::MakeError(file + ": expected {\"nodes\": [...]}");
    for (Doc& d : docs_) {
        if (d.name == name) {
            d.json = std::move(doc);
            d.plan.reset();
            return {};
        }
    }
    docs_.push_back({std::string(name), std::move(doc), nullptr});
    return {};
}

void LayoutLibrary::AllowKey(std::string_view key) {
    if (std::find(extraKeys_.begin(), extraKeys_.end(), key) == extraKeys_.end())
        extraKeys_.emplace_back(key);
}

base::Result<std::shared_ptr<const LayoutPlan>> LayoutLibrary::Plan(std::string_view name) {
    auto doc = Load(name);
    if (!doc.ok())
        return base::MakeError(doc.error());
    Doc& d = **doc;
    if (!d.plan) {
        auto plan = ParseLayoutPlan("layouts/" + std::string(name) + ".json", d.json, extraKeys_);
        if (!plan.ok())
            return base::MakeError(plan.error());
        d.plan = std::make_shared<const LayoutPlan>(std::move(*plan));
    }
    return d.plan;
}

base::Result<LayoutInstance> LayoutLibrary::Instantiate(Engine& e, std::string_view name,
                                                        NodeId parent) {
    constexpr int kMaxIncludeDepth = 16;
    if (includeDepth_ >= kMaxIncludeDepth)
        return base::MakeError("layouts/" + std::string(name) +
                               ".json: layouts include each other in a circle");
    auto plan = Plan(name);
    if (!plan.ok())
        return base::MakeError(plan.error());
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(++depth) {}
        ~Depth() { --d; }
    } depth(includeDepth_);
    const LayoutPlan& sp = **plan;
    LayoutInstance inst;
    inst.file = sp.file;
    inst.plans.push_back(*plan);
    std::vector<detail::PendingWidget> widgets;
    Build b{e,
            [this, &e](const std::string& other, NodeId p) { return Instantiate(e, other, p); },
            inst.file,
            inst,
            widgets,
            {}};
    bool ok = true;
    for (const NodePlan& s : sp.roots) {
        if (!(ok = b.Node(s, parent, true)))
            break;
    }
    if (ok)
        b.error = detail::AttachWidgets(e, inst, widgets);
    if (!b.error.empty()) {
        // Nothing half-built stays behind.
        for (NodeId r : inst.roots)
            e.Destroy(r);
        return base::MakeError(b.error);
    }
    return inst;
}

void LayoutLibrary::ReportError(std::string_view message) {
    base::log::Error("{}", message);
    if (firstError_.empty())
        firstError_ = std::string(message);
}

LayoutBinder::LayoutBinder(const LayoutInstance& instance, std::string_view user)
    : instance_(instance), user_(user) {}

LayoutBinder& LayoutBinder::Node(std::string_view name, NodeId& out) {
    out = Node(name);
    return *this;
}

NodeId LayoutBinder::Node(std::string_view name) {
    NodeId id = instance_.Find(name);
    if (!id)
        missing_.emplace_back(name);
    return id;
}

base::Result<void> LayoutBinder::Finish() const {
    if (missing_.empty())
        return {};
    std::string names;
    for (const std::string& m : missing_)
        names += (names.empty() ? "\"" : ", \"") + m + "\"";
    return base::MakeError(instance_.file + ": no node " + names + " (" + user_ + " needs " +
                           (missing_.size() == 1 ? "it" : "them") + ")");
}

bool LayoutBinder::FinishOrReport(LayoutLibrary& layouts) const {
    auto ok = Finish();
    if (!ok)
        layouts.ReportError(ok.error());
    return ok.ok();
}

}  // namespace engine
