#pragma once
// The local notifications (`NotificationController`): at the scene's start
// the channel group and channel are registered; at every pause the schedule
// is cleared and planned afresh, at every resume the shown notifications are
// taken back and the schedule is cleared. Once per installation, at the
// first pause, "RequestNotification" is stored and the permission popup
// (layouts/notifications.json) asks the player when they come back. A
// notification whose time comes while the game runs is posted then.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "screens/game/scene_context.h"
#include "screens/notifications/notification_schedule.h"

namespace engine {
class Popup;
}

namespace gameplay {

class NotificationController : public engine::BehaviourOf<NotificationController> {
  public:
    // Local time as ticks; tests set their own clock.
    std::function<int64_t()> nowLocalTicks;
    DrawIndex draw;  // null: the scene's random source
    engine::NodeId permissionPopup, btnAllowNotifications, btnDenyNotifications;

    static NotificationController* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                        const SceneContext& ctx);

    void Start() override;
    void Update(float) override;
    void OnApplicationPause(bool paused) override;

    // Posts one notification at `fireTicks` (local time).
    void PushNotification(const std::string& title, const std::string& text, int64_t fireTicks);
    // The developer test: the first daily message 30 s from now.
    void TestNoti();
    // Opens the permission popup (the player's answer is stored; nothing else waits on it).
    void RequestNotificationPermission();
    void AllowNotifications();
    void DenyNotifications();
    bool permissionShown() const;
    platform::INotificationService& service() { return *ctx_.services.notifications; }

    const char* TypeName() const override { return "NotificationController"; }

  private:
    int64_t Now() const;
    void AnswerPermission(int answer);
    SceneContext ctx_;
    int64_t nextDue_ = INT64_MAX;  // the earliest stored fire time
    float sinceCheck_ = 0;
    bool askOnResume_ = false;
};

// Posts what is due (the windowed game calls it while in the background,
// when no frame runs); returns how many were posted.
int DeliverDueNotifications(platform::INotificationService& service, int64_t nowLocalTicks);

}  // namespace gameplay
