// The phone's local-notification scheduler: channels, notifications handed
// over for a later delivery, cancelling them all, and the notification
// whose tap opened the application.
//
//   auto& s = engine::Service<engine::NotificationScheduler>::Get();
//   s.Initialize({channel});
//   if (auto n = s.CreateNotification()) { n->id = 7; n->title = "Hi"; s.Schedule(*n)->reschedule = true; }
//   std::optional<engine::LocalNotification> opened = s.LastRespondedNotification();
//
// Delivery times are local wall-clock times. The desktop scheduler delivers
// nothing: it logs each scheduled notification and keeps the pending set in
// "notifications.json" in the data folder; the host can start it as if the
// player had tapped notification N (SetLaunchNotification). The fake
// records every call as "Notifications.Method(args)" for tests. One
// instance serves the process; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/time/civil.h"

namespace engine {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    bool showsBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    bool highPriority = false;
    int importance = 3;            // none 0, no sound 2, default 3, pop-up 4
    int lockScreenVisibility = 1;  // secret -1, private 0, public 1
    std::vector<int64_t> vibrationPattern;
};

struct LocalNotification {
    std::optional<int> id;
    std::string title;
    std::string body;
    std::string group;
    std::optional<int> badgeNumber;
    bool autoCancel = false;
    std::optional<CivilTime> deliveryTime;
    std::optional<int64_t> repeatIntervalSeconds;
    std::string largeIcon;
};

struct PendingNotification {
    LocalNotification notification;
    bool reschedule = false;
};

class DesktopNotificationScheduler;

class NotificationScheduler {
public:
    using DefaultService = DesktopNotificationScheduler;
    static constexpr bool kQuietDefault = true;
    virtual ~NotificationScheduler() = default;

    virtual void Initialize(std::vector<NotificationChannel> channels) = 0;
    // None while the scheduler is not initialised.
    virtual std::optional<LocalNotification> CreateNotification() = 0;
    virtual std::shared_ptr<PendingNotification> Schedule(const LocalNotification& notification) = 0;
    virtual void CancelAllNotifications() = 0;
    virtual std::optional<LocalNotification> LastRespondedNotification() = 0;
    const std::vector<std::shared_ptr<PendingNotification>>& Pending() const { return pending_; }

    Event<const PendingNotification&> onLocalNotificationDelivered;
    Event<const PendingNotification&> onLocalNotificationExpired;

protected:
    bool initialized_ = false;
    std::vector<std::shared_ptr<PendingNotification>> pending_;
};

class DesktopNotificationScheduler final : public NotificationScheduler {
public:
    // The host's launch option: this run was opened by a tap on that id.
    static void SetLaunchNotification(std::optional<int> id);

    void Initialize(std::vector<NotificationChannel> channels) override;
    std::optional<LocalNotification> CreateNotification() override;
    std::shared_ptr<PendingNotification> Schedule(const LocalNotification& notification) override;
    void CancelAllNotifications() override;
    std::optional<LocalNotification> LastRespondedNotification() override;

private:
    void Write() const;
};

class FakeNotificationScheduler final : public NotificationScheduler {
public:
    void Initialize(std::vector<NotificationChannel> channels) override;
    std::optional<LocalNotification> CreateNotification() override;
    std::shared_ptr<PendingNotification> Schedule(const LocalNotification& notification) override;
    void CancelAllNotifications() override;
    std::optional<LocalNotification> LastRespondedNotification() override;

    // Scripted: the notification that opened the application, and whether
    // the scheduler is ready to create notifications.
    std::optional<LocalNotification> opened;
    bool ready = true;
    std::vector<NotificationChannel> channels;
    const std::vector<std::string>& calls() const { return calls_; }

private:
    std::vector<std::string> calls_;
};

// "2026-03-10 10:00:00".
std::string NotificationTimeText(const CivilTime& t);

}  // namespace engine
