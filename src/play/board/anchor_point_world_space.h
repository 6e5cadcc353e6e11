#pragma once
// Pins a world-space object to a corner, an edge or the centre of the screen.
#include "engine/behaviour.h"
#include "engine/math.h"
#include "widgets/screen_anchored.h"

namespace gameplay {

class AnchorPointWorldSpace : public engine::Behaviour, public meta::IScreenAnchored {
  public:
    enum class AnchorType : int {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BotLeft = 6,
        Bot = 7,
        BotRight = 8,
    };
    AnchorType anchorType = AnchorType::Center;

    // The screen point of an anchor as fractions of width and height from the
    // bottom-left corner; false for a value outside the table.
    static bool Fractions(AnchorType type, engine::Vec2& out);

    void Anchor() override;
    void Start() override { Anchor(); }
    const char* TypeName() const override { return "AnchorPointWorldSpace"; }
};

}  // namespace gameplay
