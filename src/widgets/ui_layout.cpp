#include "widgets/ui_layout.h"

#include "engine/engine.h"

namespace meta {

void UILayoutConfig::RectData::SetUp(engine::Engine& e) const {
    if (!e.IsAlive(transform))
        return;
    switch (kind) {
        case Kind::AnchorPosition:
            e.SetAnchoredPosition(transform, anchorPosition);
            break;
        case Kind::SizeDelta:
            e.SetSize(transform, sizeDelta);
            break;
        case Kind::Active:
            e.SetActive(transform, active);
            break;
    }
}

void UILayout::SetUp(std::string_view id) {
    if (typeLayout.empty())
        return;
    for (size_t i = typeLayout.size(); i-- > 0;) {
        if (typeLayout[i].id == id) {
            m_CurrentLayout = std::string(id);
            SetUp(typeLayout[i]);
            return;
        }
    }
}

void UILayout::SetUp(const UILayoutConfig& config) {
    for (size_t i = config.rectData.size(); i-- > 0;)
        config.rectData[i].SetUp(engine());
}

namespace {

bool ReadVec2(const base::Json& j, engine::Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

}  // namespace

void AllowUILayoutKey(engine::LayoutLibrary& layouts) {
    layouts.AllowKey("uiLayout");
}

base::Result<void> BindUILayouts(engine::Engine& e, const engine::LayoutInstance& layout) {
    using Rect = UILayoutConfig::RectData;
    for (const auto& [name, entry] : layout.entries) {
        if (!entry->contains("uiLayout"))
            continue;
        const std::string at = layout.file + ": node \"" + name + "\": ";
        const base::Json& u = (*entry)["uiLayout"];
        if (!u.is_object() || !u.contains("layouts") || !u["layouts"].is_array())
            return base::MakeError(at + "\"uiLayout\" needs a \"layouts\" list");
        std::vector<UILayoutConfig> configs;
        for (const base::Json& c : u["layouts"]) {
            UILayoutConfig config;
            if (!c.is_object() || !c.contains("id") || !c["id"].is_string())
                return base::MakeError(at + "every layout needs an \"id\"");
            config.id = c["id"].get<std::string>();
            for (const base::Json& r : c.value("rects", base::Json::array())) {
                Rect rect;
                const std::string element = r.value("node", std::string());
                rect.transform = layout.Find(element);
                if (!rect.transform)
                    return base::MakeError(at + "layout \"" + config.id + "\" names node \"" +
                                           element + "\", which the layout lacks");
                if (r.contains("anchorPosition") &&
                    ReadVec2(r["anchorPosition"], rect.anchorPosition))
                    rect.kind = Rect::Kind::AnchorPosition;
                else if (r.contains("sizeDelta") && ReadVec2(r["sizeDelta"], rect.sizeDelta))
                    rect.kind = Rect::Kind::SizeDelta;
                else if (r.contains("active") && r["active"].is_boolean()) {
                    rect.kind = Rect::Kind::Active;
                    rect.active = r["active"].get<bool>();
                } else
                    return base::MakeError(at + "layout \"" + config.id + "\", node \"" + element +
                                           "\": give \"anchorPosition\" [x, y], \"sizeDelta\" "
                                           "[w, h] or \"active\" true/false");
                config.rectData.push_back(rect);
            }
            configs.push_back(std::move(config));
        }
        auto* ui = e.AddBehaviour<UILayout>(layout.Find(name));
        if (!ui)
            return base::MakeError(at + "cannot carry a UILayout");
        ui->typeLayout = std::move(configs);
        if (u.contains("current") && u["current"].is_string())
            ui->SetUp(u["current"].get<std::string>());
    }
    return {};
}

}  // namespace meta
