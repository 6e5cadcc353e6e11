/*
 * Fills in the device services for the desktop: a small adapter passes links to frontend::OpenUrl,
 * notifications are shown or recorded, and haptics are a null object.
 */
#include "device_setup.h"

#include "frontend/url_open.h"

namespace {

class DesktopUrlOpener final : public platform::IUrlOpener {
  public:
    base::Result<void> Open(std::string_view url) override { return frontend::OpenUrl(url); }
};

}  // namespace

platform::DeviceServices DesktopDeviceServices() {
    platform::DeviceServices s;
    s.urlOpener = std::make_shared<DesktopUrlOpener>();
    s.notifications = platform::DesktopOrRecordingNotifications("Water Sort");
    s.haptics = std::make_shared<platform::NullHaptics>();
    return s;
}
