#pragma once
// The device's vibration. A desktop has none: the null version does nothing
// (and counts, for tests). Callers check the player's vibration switch first.
namespace platform {

enum class HapticKind { Light, Medium, Success };

class IHaptics {
  public:
    virtual ~IHaptics() = default;
    virtual void Vibrate(HapticKind kind) = 0;
};

class NullHaptics final : public IHaptics {
  public:
    void Vibrate(HapticKind) override { ++calls_; }
    int calls() const { return calls_; }

  private:
    int calls_ = 0;
};

}  // namespace platform
