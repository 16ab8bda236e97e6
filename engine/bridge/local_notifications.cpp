/*
 * Keeps the desktop's scheduled notifications in memory and mirrors them to a JSON file, rewriting
 * the whole file after each schedule or cancel so that the next run's Initialize can read them
 * back. The id of the tapped notification lives outside any scheduler, and
 * LastRespondedNotification joins it with the pending set to recover the texts. The fake touches
 * no file: it records its calls and answers from fields the test sets.
 */
#include "engine/bridge/local_notifications.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/core/kernel.h"
#include "engine/json/json.h"
#include "engine/log/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Process-wide, so the host can set the id before a scheduler exists and it outlasts a replaced
// one.
std::optional<int>& LaunchId() {
    static std::optional<int> id;
    return id;
}

constexpr const char* kFile = "notifications.json";

// Initialising this constant registers the reset during static initialisation; the comma
// expression drops the call's own result and yields true.
const bool kLaunchReset = (RegisterReset([] { LaunchId().reset(); }), true);

std::string Optional(const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("none"); }

// Unset optionals are written as null, so every entry has the same keys; FromJson's type checks
// skip a null id.
json::OrderedJson ToJson(const LocalNotification& n) {
    json::OrderedJson j = json::OrderedJson::object();
    j["id"] = n.id ? json::OrderedJson(*n.id) : json::OrderedJson();
    j["title"] = n.title;
    j["body"] = n.body;
    j["group"] = n.group;
    j["badgeNumber"] = n.badgeNumber ? json::OrderedJson(*n.badgeNumber) : json::OrderedJson();
    j["autoCancel"] = n.autoCancel;
    j["deliveryTime"] = n.deliveryTime ? json::OrderedJson(NotificationTimeText(*n.deliveryTime)) : json::OrderedJson();
    j["repeatIntervalSeconds"] =
        n.repeatIntervalSeconds ? json::OrderedJson(*n.repeatIntervalSeconds) : json::OrderedJson();
    j["largeIcon"] = n.largeIcon;
    return j;
}

// Only what a tap needs back: the id and the texts.
LocalNotification FromJson(const json::OrderedJson& j) {
    LocalNotification n;
    // A missing or wrongly typed value leaves the field at its default instead of rejecting the
    // entry.
    if (const auto* id = json::Find(j, "id"); id && id->is_number_integer()) n.id = id->get<int>();
    if (const auto* t = json::Find(j, "title"); t && t->is_string()) n.title = t->get<std::string>();
    if (const auto* b = json::Find(j, "body"); b && b->is_string()) n.body = b->get<std::string>();
    return n;
}

// Id 7 titled "Hi" with a 60 second repeat gives "id 7, at 2026-03-10 10:00:00, every 60 s: Hi";
// with no repeat the "every" part is left out.
std::string Line(const LocalNotification& n) {
    return "id " + Optional(n.id) + ", at " + (n.deliveryTime ? NotificationTimeText(*n.deliveryTime) : "none") +
           (n.repeatIntervalSeconds ? ", every " + std::to_string(*n.repeatIntervalSeconds) + " s" : "") + ": " +
           n.title;
}

}  // namespace

std::string NotificationTimeText(const CivilTime& t) {
    char buf[32];
    // Zero padding keeps the width fixed for four-digit years: 9 March 2026, 7:05 becomes
    // "2026-03-09 07:05:00", 19 characters. Wilder values are cut to the buffer, not written past
    // it.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// ---- desktop ----

void DesktopNotificationScheduler::SetLaunchNotification(std::optional<int> id) { LaunchId() = id; }

void DesktopNotificationScheduler::Initialize(std::vector<NotificationChannel> /*channels*/) {
    // Set before the early returns below, so a missing folder or file still leaves the scheduler
    // able to create notifications.
    initialized_ = true;
    // What the last run left scheduled, until the game cancels it.
    pending_.clear();
    const std::string& dir = Application::persistentDataPath();
    if (dir.empty()) return;
    std::optional<std::string> text = ReadWholeFile(fs::path(dir) / kFile);
    json::OrderedJson doc;
    // A missing file, broken JSON or a top level that is not an array all mean starting with an
    // empty set.
    if (!text || !json::Parse(*text, doc) || !doc.is_array()) return;
    for (const auto& j : doc)
        if (j.is_object()) pending_.push_back(std::make_shared<PendingNotification>(PendingNotification{FromJson(j)}));
}

std::optional<LocalNotification> DesktopNotificationScheduler::CreateNotification() {
    if (!initialized_) return std::nullopt;
    return LocalNotification{};
}

// The returned entry is the same object the pending set holds, so a caller's later edits show in
// Pending() and texts reach the file at the next Write. The reschedule flag stays in memory, as
// ToJson does not write it.
std::shared_ptr<PendingNotification> DesktopNotificationScheduler::Schedule(const LocalNotification& notification) {
    auto entry = std::make_shared<PendingNotification>(PendingNotification{notification});
    pending_.push_back(entry);
    LogInfo("Notifications: scheduled " + Line(notification));
    Write();
    return entry;
}

void DesktopNotificationScheduler::CancelAllNotifications() {
    pending_.clear();
    // Stores an empty array, so the next run does not bring the cancelled entries back.
    Write();
}

std::optional<LocalNotification> DesktopNotificationScheduler::LastRespondedNotification() {
    // Needed before the comparison below: two empty optionals compare equal, so without it an
    // entry with no id would pass for the tapped one.
    if (!LaunchId()) return std::nullopt;
    for (const auto& p : pending_)
        if (p->notification.id == LaunchId()) return p->notification;
    // The tapped id is no longer pending, for instance after a cancel, so the caller gets the id
    // with empty texts.
    LocalNotification n;
    n.id = LaunchId();
    return n;
}

void DesktopNotificationScheduler::Write() const {
    const std::string& dir = Application::persistentDataPath();
    if (dir.empty()) return;
    json::OrderedJson doc = json::OrderedJson::array();
    for (const auto& p : pending_) doc.push_back(ToJson(p->notification));
    // A failed write leaves the pending set untouched, and the next schedule or cancel writes it
    // in full again.
    if (!WriteFileReplacing(fs::path(dir) / kFile, json::Dump(doc, 2)))
        LogWarning(std::string("Notifications: cannot write ") + kFile);
}

// ---- fake ----

void FakeNotificationScheduler::Initialize(std::vector<NotificationChannel> list) {
    initialized_ = true;
    calls_.push_back("Notifications.Initialize(" + std::to_string(list.size()) + ")");
    channels = std::move(list);
}

std::optional<LocalNotification> FakeNotificationScheduler::CreateNotification() {
    calls_.push_back("Notifications.CreateNotification()");
    // The call is recorded even when refused; the test needs both Initialize and ready to get a
    // notification.
    if (!initialized_ || !ready) return std::nullopt;
    return LocalNotification{};
}

std::shared_ptr<PendingNotification> FakeNotificationScheduler::Schedule(const LocalNotification& notification) {
    calls_.push_back("Notifications.Schedule(" + Line(notification) + ")");
    auto entry = std::make_shared<PendingNotification>(PendingNotification{notification});
    pending_.push_back(entry);
    return entry;
}

void FakeNotificationScheduler::CancelAllNotifications() {
    calls_.push_back("Notifications.CancelAllNotifications()");
    pending_.clear();
}

std::optional<LocalNotification> FakeNotificationScheduler::LastRespondedNotification() {
    calls_.push_back("Notifications.LastRespondedNotification()");
    return opened;
}

}  // namespace engine
