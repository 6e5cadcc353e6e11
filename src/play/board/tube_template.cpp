#include "play/board/tube_template.h"

#include <algorithm>

#include "base/log.h"
#include "core/config.h"
#include "play/model/pour_timing.h"

namespace gameplay {
namespace {

int MaxTableIndex(int maxCapacity) {
    int worst = 0;
    for (int slots = 1; slots <= maxCapacity; ++slots) {
        for (int k = 0; k <= slots; ++k)
            worst = std::max(worst, TiltAngleIndex(k, slots));
    }
    return worst;
}

}  // namespace

std::string GlassKey(const TubeTemplate& t) {
    return t.skin >= 0 ? t.name + "." + std::to_string(t.skin) : t.name;
}

TubeTemplateTable BuiltInTubeTemplates() {
    return TubeTemplateTable{{{TubeTemplate{}}}};
}

base::Result<void> CheckTubeTemplate(const TubeTemplate& t, int maxCapacity) {
    auto fail = [&t](const std::string& why) {
        return base::MakeError("tube template \"" + t.name + "\": " + why);
    };
    // Authored numbers within what a tube can draw: a layer-box count of 1e8
    // would build that many boxes, an infinite point poisons every pour.
    const auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    constexpr float kMaxUnits = 10000;
    if (t.layerBoxCount > 64)
        return fail("layerBoxCount " + std::to_string(t.layerBoxCount) + " is over 64");
    if (!within(t.glassWidth, 1, kMaxUnits) || !within(t.glassExtraHeight, 0, kMaxUnits) ||
        !within(t.layerWidth, 1, kMaxUnits) || !within(t.liquidBottomY, -kMaxUnits, kMaxUnits))
        return fail("glassWidth, glassExtraHeight, layerWidth or liquidBottomY is outside 0 to " +
                    std::to_string(static_cast<int>(kMaxUnits)) + " units");
    for (const auto* list : {&t.trsPar, &t.trsClamp, &t.trsClampHigh, &t.trsClampHigh1,
                             &t.trsClampHigh2, &t.trsOtherBottle}) {
        for (const Point2& p : *list) {
            if (!within(p.x, -kMaxUnits, kMaxUnits) || !within(p.y, -kMaxUnits, kMaxUnits))
                return fail("a point lies outside -10000 to 10000 units");
        }
    }
    for (const auto* table : {&t.angleClamp1, &t.angleClamp2}) {
        for (float a : *table) {
            if (!within(a, -360, 360))
                return fail("an angle table holds " + std::to_string(a) +
                            ", outside -360 to 360 degrees");
        }
    }
    if (t.layerBoxCount < maxCapacity) {
        return fail("has " + std::to_string(t.layerBoxCount) + " layer boxes for up to " +
                    std::to_string(maxCapacity) + " slots");
    }
    if (t.trsPar.size() < 3)
        return fail("trsPar needs 3 points");
    if (t.trsClamp.empty())
        return fail("trsClamp needs at least 1 point");
    if (t.trsClampHigh.size() < 2)
        return fail("trsClampHigh needs at least 2 points");
    if (t.trsOtherBottle.size() < 2)
        return fail("trsOtherBottle needs 2 points");
    if (t.variant == TubeVariant::Bottle1Control && t.trsClampHigh1.empty()) {
        return fail("a Bottle1Control template needs trsClampHigh1");
    }
    const size_t need = static_cast<size_t>(MaxTableIndex(maxCapacity)) + 1;
    if (t.angleClamp1.size() < need || t.angleClamp2.size() < need) {
        return fail("angle tables need " + std::to_string(need) + " entries for up to " +
                    std::to_string(maxCapacity) + " slots");
    }
    return {};
}

TubeTemplateTable LoadTubeTemplates(int maxCapacity) {
    const base::Json& pages = core::config::Find("tubes", "/pages");
    auto fallback = [](const std::string& why) {
        base::log::Error("tubes: assets/config/tubes.json {}; using the built-in tube", why);
        return BuiltInTubeTemplates();
    };
    if (!pages.is_array() || pages.empty())
        return fallback("has no \"pages\" list");
    TubeTemplateTable table;
    try {
        for (const base::Json& page : pages) {
            if (!page.is_array() || page.empty())
                return fallback("has an empty or non-list page");
            auto& out = table.pages.emplace_back();
            for (const base::Json& e : page)
                out.push_back(e.get<TubeTemplate>());
        }
    } catch (const nlohmann::json::exception& e) {
        return fallback(std::string("does not read: ") + e.what());
    }
    for (const auto& page : table.pages) {
        for (const auto& t : page) {
            if (auto ok = CheckTubeTemplate(t, maxCapacity); !ok)
                return fallback(ok.error());
        }
    }
    return table;
}

GlassSize GlassFor(const TubeTemplate& t, float hightBottle, int slots, int capacity) {
    return {t.glassWidth, hightBottle + t.glassExtraHeight,
            capacity > 0 ? static_cast<float>(slots) / static_cast<float>(capacity) : 1.0f};
}

float MouthY(float hightBottle, float glassExtraHeight, int slots, int capacity) {
    const float glass = hightBottle + glassExtraHeight;
    return -glass / 2 + glass * static_cast<float>(slots) / static_cast<float>(capacity);
}

void LowerMouth(TubeTemplate& t, float hightBottle, int slots, int capacity) {
    if (t.trsPar.size() < 3 || t.trsClampHigh.size() < 2 || capacity <= 0)
        return;
    const float y = MouthY(hightBottle, t.glassExtraHeight, slots, capacity);
    t.trsPar[1].y = y;
    t.trsClampHigh[0] = {t.trsPar[1].x, y};
    t.trsPar[2].y = y;
    t.trsClampHigh[1] = {t.trsPar[2].x, y};
}

}  // namespace gameplay
