#pragma once
// One tube view: the glass, a layer box per slot, marks over hidden layers,
// the lid and the surface wave, built from layouts/tube.json and a tube
// template; what its layers show at rest, while filling and while tilted
// (kept level). Its motions (lift, lower, the refused shake, the pour, the
// board's slides) are its PourAnimation. Every point and length is in board
// units (see play/model/coordinates.h).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "play/board/pour_animation.h"
#include "play/board/tube_context.h"
#include "play/board/tube_template.h"
#include "play/model/pour_timing.h"

namespace gameplay {

class WaveControl;

// The glass pictures' own size; an outline picture is the glass's with a
// margin of `ring` of those units all round ("tube/outline:<shape>:<ring>").
inline constexpr float kGlassPictureWidth = 258;
inline constexpr float kGlassPictureHeight = 460;
std::string OutlinePicture(const std::string& shape, int ring);

class BottleControl : public engine::BehaviourOf<BottleControl> {
  public:
    // ---- the template's parts (nodes of this view) ----
    std::vector<engine::NodeId> objWater;  // layer boxes, bottom first (origin at the box bottom)
    std::vector<engine::NodeId> imgWater;  // the coloured fill of each box
    std::vector<engine::NodeId>
        imgJoin;  // covers the seam under each layer (a light line between hidden ones)
    std::vector<engine::NodeId> objMark;  // the mark over each box (drawn above every layer)
    // The colour symbol over each box (made when symbols are first shown).
    std::vector<engine::NodeId> objSymbol;
    // The bottom layer's colour carried down into the round bottom of the
    // glass (the boxes start above it); the mask cuts it to the inside.
    engine::NodeId imgWaterBottom;
    engine::NodeId imgBottle, imgBottleMask;
    engine::NodeId imgGlassFront;  // the skin's decoration, over the liquid
    engine::NodeId imgOutline;     // shown while the tube is lifted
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
    // One incoming pour's fill speed without the booster; a pour brings its own
    // (three times this while the booster is on).
    float defaultSpeedFill = 0;
    engine::Vec2 startPosition;
    engine::NodeId par;        // its row container
    engine::NodeId waterFall;  // the stream image it pours through
    bool isActiveRoteChange = false;
    bool isFinish = false;
    bool isWorking = false;
    IncomingPours incoming;  // countBottleinFill, speedFill, isFilling
    // Layers already written into a target but not yet cleared here (the source
    // is on its way); the settled board leaves them out.
    int pendingRemoval = 0;
    TubeTemplate tmpl;
    PourAnimation pour;

    int countBottleinFill() const { return incoming.countBottleinFill; }
    bool isFilling() const { return incoming.isFilling; }
    float speedFill() const { return incoming.speedFill; }

    // Builds a view of template `t` under `parent` (a Bottle1Control for that
    // variant) from layouts/tube.json, on the board of `context`; null when
    // the layout cannot be built (reported to the engine's layouts).
    static BottleControl* Build(engine::Engine& e, engine::NodeId parent, const TubeTemplate& t,
                                TubeContextHandle context);

    void Init(const std::vector<int32_t>& id, int index);
    void SetStartPosition(engine::Vec2 s);
    void SetPar(engine::NodeId p);
    void GotoPickUp();
    void GodownPickUp();
    void ChangeToPrepairFill(int32_t id, int amount);
    // An incoming pour starts flowing at `speed` (fractions of capacity per second).
    void CallFill(float speed);
    void CallFill() { CallFill(defaultSpeedFill); }
    // An incoming pour flowing at `speed` ended.
    void CallDecreaseSpeed(BottleControl* bt, float speed);
    void CallDecreaseSpeed(BottleControl* bt) { CallDecreaseSpeed(bt, defaultSpeedFill); }
    void MoveToPositionFill(BottleControl* otherBottle, int amount, int32_t id);
    // The restored slots of an undo; without `redraw` the layers keep showing
    // what they showed (an undo's pour back draws the change).
    void SetListIDWater(const std::vector<int32_t>& id, bool isfinish, bool redraw = true);
    void AddSize();
    // A refused pour: a small shake and a soft sound, then down.
    void ShakeRefused();
    void ChangeLidImage();
    bool CheckFinish() const { return isFinish; }
    bool CheckNullWater() const { return idWater.empty() || idWater[0] == 0; }
    void DeactiveWave();
    // The tap (wired to the tappable images).
    void ClickEvent();

    // The slot list this tube will hold once every pour under way has arrived.
    std::vector<int32_t> SettledIdWater() const;
    // Stops every tween, task and motion of this view (a new board replaces it).
    void CancelAnimations();

    // The board units of one screen pixel (for seams and outlines).
    float PixelInBoard() const;
    // Where the liquid's surface is, in the frame of `frame` (the board).
    engine::Vec2 SurfaceIn(engine::NodeId frame) const;
    // The layers as a slot list shows them at rest.
    void ShowLayersAtRest();
    // The glass as a convex outline in the visual group's frame, a little
    // larger than its picture (as wide as its mouth points, cut where it is).
    std::vector<engine::Vec2> GlassOutline() const;

    bool WantsPointer() const override { return true; }
    void OnPointerClick(const engine::PointerEvent&) override { ClickEvent(); }
    void Update(float dt) override;
    void RemapRefs(engine::NodeRemap& r) override;
    const char* TypeName() const override { return "BottleControl"; }

    // The marks and colour symbols again (the symbols switch changed).
    void RefreshMarks() { PlaceMarks(); }

  protected:
    // Level keeping: the layer boxes under the mouth limit while tilted.
    virtual void ChangeWaterAngle();
    // Level keeping under the given upper limit points.
    void KeepLevel(const std::vector<engine::NodeId>& upper);
    // The lowest world y of the points.
    float LowestWorldY(const std::vector<engine::NodeId>& points) const;

  private:
    friend class PourAnimation;

    // The layers leaving during a pour: slots drainFrom .. drainFrom + drainAmount - 1,
    // drained as the turn goes from drainFromAngle to drainToAngle.
    engine::Vec2 lidRest;
    int drainFrom = 0;
    int drainAmount = 0;
    float drainFromAngle = 0;
    float drainToAngle = 0;
    float markSize_ = 60;
    float outlineRing_ = 14;
    float seam_ = 0;  // how far each layer reaches under the one above (no hairline between)

    TubeContextHandle context_;

    TubeContext& ctx() const;
    int FilledSlots() const;
    int EmptySlots() const;
    void SetLayerHeight(int i, float h);
    void SetLayerImage(size_t i, float h);
    float LayerHeight(int i) const;
    void Restack();
    void SyncBottomFill();
    void SyncJoins();
    // The lid at its place, shown or hidden (any drop cut short); DropLid animates it in.
    void PlaceLid(bool shown);
    void DropLid();
    void PlaceMarks();
    // The colour symbols: one per shown layer of a palette colour, placed as
    // the marks are (inside the glass at any tilt), none on hidden layers.
    void SyncSymbols(const std::array<engine::Vec2, 4>& glass);
    float DrainProgress() const;
    void PlaceMouth();
    void SetRaycast(bool on);
    void FitOutline(const GlassSize& glass);
    void ShowWaveOnTop(int typeWave);
    void SetPivot(engine::NodeId point);
    void PivotToCentre();
    void Reparent(engine::NodeId parent);
    // The stream of its own pour stopped: the reveal, emptied boxes hidden.
    void EndOwnPour();
    // The finish test once the last incoming pour has ended.
    void FinishFill();
    void SettleFill();
    // Back at rest after a pour: upright, in its row, taking taps again.
    void SettleAtRest(bool clockwise);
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
