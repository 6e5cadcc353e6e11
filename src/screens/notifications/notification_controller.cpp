/*
 * Keeps the stored schedule of local notifications in step with whether the player is in the game.
 * A pause replaces the schedule with a newly planned one, a resume empties it, and while frames
 * run Update posts what has come due. nextDue_ caches the earliest stored fire time so that the
 * frame loop need not read the settings store; controller code that changes the schedule has to
 * bring nextDue_ along. The permission popup opens on a resume and only stores the answer, which
 * DeliverDue consults.
 */
#include "screens/notifications/notification_controller.h"

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "platform/notification_service.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "profile/settings_keys.h"
#include "profile/ticks.h"
#include "screens/notifications/notification_texts.h"

namespace gameplay {

namespace ms = meta::settings;

namespace {
constexpr float kCheckSeconds = 1.0f;  // how often the foreground looks for due entries
}

// Does not touch the controller's nextDue_, which is then merely too early: the next Update past
// that time finds nothing due and reads the right value.
int DeliverDueNotifications(platform::INotificationService& service, int64_t now) {
    if (NextDueTicks() > now)
        return 0;
    return DeliverDue(service, now);
}

// Checks the nodes, the popup widget and the notification service before it adds the behaviour, so
// a null result leaves no half-set controller on the root. service() dereferences its pointer
// untested and relies on this.
NotificationController* NotificationController::Bind(engine::Engine& e,
                                                     const engine::LayoutInstance& layout,
                                                     const SceneContext& ctx) {
    engine::NodeId root, popup, allow, deny;
    engine::LayoutBinder bind(layout, "the notification permission popup");
    bind.Node("Notifications", root)
        .Node("PopupNotificationPermission", popup)
        .Node("btnAllowNotifications", allow)
        .Node("btnDenyNotifications", deny);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* widget = e.GetBehaviour<engine::Popup>(popup);
    if (widget == nullptr || ctx.services.notifications == nullptr) {
        e.layouts().ReportError(
            "layouts/notifications.json: node \"PopupNotificationPermission\" needs a popup "
            "widget");
        return nullptr;
    }
    auto* c = e.AddBehaviour<NotificationController>(root);
    c->ctx_ = ctx;
    c->permissionPopup = popup;
    c->btnAllowNotifications = allow;
    c->btnDenyNotifications = deny;
    UsePlayBlocker(*widget, ctx.play);
    // Popup::Close plays the click itself.
    if (auto* b = e.GetBehaviour<engine::Button>(allow)) {
        b->clickSound.clear();
        b->BindClick(root, [c] { c->AllowNotifications(); });
    }
    if (auto* b = e.GetBehaviour<engine::Button>(deny)) {
        b->clickSound.clear();
        b->BindClick(root, [c] { c->DenyNotifications(); });
    }
    return c;
}

int64_t NotificationController::Now() const {
    return nowLocalTicks ? nowLocalTicks() : meta::LocalNowTicks();
}

void NotificationController::Start() {
    platform::INotificationService& s = service();
    s.RegisterChannelGroup({"Main", "Main notifications"});
    s.RegisterChannel({kChannelId, "Default Channel", "Generic notifications", "Main", 3});
    // What came due while the game was closed is not posted late: the player is here.
    auto kept = LoadSchedule();
    const int64_t now = Now();
    // An entry due exactly now goes too, the same boundary at which DeliverDue would post it.
    std::erase_if(kept, [now](const ScheduledNotification& n) { return n.fireTicks <= now; });
    SaveSchedule(kept);
    nextDue_ = NextDueTicks();
}

void NotificationController::Update(float) {
    sinceCheck_ += engine().clock().unscaledDeltaTime;
    if (sinceCheck_ < kCheckSeconds)
        return;
    // Set to zero rather than reduced by a second, so one long frame leads to one check and not to
    // a run of them.
    sinceCheck_ = 0;
    if (nextDue_ == INT64_MAX || Now() < nextDue_)
        return;
    DeliverDue(service(), Now());
    // Later entries may still be stored, so the cache is read afresh.
    nextDue_ = NextDueTicks();
}

void NotificationController::OnApplicationPause(bool paused) {
    platform::INotificationService& s = service();
    // Both ways start from nothing: two pauses in a row (focus lost, then
    // minimised) plan one set, not two.
    s.CancelAllDisplayed();
    ClearSchedule();
    nextDue_ = INT64_MAX;
    if (!paused) {
        if (askOnResume_) {
            askOnResume_ = false;
            RequestNotificationPermission();
        }
        return;
    }
    // Asked once per installation, when the player first comes back: the
    // first time there was something to remind them of, and never in the
    // middle of the first level.
    if (ms::Get(ms::kRequestNotification) == 0) {
        ms::Set(ms::kRequestNotification, 1);
        // Held in memory only; a second pause before the resume leaves it set.
        askOnResume_ = true;
    }
    DrawIndex d = draw;
    if (!d) {
        GameplayManager* gm = ctx_.play.Get();
        RandomInt r = gm != nullptr && gm->random ? gm->random : DefaultRandomInt();
        // The source is captured by value, so the draw no longer depends on gm. For a list of 8 it
        // asks for 0 to 7.
        d = [r](int size) { return r(0, size - 1); };
    }
    SaveSchedule(PlanPauseSchedule(Now(), d));
    nextDue_ = NextDueTicks();
}

// The entry shares the store with the planned set, so the next pause or resume clears it as well.
// A fire time already past is posted at the next check in Update.
void NotificationController::PushNotification(const std::string& title, const std::string& text,
                                              int64_t fireTicks) {
    PushScheduled({title, text, kChannelId, fireTicks});
    nextDue_ = std::min(nextDue_, fireTicks);
}

void NotificationController::TestNoti() {
    const NotificationContent& c = kDailyContents[0];
    PushNotification(c.title, c.body, Now() + 30 * meta::kTicksPerSecond);
}

bool NotificationController::permissionShown() const {
    return engine().ActiveSelf(permissionPopup);
}

void NotificationController::RequestNotificationPermission() {
    engine::Engine& e = engine();
    e.SetAsLastSibling(node());
    if (auto* p = e.GetBehaviour<engine::Popup>(permissionPopup))
        p->Open();
}

void NotificationController::AnswerPermission(int answer) {
    ms::Set(ms::kNotificationPermission, answer);
    if (auto* p = engine().GetBehaviour<engine::Popup>(permissionPopup); p && permissionShown())
        p->Close();
}

void NotificationController::AllowNotifications() {
    AnswerPermission(1);
}

void NotificationController::DenyNotifications() {
    // DeliverDue drops entries while 2 is stored; any other value lets them be posted.
    AnswerPermission(2);
}

}  // namespace gameplay
