// Local notifications while the game is in the background. One
// NotificationMessageManager lives for the whole run (the app places it at
// start-up): going to the background schedules one notification per row
// of "cfbt_notification" with a random text of the row's message group
// ("cfbt_notificationMessage"); coming back cancels them one fixed step
// later. It also tells the login analytics whether a notification tap
// opened the game (sEnterType "push" with nNotificationId, else "app").
//
//   NotificationMessageManager::EnsureCreated();          // at start-up
//   if (NotificationMessageManager::sEnterType == "push") ...
//
// Delivery times are local wall-clock times from the engine clock. Main
// thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/local_notifications.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/json/json.h"

struct NotificationCfg {
    int id = 0;
    int groupId = 0;
    bool isRepeat = false;
    int repeatHour = 0;
    // Local date and time; none when null or absent.
    std::optional<engine::CivilTime> date;
    int delayMin = 0;
    int startDayMin = 0;
};

class NotificationMessageCfg {
public:
    int id = 0;
    int groupId = 0;
    std::string titleLang;
    std::string titleLangIOS;
    std::string messageLang;
    std::string messageLangIOS;
    std::string bg;
    std::string bgIOS;

    // The current language's texts, picked on first use and kept for the run.
    const std::string& title();
    const std::string& message();
    const std::string& getBg() const { return bg; }

private:
    std::optional<std::string> _title;
    std::optional<std::string> _message;
};

bool FromJson(const engine::json::Json& value, NotificationCfg& out);
bool FromJson(const engine::json::Json& value, NotificationMessageCfg& out);

class NotificationMessageManager : public engine::Component {
public:
    static inline std::string sEnterType = "app";
    static inline std::optional<int> nNotificationId;

    std::string ChannelId = "GameChannel";
    bool isSetNotificaiton = false;
    std::optional<std::vector<NotificationMessageCfg>> msgs;
    std::optional<std::vector<NotificationCfg>> cfgs;

    // The run's one manager: created on the first call, kept across scene
    // loads; later calls give the same one.
    static NotificationMessageManager* EnsureCreated();

    void SetAllNotificationMessage();
    void GetLastNotification();
    NotificationMessageCfg* getMsgByGroup(int groupId);
    void CleanNotification();
    void DownloadImages();
    void ScheduleReal(bool isImage, engine::CivilTime newDate, bool repeat, const engine::LocalNotification& notification);
    // When a row's notification is delivered, from the local time now.
    static std::optional<engine::CivilTime> DeliveryTime(const NotificationCfg& row, const engine::CivilTime& now);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    engine::Routine ClearRoutine();
    engine::Routine DownloadImagesRoutine();
    void OnDelivered(const engine::PendingNotification& entry);
    void OnExpired(const engine::PendingNotification& entry);
    bool _imageRoutineStarted = false;
    static engine::Ref<NotificationMessageManager>& Instance();
};
