#include "screens/map/map_chil_control.h"

#include <string>

#include "engine/engine.h"
#include "play/session/map_chil.h"
#include "profile/data_constant.h"

namespace gameplay {

namespace {

engine::Color ParseColour(const std::vector<std::string>& colours, engine::Color fallback) {
    if (colours.empty() || colours[0].size() != 7 || colours[0][0] != '#')
        return fallback;
    try {
        const unsigned long v = std::stoul(colours[0].substr(1), nullptr, 16);
        return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1};
    } catch (...) {
        return fallback;
    }
}

void Show(engine::Engine& e, engine::NodeId n, bool on) {
    if (n && e.ActiveSelf(n) != on)
        e.SetActive(n, on);
}

}  // namespace

MapLook DefaultMapLook() {
    const DataConstant c = DataConstant::Current();
    MapLook look;
    for (size_t k = 0; k < c.SprLevelMap().size(); ++k)
        look.badges.push_back("map/badge" + std::to_string(k));
    if (!c.SprbgLevelMap().empty())
        look.openColor = ParseColour(c.SprbgLevelMap()[0].colors, look.openColor);
    if (c.SprbgLevelMap().size() > 1)
        look.lockedColor = ParseColour(c.SprbgLevelMap()[1].colors, look.lockedColor);
    return look;
}

void MapChilControl::Init(int _index, const MapChil* mapChil, int levelHighest, bool reScale) {
    engine::Engine& e = engine();
    index = _index;
    if (reScale) {
        e.tweens().Kill(node());
        e.SetLocalScale(node(), {1, 1});
    }
    engine::Node* self = e.Get(node());
    if (self == nullptr)
        return;
    Show(e, node(), true);
    // The node's name says its level, so scripts and testers can press a
    // level by name ("btnLevel37") wherever its tile is in the pool.
    self->name = "btnLevel" + std::to_string(index + 1);
    if (engine::Node* t = e.TryGet(txtLevel); t && t->text)
        t->text->text = std::to_string(index + 1);
    bool open = false;
    if (mapChil != nullptr) {
        isPlay = true;
        open = true;
        Show(e, objCheck, index != levelHighest);
        Show(e, objLock, false);
        // A badge number the map has no picture for (a record from another
        // version, a damaged store) shows no badge rather than a wrong one.
        const int badge = mapChil->indexLEvelMap;
        const bool hasBadge = badge >= 0 && badge < static_cast<int>(look.badges.size());
        if (hasBadge)
            if (engine::Node* b = e.TryGet(imgLevel); b && b->image)
                b->image->sprite = look.badges[static_cast<size_t>(badge)];
        Show(e, imgLevel, hasBadge);
    } else {
        Show(e, objCheck, false);
        Show(e, imgLevel, false);
        open = index == levelHighest;
        isPlay = open;
        Show(e, objLock, !open);
    }
    if (engine::Node* bg = e.TryGet(imgBg); bg && bg->image) {
        bg->image->sprite = open ? look.tileOpen : look.tileLocked;
        bg->image->color = open ? look.openColor : look.lockedColor;
    }
    if (engine::Node* t = e.TryGet(txtLevel); t && t->text)
        t->text->color = open ? look.openText : look.lockedText;
}

void MapChilControl::Clear() {
    index = -1;
    isPlay = false;
    Show(engine(), node(), false);
}

bool MapChilControl::locked() const {
    return engine().ActiveSelf(objLock);
}

bool MapChilControl::badgeShown() const {
    return engine().ActiveSelf(imgLevel);
}

bool MapChilControl::checkShown() const {
    return engine().ActiveSelf(objCheck);
}

void MapChilControl::Click() {
    if (index < 0 || locked() || !isPlay)
        return;
    if (onChoose)
        onChoose(index);
}

}  // namespace gameplay
