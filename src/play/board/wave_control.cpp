#include "play/board/wave_control.h"

#include "engine/engine.h"
#include "play/model/pour_timing.h"

namespace gameplay {

WaveControl* WaveControl::Build(engine::Engine& e, engine::NodeId parent, float stripHeight) {
    engine::NodeDef def;
    def.name = "Wave";
    def.parent = parent;
    def.active = false;
    def.size = {kWaveStripWidth, stripHeight};
    engine::NodeId root = e.CreateNode(def);
    auto* w = e.AddBehaviour<WaveControl>(root);
    w->trs = root;
    for (int i = 0; i < 3; ++i) {
        engine::NodeDef s;
        s.name = "Strip" + std::to_string(i);
        s.parent = root;
        s.size = {kWaveStripWidth, stripHeight};
        s.image = engine::Image{};
        s.image->sprite = w->spr[0];
        s.image->raycastTarget = false;
        engine::NodeId strip = e.CreateNode(s);
        w->trsWave.push_back(strip);
        w->imgWave.push_back(strip);
    }
    return w;
}

bool WaveControl::shown() const {
    return engine().ActiveSelf(node());
}

void WaveControl::Init(engine::Color color, int typeWave, float rotate) {
    engine::Engine& e = engine();
    if (!shown()) {
        e.SetActive(node(), true);
        e.SetRotation(trs, 0);
        e.SetLocalPosition(trs, {});
        e.SetLocalScale(trs, {1, 0});
    }
    const std::string& picture = spr[typeWave == 1 ? 1 : 0];
    for (engine::NodeId img : imgWave) {
        if (engine::Node* n = e.Get(img)) {
            n->image->sprite = picture;
            n->image->color = color;
            n->size.x = kWaveStripWidth;
        }
    }
    e.tweens().Kill(trs);
    const float grow = typeWave == 1 ? kWaveFadeTime : WaveGrowTimeMove(timeMove, isX3Time);
    e.tweens().ScaleY(trs, 0.5f, grow);
    speed = WaveSpeedFor(rotate);
}

void WaveControl::Deactive() {
    engine::Engine& e = engine();
    if (!shown())
        return;
    e.tweens().Kill(trs);
    engine::NodeId self = node();
    e.tweens().ScaleY(trs, 0, kWaveFadeTime).OnComplete([&e, self] { e.SetActive(self, false); });
}

void WaveControl::DeactiveIntant() {
    engine().tweens().Kill(trs);
    engine().SetActive(node(), false);
}

void WaveControl::Update(float dt) {
    engine::Engine& e = engine();
    ofset = AdvanceWaveOffset(ofset, speed, dt);
    if (trsWave.size() < 3)
        return;
    const float y = e.LocalPosition(trsWave[0]).y;
    e.SetLocalPosition(trsWave[0], {kWaveStripWidth - ofset, y});
    e.SetLocalPosition(trsWave[1], {-ofset, y});
    e.SetLocalPosition(trsWave[2], {-kWaveStripWidth - ofset, y});
}

void WaveControl::RemapRefs(engine::NodeRemap& r) {
    r(imgWave);
    r(trsWave);
    r(trs);
}

}  // namespace gameplay
