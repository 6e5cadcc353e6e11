#pragma once
// Where a pouring tube is held, as plain geometry in board units (y up): its
// lip just over the target's mouth, as low as the other tubes allow, and the
// stream from that lip down to the target's liquid. The tube view turns this
// into node positions.
#include <vector>

#include "engine/math.h"

namespace gameplay {

struct BoardRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The outline of a glass w x h centred on the tube's origin, its bottom
// corners cut along the tangent of a round bottom of radius w / 2 (so a
// round glass is inside it), as a convex polygon.
std::vector<engine::Vec2> GlassPolygon(float width, float height);

// `polygon` (tube frame) turned by `rotation` degrees (counter-clockwise
// positive, as nodes turn) about its point `pivot` and moved so that the
// pivot lands on `at`.
std::vector<engine::Vec2> PlacePolygon(const std::vector<engine::Vec2>& polygon, engine::Vec2 pivot,
                                       float rotation, engine::Vec2 at);

// The area of a convex polygon inside a rectangle.
float OverlapArea(const std::vector<engine::Vec2>& convex, const BoardRect& r);

// What the held tube must keep clear of.
struct PourScene {
    std::vector<engine::Vec2> glass;   // the source's outline, tube frame
    engine::Vec2 pivot;                // its lip, tube frame
    float lipX = 0;                    // where the lip stands, board x
    float mouthY = 0;                  // the target's mouth, board y
    std::vector<BoardRect> obstacles;  // the other tubes' glasses and lids, the target's glass
    float minRaise = 6;                // the lip never touches the mouth
    float maxRaise = 400;
};

// How far above the target's mouth the lip is held at `rotation`: the lowest
// raise in minRaise..maxRaise at which the glass covers nothing; where every
// raise covers something (a row above), the one that covers least.
float LipRaise(const PourScene& s, float rotation);

// The raise at a few angles between two rotations, so that the pour can
// follow the lip down as the tube turns further (the first at `from`).
struct RaiseCurve {
    float from = 0, to = 0;
    std::vector<float> raise;
    float At(float rotation) const;
};
RaiseCurve LipRaiseCurve(const PourScene& s, float from, float to, int samples = 5);

// The stream of a pour: from the lip down to the target's liquid. `start`
// runs 0..1 while the liquid first falls (its front leaves the lip), `tail`
// 0..1 once the pour has stopped (the last of it falls after, thinning).
struct StreamSpan {
    float top = 0;     // board y of its upper end
    float bottom = 0;  // board y of its lower end
    float width = 0;
};
StreamSpan StreamBetween(float lipY, float surfaceY, float width, float start, float tail);

}  // namespace gameplay
