#pragma once
// Tube templates as data (assets/config/tubes.json): the geometry a tube
// view is built from. Points and lengths are in the tube's own units (board
// units, origin at the tube's centre, y up).
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace gameplay {

struct Point2 {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point2&, const Point2&) = default;
};
WATERSORT_JSON_RECORD(Point2, x, y)

// Which view class draws the template: Bottle1Control keeps the liquid under
// its own upper points (trsClampHigh1) while tilting.
enum class TubeVariant : int { BottleControl = 0, Bottle1Control = 1 };

struct TubeTemplate {
    std::string name = "classic";  // the glass shape
    // The tube skin (skins.json id) whose glass it draws: two skins of one
    // shape look apart on the board. -1: the shape's first tube skin.
    int32_t skin = -1;
    TubeVariant variant = TubeVariant::BottleControl;
    float glassWidth = 258;       // glass and mask width
    float glassExtraHeight = 60;  // glass height is the column height plus this
    int layerBoxCount = 8;        // objWater: the most slots a tube of this template shows
    float layerWidth = 220;
    float liquidBottomY = -200;  // where the bottom layer box starts (upright)
    // [0] centre, [1] mouth point for clockwise tilts, [2] for counter-clockwise.
    std::vector<Point2> trsPar{{0, 0}, {120, 230}, {-120, 230}};
    // Along the glass; [0] is the liquid container's upright position.
    std::vector<Point2> trsClamp{{0, -200}, {-110, -200}, {110, -200}};
    // Near the mouth; [0] moves with trsPar[1], [1] with trsPar[2].
    std::vector<Point2> trsClampHigh{{120, 230}, {-120, 230}};
    std::vector<Point2> trsClampHigh1;  // Bottle1Control only
    std::vector<Point2> trsClampHigh2;  // kept for authored data; unused
    // Where a source's pivot stands when pouring into this tube:
    // [0] source tilting counter-clockwise, [1] clockwise.
    std::vector<Point2> trsOtherBottle{{40, 330}, {-40, 330}};
    Point2 posColor{0, -200};  // kept for authored data; the stream lands on the liquid
    // Tilt angles in degrees by number of empty slots (see TiltAngle).
    std::vector<float> angleClamp1{50, 60, 70, 78, 86, 92, 97, 101, 105};
    std::vector<float> angleClamp2{50, 60, 70, 78, 86, 92, 97, 101, 105};
};
WATERSORT_JSON_RECORD(TubeTemplate, name, skin, variant, glassWidth, glassExtraHeight,
                      layerBoxCount, layerWidth, liquidBottomY, trsPar, trsClamp, trsClampHigh,
                      trsClampHigh1, trsClampHigh2, trsOtherBottle, posColor, angleClamp1,
                      angleClamp2)

// The key of the template's glass pictures ("tube/glass:<key>", "tube/mask:<key>",
// "tube/front:<key>", "tube/outline:<key>:<ring>"): "<shape>.<skin>", or the shape alone.
std::string GlassKey(const TubeTemplate& t);

// Pages of the skins shop, each a list of templates.
struct TubeTemplateTable {
    std::vector<std::vector<TubeTemplate>> pages;
};

// Reads assets/config/tubes.json ({"pages":[[template, ...], ...]}). A
// missing file, or one whose templates do not read or fail CheckTubeTemplate
// for `maxCapacity`, gives one page holding the built-in template (logged).
TubeTemplateTable LoadTubeTemplates(int maxCapacity);
TubeTemplateTable BuiltInTubeTemplates();

// The template's data is usable for levels up to `maxCapacity` slots: enough
// layer boxes, every point list long enough and both angle tables covering
// every lookup TiltAngle makes for tubes of 1 .. maxCapacity slots.
base::Result<void> CheckTubeTemplate(const TubeTemplate& t, int maxCapacity);

// The entry of a skin table: entry `entry` of page `page`; a page out of
// range gives the first entry of page 0, an entry out of range the first
// entry of its page. Pages must not be empty.
template <typename T>
const T& PickSkin(const std::vector<std::vector<T>>& pages, int page, int entry) {
    if (page < 0 || page >= static_cast<int>(pages.size()))
        return pages.front().front();
    const auto& p = pages[static_cast<size_t>(page)];
    if (entry < 0 || entry >= static_cast<int>(p.size()))
        return p.front();
    return p[static_cast<size_t>(entry)];
}

// The glass and its mask: template width, column height plus the extra, and
// filled from the bottom to slots / capacity (a quarter for a 1-slot extra tube).
struct GlassSize {
    float width = 0;
    float height = 0;
    float fill = 1;
};
GlassSize GlassFor(const TubeTemplate& t, float hightBottle, int slots, int capacity);

// The y of the mouth points of a tube with `slots` of `capacity` slots and a
// column of `hightBottle`: lower than the template's for the extra tube.
float MouthY(float hightBottle, float glassExtraHeight, int slots, int capacity);

// The template's pivot and upper points moved to MouthY: trsPar[1] and
// trsClampHigh[0] to x of trsPar[1], trsPar[2] and trsClampHigh[1] to x of trsPar[2].
void LowerMouth(TubeTemplate& t, float hightBottle, int slots, int capacity);

}  // namespace gameplay
