#include "engine/layout.h"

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

using base::Json;
using detail::ReadColor;
using detail::ReadVec2;

using LibraryFn = std::function<base::Result<LayoutInstance>(const std::string&, NodeId)>;

struct Build {
    Engine& e;
    LibraryFn include;
    std::string file;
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
        return e.sprites().size() == 0 || e.sprites().Size(name).has_value();
    }

    bool Image(const Json& j, const std::string& name, engine::Image& img) {
        if (!j.is_object())
            return Fail(name, "\"image\" must be an object");
        if (j.contains("picture")) {
            if (!j["picture"].is_string())
                return Fail(name, "\"picture\" must be a string");
            img.sprite = j["picture"].get<std::string>();
            if (!img.sprite.empty() && !PictureKnown(img.sprite))
                return Fail(name, "names picture \"" + img.sprite + "\", which does not exist");
        }
        if (j.contains("color") && !ReadColor(j["color"], img.color))
            return Fail(name, "\"color\" must be \"#RRGGBB[AA]\" or [r, g, b(, a)]");
        if (j.contains("raycast"))
            img.raycastTarget = j.value("raycast", true);
        if (j.contains("mask"))
            img.mask = j.value("mask", false);
        if (j.contains("fill")) {
            const Json& f = j["fill"];
            if (!f.is_object())
                return Fail(name, "\"fill\" must be an object");
            const std::string m = f.value("method", std::string("horizontal"));
            img.fillMethod = m == "horizontal" ? FillMethod::Horizontal
                             : m == "vertical" ? FillMethod::Vertical
                             : m == "radial"   ? FillMethod::Radial360
                                               : FillMethod::None;
            if (img.fillMethod == FillMethod::None)
                return Fail(name, "fill \"method\" must be horizontal, vertical or radial");
            img.fillOrigin = f.value("origin", 0);
            img.fillAmount = f.value("amount", 1.0f);
        }
        return true;
    }

    bool Text(const Json& j, const std::string& name, engine::Text& t) {
        if (!j.is_object())
            return Fail(name, "\"text\" must be an object");
        t.text = j.value("text", std::string());
        t.fontSize = j.value("size", t.fontSize);
        if (j.contains("color") && !ReadColor(j["color"], t.color))
            return Fail(name, "\"color\" must be \"#RRGGBB[AA]\" or [r, g, b(, a)]");
        const std::string a = j.value("align", std::string("center"));
        t.align = a == "left"    ? TextAlign::Left
                  : a == "right" ? TextAlign::Right
                                 : TextAlign::Center;
        t.raycastTarget = j.value("raycast", false);
        return true;
    }

    bool NodeTree(const Json& j, NodeId parent, Vec2 parentSize, bool root) {
        if (!j.is_object())
            return Fail("?", "every node must be an object");
        if (j.contains("include")) {
            if (!j["include"].is_string())
                return Fail("?", "\"include\" must name a layout");
            auto inst = include(j["include"].get<std::string>(), parent);
            if (!inst.ok()) {
                error = inst.error();
                return false;
            }
            for (auto& n : inst->nodes)
                out.nodes.push_back(n);
            for (auto& d : inst->docs)
                out.docs.push_back(d);
            for (auto& n : inst->entries)
                out.entries.push_back(n);
            if (root)
                out.roots.insert(out.roots.end(), inst->roots.begin(), inst->roots.end());
            return true;
        }
        if (!j.contains("name") || !j["name"].is_string())
            return Fail("?", "every node needs a \"name\"");
        const std::string name = j["name"].get<std::string>();
        NodeDef d;
        d.name = name;
        d.parent = parent;
        d.active = j.value("active", true);
        if (j.contains("space"))
            d.space = j.value("space", std::string()) == "world" ? Space::World : Space::Canvas;
        if (j.contains("size")) {
            if (j["size"] == "fill")
                d.size = parentSize;
            else if (!ReadVec2(j["size"], d.size))
                return Fail(name, "\"size\" must be [w, h] or \"fill\"");
        }
        if (j.contains("anchor") && !ReadVec2(j["anchor"], d.anchor))
            return Fail(name, "\"anchor\" must be [x, y] (0..1 of the parent)");
        if (j.contains("scale") && !ReadVec2(j["scale"], d.scale))
            return Fail(name, "\"scale\" must be a number or [x, y]");
        d.rotation = j.value("rotation", 0.0f);
        if (j.contains("image")) {
            d.image = engine::Image{};
            if (!Image(j["image"], name, *d.image))
                return false;
        }
        if (j.contains("text")) {
            d.text = engine::Text{};
            if (!Text(j["text"], name, *d.text))
                return false;
        }
        Vec2 position;
        if (j.contains("position") && !ReadVec2(j["position"], position))
            return Fail(name, "\"position\" must be [x, y]");
        const NodeId id = e.CreateNode(d);
        if (root)
            out.roots.push_back(id);
        e.SetAnchoredPosition(id, position);
        Node* n = e.Get(id);
        n->alpha = j.value("alpha", 1.0f);
        n->interactable = j.value("interactable", true);
        if (j.contains("clips")) {
            const Json& c = j["clips"];
            if (!c.is_object())
                return Fail(name, "\"clips\" must map uses to clip names");
            for (const auto& [use, clip] : c.items()) {
                if (!clip.is_string() || !e.clips().Find(clip.get<std::string>()))
                    return Fail(
                        name, "names clip \"" +
                                  (clip.is_string() ? clip.get<std::string>() : std::string("?")) +
                                  "\" for \"" + use + "\", which does not exist");
            }
        }
        out.nodes.emplace_back(name, id);
        out.entries.emplace_back(name, &j);
        if (j.contains("widget"))
            widgets.push_back({id, name, &j["widget"]});
        if (j.contains("children")) {
            if (!j["children"].is_array())
                return Fail(name, "\"children\" must be a list");
            for (const Json& c : j["children"]) {
                if (!NodeTree(c, id, d.size, false))
                    return false;
            }
        }
        return true;
    }
};

}  // namespace

base::Result<std::shared_ptr<const base::Json>> LayoutLibrary::Doc(std::string_view name) {
    for (const auto& [n, d] : docs_) {
        if (n == name)
            return d;
    }
    const std::string path = "layouts/" + std::string(name);
    auto text = base::resources::LoadText(path);
    if (!text.ok())
        return base::MakeError(path + ".json: " + text.error());
    if (auto ok = Add(name, *text); !ok.ok())
        return base::MakeError(ok.error());
    return docs_.back().second;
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
    for (auto& [n, d] : docs_) {
        if (n == name) {
            d = doc;
            return {};
        }
    }
    docs_.emplace_back(std::string(name), std::move(doc));
    return {};
}

base::Result<LayoutInstance> LayoutLibrary::Instantiate(Engine& e, std::string_view name,
                                                        NodeId parent) {
    auto doc = Doc(name);
    if (!doc.ok())
        return base::MakeError(doc.error());
    constexpr int kMaxIncludeDepth = 16;
    if (includeDepth_ >= kMaxIncludeDepth)
        return base::MakeError("layouts/" + std::string(name) +
                               ".json: layouts include each other in a circle");
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(++depth) {}
        ~Depth() { --d; }
    } depth(includeDepth_);
    LayoutInstance inst;
    inst.file = "layouts/" + std::string(name) + ".json";
    inst.docs.push_back(*doc);
    std::vector<detail::PendingWidget> widgets;
    const Vec2 parentSize = parent ? e.Size(parent) : e.camera().CanvasSize();
    Build b{e,
            [this, &e](const std::string& other, NodeId p) { return Instantiate(e, other, p); },
            inst.file,
            inst,
            widgets,
            {}};
    bool ok = true;
    for (const base::Json& j : (**doc)["nodes"]) {
        if (!(ok = b.NodeTree(j, parent, parentSize, true)))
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
