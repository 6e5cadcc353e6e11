// The browser has no desktop notification service: the game keeps the
// recording stand-in there (what was scheduled stays in the settings store).
#include "platform/notification_service.h"

namespace platform {

base::Result<std::unique_ptr<INotificationService>> ConnectDesktopNotifications(
    const std::string&) {
    return base::MakeError("the browser build has no desktop notification service");
}

}  // namespace platform
