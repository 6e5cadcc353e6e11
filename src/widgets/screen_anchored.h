#pragma once
// An object pinned to a place on the screen that can re-place itself after
// the screen changed (screen fitting implements it; effects call it).
namespace meta {

class IScreenAnchored {
  public:
    virtual ~IScreenAnchored() = default;
    virtual void Anchor() = 0;
};

}  // namespace meta
