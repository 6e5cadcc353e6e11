// The freedesktop notification service through Debian's libnotify.
#include <libnotify/notify.h>

#include <cstdlib>
#include <vector>

#include "base/escape.h"
#include "base/log.h"
#include "platform/notification_service.h"

namespace platform {
namespace {

// Keeps a reference to each notification it has shown in shown_, because the desktop can only be
// asked to close one through its own object. An object must exist only after notify_init has
// succeeded, since the destructor shuts libnotify down.
class LibnotifyService final : public INotificationService {
  public:
    // Drops the references without calling close, so notifications are taken back only if
    // CancelAllDisplayed ran before. The objects go before notify_uninit because they belong to
    // the library it shuts down.
    ~LibnotifyService() override {
        for (NotifyNotification* n : shown_)
            g_object_unref(n);
        notify_uninit();
    }
    // The desktop service has no channels; their names go into the log once.
    void RegisterChannelGroup(const NotificationChannelGroup& group) override {
        base::log::Debug("notifications: channel group \"{}\"", base::Escape(group.id));
    }
    void RegisterChannel(const NotificationChannel& channel) override {
        base::log::Debug("notifications: channel \"{}\"", base::Escape(channel.id));
    }
    base::Result<void> Show(const Notification& n) override {
        // The new object carries a reference this method must pass on: to shown_ on success, or
        // back through g_object_unref on failure.
        NotifyNotification* note =
            notify_notification_new(n.title.c_str(), n.body.c_str(), nullptr);
        notify_notification_set_urgency(note, NOTIFY_URGENCY_NORMAL);
        notify_notification_set_category(note, n.channel.c_str());
        GError* error = nullptr;
        if (!notify_notification_show(note, &error)) {
            // The text is copied here because g_error_free releases the original before the
            // message is used.
            std::string message = error != nullptr ? error->message : "refused";
            if (error != nullptr)
                g_error_free(error);
            g_object_unref(note);
            return base::MakeError("the notification service refused it: " + message);
        }
        shown_.push_back(note);
        return {};
    }
    void CancelAllDisplayed() override {
        for (NotifyNotification* n : shown_) {
            // The null error argument ignores a failed close, so one notification that cannot be
            // closed does not keep the rest from being handled.
            notify_notification_close(n, nullptr);
            g_object_unref(n);
        }
        // Without this the destructor would release the same objects a second time.
        shown_.clear();
    }
    const char* Name() const override { return "desktop"; }

  private:
    std::vector<NotifyNotification*> shown_;
};

}  // namespace

base::Result<std::unique_ptr<INotificationService>> ConnectDesktopNotifications(
    const std::string& appName) {
    // libnotify would start a bus of its own through autolaunch; without a
    // session bus there is nobody to show a notification to.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        return base::MakeError("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
    if (!notify_is_initted() && !notify_init(appName.c_str()))
        return base::MakeError("libnotify could not start");
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *specVersion = nullptr;
    // Asking for the server's details needs an answer from a server, so it shows whether one is
    // there before a service is handed out.
    if (!notify_get_server_info(&name, &vendor, &version, &specVersion)) {
        // No service object exists yet whose destructor would undo notify_init.
        notify_uninit();
        return base::MakeError("no notification server on the session bus");
    }
    base::log::Info("notifications: desktop service {} {}", name ? name : "?",
                    version ? version : "?");
    g_free(name);
    g_free(vendor);
    g_free(version);
    g_free(specVersion);
    return std::unique_ptr<INotificationService>(new LibnotifyService());
}

}  // namespace platform
