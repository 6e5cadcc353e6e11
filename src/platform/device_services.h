#pragma once
// The phone services the game scene's screens call, handed in by the
// executable (the desktop's versions) or a test (recording ones). A service
// left null gets its recording or null version when the scene is built.
#include <memory>

#include "platform/haptics.h"
#include "platform/notification_service.h"
#include "platform/review_client.h"
#include "platform/url_opener.h"

namespace platform {

struct DeviceServices {
    std::shared_ptr<IUrlOpener> urlOpener;
    // Null: a listing client on `urlOpener` for each flow.
    ReviewClientFactory reviewClient;
    std::shared_ptr<INotificationService> notifications;
    std::shared_ptr<IHaptics> haptics;
};

// Fills every null service with its stand-in; `listingUrl` is the web
// listing the desktop review client opens.
void FillDefaults(DeviceServices& services, const std::string& listingUrl);

}  // namespace platform
