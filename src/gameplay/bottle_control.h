#pragma once
// One tube view: the glass, a layer box per slot, marks over hidden layers,
// the lid and the surface wave; lift and lower; the whole pour animation
// (travel and tilt with the pivot switch, stream, fill, return) with the
// liquid kept level while the tube tilts. Built from a tube template; every
// point and length is in board units (see gameplay/coordinates.h).
#include <cstdint>
#include <vector>

#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/tween.h"
#include "gameplay/pour_timing.h"
#include "gameplay/tube_template.h"

namespace gameplay {

class WaveControl;
class GameplayManager;

class BottleControl : public engine::BehaviourOf<BottleControl> {
  public:
    // ---- the template's parts (nodes of this view) ----
    std::vector<engine::NodeId> objWater;  // layer boxes, bottom first (origin at the box bottom)
    std::vector<engine::NodeId> imgWater;  // the coloured fill of each box
    std::vector<engine::NodeId> objMark;   // the mark over each box
    // The bottom layer's colour carried down into the round bottom of the
    // glass (the boxes start above it); the mask cuts it to the inside.
    engine::NodeId imgWaterBottom;
    engine::NodeId imgBottle, imgBottleMask;
    engine::NodeId imgOutline;  // shown while the tube is lifted
    engine::NodeId lidObj, lidImage;
    engine::NodeId bottle;               // liquid container, kept upright while tilting
    engine::NodeId objBottle;            // visual group, shifted when the pivot moves
    std::vector<engine::NodeId> trsPar;  // [0] centre, [1] clockwise pivot, [2] counter-clockwise
    std::vector<engine::NodeId> trsClamp;
    std::vector<engine::NodeId> trsClampHigh;
    std::vector<engine::NodeId> trsClampHigh1;   // Bottle1Control
    std::vector<engine::NodeId> trsClampHigh2;   // unused
    std::vector<engine::NodeId> trsOtherBottle;  // [0] counter-clockwise source, [1] clockwise
    engine::NodeId posColor;
    std::vector<float> angleClamp1, angleClamp2;
    engine::Ref<WaveControl> waveControl;
    std::vector<engine::NodeId> imageHaveRaycast;
    engine::AudioSource audioSource{"sfx/pour", true};
    engine::AudioSource audioSourceFinish{"sfx/finish"};
    engine::AudioSource audioPickup{"sfx/pickup"};
    engine::AudioSource audioPickDown{"sfx/pickdown"};
    engine::AudioSource audioRefuse{"sfx/refuse"};

    // ---- run-time state ----
    std::vector<int32_t> idWater;
    int indexInList = 0;
    int count = 4;
    float hightBottle = 400;
    float hightColor = 100;
    float highNormalColor = 0.25f;
    float valueWaterCurrent = 1;
    float defaultSpeedFill = 0;
    engine::Vec2 startPosition;
    engine::NodeId par;        // its row container
    engine::NodeId waterFall;  // the stream image it holds
    bool isActiveRoteChange = false;
    bool isFinish = false;
    bool isWorking = false;
    IncomingPours incoming;  // countBottleinFill, speedFill, isFilling
    // Layers already written into a target but not yet cleared here (the source
    // is on its way); the settled board leaves them out.
    int pendingRemoval = 0;
    TubeTemplate tmpl;

    int countBottleinFill() const { return incoming.countBottleinFill; }
    bool isFilling() const { return incoming.isFilling; }
    float speedFill() const { return incoming.speedFill; }

    // Builds a view of template `t` under `parent` (a Bottle1Control for that variant).
    static BottleControl* Build(engine::Engine& e, engine::NodeId parent, const TubeTemplate& t);

    void Init(const std::vector<int32_t>& id, int index);
    void SetStartPosition(engine::Vec2 s);
    void SetPar(engine::NodeId p);
    void GotoPickUp();
    void GodownPickUp();
    void ChangeToPrepairFill(int32_t id, int amount);
    void CallFill();
    void CallDecreaseSpeed(BottleControl* bt);
    void MoveToPositionFill(BottleControl* otherBottle, int amount, int32_t id);
    void SetListIDWater(const std::vector<int32_t>& id, bool isfinish);
    void AddSize();
    // A refused pour: a small shake and a soft sound.
    void ShakeRefused();
    void ChangeLidImage();
    bool CheckFinish() const { return isFinish; }
    bool CheckNullWater() const { return idWater.empty() || idWater[0] == 0; }
    void DeactiveWave();
    // The tap (wired to the tappable images).
    void ClickEvent();

    // The slot list this tube will hold once every pour under way has arrived.
    std::vector<int32_t> SettledIdWater() const;
    // Stops every tween and task of this view (a new board replaces it).
    void CancelAnimations();

    bool WantsPointer() const override { return true; }
    void OnPointerClick(const engine::PointerEvent&) override { ClickEvent(); }
    void Update(float dt) override;
    void RemapRefs(engine::NodeRemap& r) override;
    const char* TypeName() const override { return "BottleControl"; }

  protected:
    // Level keeping: the layer boxes under the mouth limit while tilted.
    virtual void ChangeWaterAngle();
    // Level keeping under the given upper limit points.
    void KeepLevel(const std::vector<engine::NodeId>& upper);
    // The lowest world y of the points.
    float LowestWorldY(const std::vector<engine::NodeId>& points) const;

  private:
    // The layers leaving during a pour: slots drainFrom .. drainFrom + drainAmount - 1,
    // drained as the turn goes from drainFromAngle to drainToAngle.
    engine::Vec2 lidRest;
    int drainFrom = 0;
    int drainAmount = 0;
    float drainFromAngle = 0;
    float drainToAngle = 0;

    GameplayManager& gm() const;
    int FilledSlots() const;
    int EmptySlots() const;
    void ShowLayersAtRest();
    void SetLayerHeight(int i, float h);
    float LayerHeight(int i) const;
    void SyncBottomFill();
    // The lid at its place, shown or hidden (any drop cut short); DropLid animates it in.
    void PlaceLid(bool shown);
    void DropLid();
    void PlaceMarks();
    float DrainProgress() const;
    void PlaceMouth();
    void SetRaycast(bool on);
    void ShowWaveOnTop(int typeWave);
    void SetPivot(engine::NodeId point);
    void PivotToCentre();
    void Reparent(engine::NodeId parent);
    engine::TweenRef TurnTo(float degrees, float duration);
    void OnArrive(BottleControl* target, int amount, int32_t id, int emptyBefore, bool clockwise);
    void OnPourEnd(BottleControl* target, bool clockwise);
    void OnReturned(bool clockwise);
    void SettleFill();
    float Travel() const;
    engine::Color ColorOf(int32_t id) const;
};

// A tube view that keeps the liquid under its own upper points (trsClampHigh1).
class Bottle1Control : public BottleControl {
  public:
    std::unique_ptr<engine::Behaviour> Clone() const override {
        return std::make_unique<Bottle1Control>(*this);
    }
    const char* TypeName() const override { return "Bottle1Control"; }

  protected:
    void ChangeWaterAngle() override;
};

}  // namespace gameplay
