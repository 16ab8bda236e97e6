/*
 * Turns two config tables into scheduled notifications on pause and cancels them on resume. Start
 * fills cfgs and msgs; a pause runs SetAllNotificationMessage, which takes a text from
 * getMsgByGroup and a time from DeliveryTime for a row and hands the result to ScheduleReal.
 * isSetNotificaiton ties the two directions together: set when a batch is built and cleared by
 * ClearRoutine, it stops one batch from being scheduled twice. On resume the tapped notification
 * is read before the cancel routine starts.
 */
#include "src/home/notification_message_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "src/config/data_cfg.h"
#include "src/core/storage_mgr.h"
#include "src/service/log_event.h"
#include "src/ui/lang.h"

namespace {

using engine::CivilTime;
using engine::json::Json;
using engine::json::ReadIgnoreCase;

engine::NotificationScheduler& Scheduler() { return engine::Service<engine::NotificationScheduler>::Get(); }

// Wall-clock arithmetic on a local time: days and minutes as the calendar
// counts them, whatever the zone does in between.
CivilTime AddSeconds(const CivilTime& t, int64_t seconds) {
    // The local fields are read as if they were UTC, so no daylight-saving jump can shift the sum:
    // 23:30 plus 3600 seconds is 00:30 the next day. The clock counts in milliseconds, hence the
    // factor 1000.
    return engine::Clock::ToUtc(engine::Clock::FromUtc(t) + seconds * 1000);
}

// Good for ordering two local times against each other; the number is not a real UTC timestamp and
// must not be compared with one.
int64_t Naive(const CivilTime& t) { return engine::Clock::FromUtc(t); }

std::string Text(const engine::LocalNotification& n) {
    return n.id ? std::to_string(*n.id) : std::string();
}

// The bool exists so that the registration runs during static initialisation; the comma expression
// then yields true. The two statics belong to no instance, so a new manager alone would not clear
// them.
const bool kStaticsReset = (engine::RegisterReset([] {
                                 NotificationMessageManager::sEnterType = "app";
                                 NotificationMessageManager::nNotificationId.reset();
                             }),
                             true);

}  // namespace

bool FromJson(const Json& value, NotificationCfg& out) {
    if (!value.is_object()) return false;
    ReadIgnoreCase(value, "id", out.id);
    ReadIgnoreCase(value, "groupId", out.groupId);
    ReadIgnoreCase(value, "isRepeat", out.isRepeat);
    ReadIgnoreCase(value, "repeatHour", out.repeatHour);
    ReadIgnoreCase(value, "delayMin", out.delayMin);
    ReadIgnoreCase(value, "startDayMin", out.startDayMin);
    std::string date;
    // An empty text counts as no date, which leaves the timing to delayMin or startDayMin.
    if (ReadIgnoreCase(value, "date", date) && !date.empty()) {
        Orvel::Time::DateTime d;
        // An unreadable date rejects the whole row; otherwise DeliveryTime would see no date and
        // pick a time from the other fields.
        if (!StorageMgr::ReadIsoText(date, d)) return false;
        // A fixed date in UTC is delivered at its local wall-clock time.
        out.date = d.kind == Orvel::Time::DateTimeKind::Utc ? engine::Clock::ToLocal(engine::Clock::FromUtc(d.time)) : d.time;
    }
    return true;
}

bool FromJson(const Json& value, NotificationMessageCfg& out) {
    if (!value.is_object()) return false;
    ReadIgnoreCase(value, "id", out.id);
    ReadIgnoreCase(value, "groupId", out.groupId);
    ReadIgnoreCase(value, "titleLang", out.titleLang);
    ReadIgnoreCase(value, "titleLangIOS", out.titleLangIOS);
    ReadIgnoreCase(value, "messageLang", out.messageLang);
    ReadIgnoreCase(value, "messageLangIOS", out.messageLangIOS);
    ReadIgnoreCase(value, "bg", out.bg);
    ReadIgnoreCase(value, "bgIOS", out.bgIOS);
    return true;
}

namespace {

// Gives nullopt when the document is missing or is not an array, and an empty list when no row is
// usable. Rows that FromJson refuses are dropped, the rest keep their order.
template <class T>
std::optional<std::vector<T>> LoadList(const std::string& name) {
    std::optional<Json> doc = DataCfg::LoadJson(name);
    if (!doc || !doc->is_array()) return std::nullopt;
    std::vector<T> out;
    for (const Json& row : *doc) {
        T item;
        if (FromJson(row, item)) out.push_back(std::move(item));
    }
    return out;
}

}  // namespace

const std::string& NotificationMessageCfg::title() {
    if (!_title) _title = Lang::GetStringLang(titleLang);
    return *_title;
}

const std::string& NotificationMessageCfg::message() {
    if (!_message) _message = Lang::GetStringLang(messageLang);
    return *_message;
}

// Returned by reference so that EnsureCreated can store into it. The handle reads null once the
// manager is freed, and the next EnsureCreated then builds a new one.
engine::Ref<NotificationMessageManager>& NotificationMessageManager::Instance() {
    static engine::Ref<NotificationMessageManager> instance;
    return instance;
}

NotificationMessageManager* NotificationMessageManager::EnsureCreated() {
    if (NotificationMessageManager* m = Instance().get()) return m;
    engine::GameObject* go = engine::GameObject::Create("NotificationMessageManager");
    engine::DontDestroyOnLoad(go);
    Instance() = go->AddComponent<NotificationMessageManager>();
    return Instance().get();
}

void NotificationMessageManager::Awake() {
    engine::NotificationChannel channel;
    // The same ChannelId goes into each notification's group in SetAllNotificationMessage, so
    // change it before Awake or not at all.
    channel.id = ChannelId;
    channel.name = "Notifications";
    channel.description = "Generic notifications";
    channel.showsBadge = true;
    channel.enableLights = false;
    channel.enableVibration = true;
    channel.highPriority = false;
    channel.importance = 4;
    channel.lockScreenVisibility = 1;
    Scheduler().Initialize({channel});
    Scheduler().onLocalNotificationDelivered.Add(
        engine::Delegate<void(const engine::PendingNotification&)>(this, &NotificationMessageManager::OnDelivered));
    Scheduler().onLocalNotificationExpired.Add(
        engine::Delegate<void(const engine::PendingNotification&)>(this, &NotificationMessageManager::OnExpired));
    // Also cancels what an earlier run left scheduled, since the routine cancels everything and
    // not just this run's batch.
    StartRoutine(ClearRoutine());
    _imageRoutineStarted = false;
}

// The delegates must name the same object and methods as in Awake to match. Left in place, they
// would let the scheduler call into a destroyed component.
void NotificationMessageManager::OnDestroy() {
    Scheduler().onLocalNotificationDelivered.Remove(
        engine::Delegate<void(const engine::PendingNotification&)>(this, &NotificationMessageManager::OnDelivered));
    Scheduler().onLocalNotificationExpired.Remove(
        engine::Delegate<void(const engine::PendingNotification&)>(this, &NotificationMessageManager::OnExpired));
}

void NotificationMessageManager::Start() {
    // Until this has run cfgs holds nothing, and a pause schedules nothing.
    cfgs = LoadList<NotificationCfg>("cfbt_notification");
    msgs = LoadList<NotificationMessageCfg>("cfbt_notificationMessage");
    GetLastNotification();
    DownloadImages();
}

void NotificationMessageManager::GetLastNotification() {
    std::optional<engine::LocalNotification> opened = Scheduler().LastRespondedNotification();
    // Reset first, so a push reported earlier does not stick when the game is next entered without
    // a tap. nNotificationId is left alone in that case, so read it only while sEnterType is
    // "push".
    sEnterType = "app";
    if (opened) {
        nNotificationId = opened->id;
        if (opened->id) {
            engine::LogInfo("NotificationMessageManager 收到通知" + std::to_string(*opened->id));
            engine::LogInfo("NotificationMessageManager 收到通知" + opened->title);
            engine::LogInfo("NotificationMessageManager 收到通知" + opened->body);
            sEnterType = "push";
        }
    }
    LogEvent::I().Track("").Add("LoginType", sEnterType).UserSet();
}

// Picks at random among the rows of the group; null when the tables are not loaded or the group
// has no row. The pointer leads into msgs and dies when that list is rebuilt.
NotificationMessageCfg* NotificationMessageManager::getMsgByGroup(int groupId) {
    if (!msgs) return nullptr;
    std::vector<NotificationMessageCfg*> group;
    for (NotificationMessageCfg& m : *msgs)
        if (m.groupId == groupId) group.push_back(&m);
    if (group.empty()) return nullptr;
    // The upper bound is exclusive: a group of three draws 0, 1 or 2.
    return group[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(group.size())))];
}

// The first rule that applies wins: the fixed date, then the delay, then the minute of the day. A
// fixed date that is not later than now gives nullopt and does not fall through to the other two.
std::optional<CivilTime> NotificationMessageManager::DeliveryTime(const NotificationCfg& row, const CivilTime& now) {
    if (row.date) {
        if (Naive(*row.date) > Naive(now)) return row.date;
        return std::nullopt;
    }
    // With delayMin 90 at 14:20 this adds 5400 seconds and gives 15:50.
    if (row.delayMin >= 1) return AddSeconds(now, static_cast<int64_t>(row.delayMin) * 60);
    CivilTime midnight = now;
    midnight.hour = midnight.minute = midnight.second = midnight.millisecond = 0;
    CivilTime t = AddSeconds(midnight, static_cast<int64_t>(row.startDayMin) * 60);
    // With startDayMin 480 the time is 08:00; at 09:15, or at 08:00 sharp, it moves to 08:00
    // tomorrow. One day is enough as long as startDayMin is not negative.
    if (Naive(t) <= Naive(now)) t = AddSeconds(t, 86400);
    return t;
}

void NotificationMessageManager::SetAllNotificationMessage() {
    if (isSetNotificaiton || !cfgs || cfgs->empty()) return;
    // Set before the loop, so it holds even when every row ends up skipped.
    isSetNotificaiton = true;
    for (const NotificationCfg& row : *cfgs) {
        NotificationMessageCfg* msg = getMsgByGroup(row.groupId);
        if (!msg) continue;
        std::optional<engine::LocalNotification> notification = Scheduler().CreateNotification();
        if (!notification) continue;
        notification->id = row.id;
        notification->title = msg->title();
        notification->body = msg->message();
        notification->group = ChannelId;
        notification->badgeNumber = 1;
        notification->autoCancel = true;
        notification->largeIcon = msg->getBg().empty() ? std::string("_no") : msg->getBg();
        // Rows without a valid time are dropped here, before anything reaches the scheduler.
        std::optional<CivilTime> at = DeliveryTime(row, engine::Clock::LocalNow());
        if (!at) continue;
        notification->deliveryTime = at;
        // Widened before the multiplication so that large hour counts do not overflow an int; 24
        // hours become 86400 seconds.
        if (row.isRepeat) notification->repeatIntervalSeconds = static_cast<int64_t>(row.repeatHour) * 3600;
        ScheduleReal(false, *at, row.isRepeat, *notification);
        engine::LogInfo("NotificationMessageManager ScheduleNotification:  " + std::to_string(row.id));
    }
}

// Time and repeat interval already sit in the notification, so the first three arguments are not
// read. When Schedule returns no entry there is nothing to mark.
void NotificationMessageManager::ScheduleReal(bool, CivilTime, bool, const engine::LocalNotification& notification) {
    if (auto entry = Scheduler().Schedule(notification)) entry->reschedule = true;
}

void NotificationMessageManager::OnApplicationPause(bool paused) {
    if (paused) {
        engine::LogInfo("NotificationMessageManager  发送通知 ");
        SetAllNotificationMessage();
        return;
    }
    // Needs the flag as the pause left it, so it must come before the routine that clears it.
    // Without a batch this is skipped; the first entry is reported by Start.
    if (isSetNotificaiton) GetLastNotification();
    CleanNotification();
    engine::LogInfo("NotificationMessageManager no pause");
}

void NotificationMessageManager::CleanNotification() { StartRoutine(ClearRoutine()); }

// Shared by Awake and every resume. Clearing the flag lets the next pause build a batch, and
// cancelling the old one keeps its rows from being delivered beside the new ones.
engine::Routine NotificationMessageManager::ClearRoutine() {
    co_await engine::WaitForFixedUpdate{};
    isSetNotificaiton = false;
    Scheduler().CancelAllNotifications();
    DownloadImages();
}

void NotificationMessageManager::DownloadImages() {
    // The phone build prepares no pictures: the routine ends at once, and
    // its finished handle keeps later calls from starting another.
    if (_imageRoutineStarted) return;
    _imageRoutineStarted = true;
    StartRoutine(DownloadImagesRoutine());
}

// The co_return is what makes this a coroutine and so gives the caller a Routine to start.
engine::Routine NotificationMessageManager::DownloadImagesRoutine() { co_return; }

// Logs only; a missing id or delivery time is written as empty text.
void NotificationMessageManager::OnDelivered(const engine::PendingNotification& entry) {
    const engine::LocalNotification& n = entry.notification;
    engine::LogInfo("NotificationMessageManager OnDelivered: " + Text(n));
    engine::LogInfo("NotificationMessageManager OnDelivered: " +
                    (n.deliveryTime ? engine::NotificationTimeText(*n.deliveryTime) : std::string()));
    engine::LogInfo("NotificationMessageManager OnDelivered: " + n.body);
}

void NotificationMessageManager::OnExpired(const engine::PendingNotification& entry) {
    const engine::LocalNotification& n = entry.notification;
    engine::LogInfo("NotificationMessageManager OnExpired: " + Text(n));
    engine::LogInfo("NotificationMessageManager OnExpired: " +
                    (n.deliveryTime ? engine::NotificationTimeText(*n.deliveryTime) : std::string()));
    engine::LogInfo("NotificationMessageManager OnExpired: " + n.body);
}
