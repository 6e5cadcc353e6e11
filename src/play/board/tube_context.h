#pragma once
// What a tube view asks of the board it stands on: the tuning, the running
// level's colours and hidden layers, the stream pool, the tap's entry points
// and the events it reports (lifted, lowered, finished, back at rest). The
// play controller provides it and hands it to each view it creates, so the
// views know nothing of the controller.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/node.h"
#include "level/struct_level.h"

namespace gameplay {

class BottleControl;

class TubeContext {
  public:
    // ---- tuning and the board ----
    virtual int Capacity() const = 0;              // slots of a full tube
    virtual float TubeHeight() const = 0;          // a full tube's liquid height, tube units
    virtual float TimeFill() const = 0;            // seconds of a one-layer pour
    virtual float TimeMove() const = 0;            // seconds of the flight to a target
    virtual bool IsX3Time() const = 0;             // triple speed is on
    virtual float BoardScale() const = 0;          // how much the board is reduced
    virtual engine::NodeId BoardNode() const = 0;  // the frame pours are drawn in
    virtual const std::vector<BottleControl*>& Tubes() const = 0;

    // ---- colours and hidden layers ----
    virtual engine::Color GetColor(int32_t id) const = 0;
    // The running level's own record: the true colours of layers still hidden.
    virtual const StructLevel& LevelRecord() const = 0;
    // Puts the selected lid picture on `img`; returns its name.
    virtual std::string ChangeLidImage(engine::NodeId img) = 0;
    // The player's "Colour symbols" switch: a symbol on every liquid layer.
    virtual bool ColourSymbols() const { return false; }

    // ---- streams and effects ----
    virtual engine::NodeId GetImageWaterFall() = 0;  // null when the pool is used up
    virtual void ReleaseWaterFall(engine::NodeId img) = 0;
    virtual void CreateFinishObject(engine::NodeId trs, engine::Color color) = 0;

    // ---- the tap ----
    virtual void SnapBoardMotion() = 0;
    virtual void CallClickFirstBootle() = 0;
    virtual int CheckPickUp(BottleControl* t) = 0;  // a PickUp
    virtual void TryPour(BottleControl* target) = 0;

    // ---- events of a tube ----
    virtual void OnTubeLifted(BottleControl& t) = 0;
    virtual void OnTubeLowered(BottleControl& t) = 0;
    // Its last incoming pour made it a finished tube (the lid is not down yet).
    virtual void OnTubeFinished(BottleControl& t) = 0;
    // Back at its place after its own pour.
    virtual void OnTubeAtRest(BottleControl& t) = 0;

  protected:
    ~TubeContext() = default;
};

// A view's hold on its context: the context is reached only while the
// behaviour that provides it lives (a board torn down with its scene).
class TubeContextHandle {
  public:
    TubeContextHandle() = default;
    TubeContextHandle(TubeContext* context, engine::BehaviourId provider)
        : context_(context), provider_(provider) {}

    TubeContext* Get() const {
        return context_ != nullptr && engine::ResolveBehaviour(provider_) != nullptr ? context_
                                                                                     : nullptr;
    }

  private:
    TubeContext* context_ = nullptr;
    engine::BehaviourId provider_;
};

}  // namespace gameplay
