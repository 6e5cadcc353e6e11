#pragma once
// The device's notification service as the game uses it: a channel group and
// a channel registered at start, notifications posted to a channel, and the
// shown ones taken back. A desktop service cannot hold a schedule, so the
// game keeps its schedule itself and posts each notification when its time
// comes. The recording service keeps everything, for tests and for machines
// without a session bus; the libnotify one talks to the desktop's
// freedesktop notification service.
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {

struct NotificationChannelGroup {
    std::string id;
    std::string name;
};

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    std::string group;
    int importance = 3;  // the phone's default importance
};

struct Notification {
    std::string title;
    std::string body;
    std::string channel;
};

class INotificationService {
  public:
    virtual ~INotificationService() = default;
    virtual void RegisterChannelGroup(const NotificationChannelGroup& group) = 0;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    [[nodiscard]] virtual base::Result<void> Show(const Notification& n) = 0;
    // Takes back every notification this service showed that is still up.
    virtual void CancelAllDisplayed() = 0;
    virtual const char* Name() const = 0;
};

class RecordingNotificationService final : public INotificationService {
  public:
    void RegisterChannelGroup(const NotificationChannelGroup& group) override;
    void RegisterChannel(const NotificationChannel& channel) override;
    [[nodiscard]] base::Result<void> Show(const Notification& n) override;
    void CancelAllDisplayed() override;
    const char* Name() const override { return "recording"; }

    const std::vector<NotificationChannelGroup>& groups() const { return groups_; }
    const std::vector<NotificationChannel>& channels() const { return channels_; }
    // Every notification shown, in order; `displayed` those not taken back.
    const std::vector<Notification>& shown() const { return shown_; }
    int displayed() const { return displayed_; }

  private:
    std::vector<NotificationChannelGroup> groups_;
    std::vector<NotificationChannel> channels_;
    std::vector<Notification> shown_;
    int displayed_ = 0;
};

// The desktop's service over D-Bus (libnotify): an error when there is no
// session bus or no notification server on it.
[[nodiscard]] base::Result<std::unique_ptr<INotificationService>> ConnectDesktopNotifications(
    const std::string& appName);

// The desktop's service when there is one, else the recording stand-in (logged).
std::unique_ptr<INotificationService> DesktopOrRecordingNotifications(const std::string& appName);

}  // namespace platform
