/*
 * Keeps notifications in memory when no desktop service can be reached, and picks between the two
 * at start. Cancelling resets only the count of displayed ones, so the history in shown_ stays
 * complete.
 */
#include "platform/notification_service.h"

#include "base/log.h"

namespace platform {

void RecordingNotificationService::RegisterChannelGroup(const NotificationChannelGroup& group) {
    groups_.push_back(group);
}

void RecordingNotificationService::RegisterChannel(const NotificationChannel& channel) {
    channels_.push_back(channel);
}

base::Result<void> RecordingNotificationService::Show(const Notification& n) {
    shown_.push_back(n);
    ++displayed_;
    return {};
}

void RecordingNotificationService::CancelAllDisplayed() {
    displayed_ = 0;
}

std::unique_ptr<INotificationService> DesktopOrRecordingNotifications(const std::string& appName) {
    // A failed connection is logged with its reason and never reaches the caller, who gets a
    // usable service either way.
    auto desktop = ConnectDesktopNotifications(appName);
    if (desktop.ok())
        return std::move(*desktop);
    base::log::Info("notifications: {}; they are recorded, not shown", desktop.error());
    return std::make_unique<RecordingNotificationService>();
}

}  // namespace platform
