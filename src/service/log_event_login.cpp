/*
 * Records an application start and sends the login dialogs' events. Init raises the open count,
 * does the once-a-day work if the day number changed, saves, sends "Start_Login" and the user
 * properties, and last updates the day gap for dynamic difficulty. The counters are raised before
 * the reports that read them, so that order has to stay. The LogIn methods are independent of this
 * and each send one event built from their arguments.
 */
#include "src/service/log_event_login.h"

#include <cstdint>

#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/text/format.h"
#include "src/core/time_utils.h"
#include "src/service/log_event.h"
#include "src/service/log_event_item.h"
#include "src/service/log_event_neighbours.h"
#include "src/service/log_event_records.h"

namespace {

namespace rec = log_event_records;
using Orvel::Time::DateTime;
using Orvel::Time::TimeUtils;

engine::ResetSlot<bool>& Started() {
    static engine::ResetSlot<bool> started(false);
    return started;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// 1 for 1 January.
int DayOfYear(const engine::CivilTime& t) {
    // Days before each month in a common year; March's 59 is 31 + 28.
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // A month outside 1 to 12 is read as January, which keeps the table index in range.
    const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
    // The leap day counts only from March on: 1 March is 59 + 1 = 60 in 2023 and 59 + 1 + 1 = 61
    // in 2024.
    return kBefore[month - 1] + t.day + (month > 2 && IsLeapYear(t.year) ? 1 : 0);
}

// The date alone, as seconds on its own reading.
int64_t DateSeconds(engine::CivilTime t) {
    t.hour = t.minute = t.second = t.millisecond = 0;
    return TimeUtils::TotalSeconds(DateTime{t, Orvel::Time::DateTimeKind::Unspecified});
}

// Whole calendar days from the stored local stamp's date to today's; the
// stamp becomes now.
void LoginFixDay(const DateTime& now) {
    if (!DB::User) return;
    const int64_t nowSeconds = TimeUtils::TotalSeconds(now);
    int64_t stamp = DB::User->DifficultyLoginTimestamp();
    // With no stamp yet, the gap becomes 0 days and no login fix is handed over.
    if (stamp == 0) stamp = nowSeconds;
    const DateTime then = TimeUtils::GetDateTimeBySeconds(stamp);
    // Comparing dates rather than times makes 23:50 to 00:10 the next day count as 1, and 00:10 to
    // 23:50 on the same day as 0.
    const int64_t days = (DateSeconds(now.time) - DateSeconds(then.time)) / TimeUtils::SecondsPerDay;
    if (days > 0) engine::Service<IDifficultyFacts>::Get().SetLoginFixDay(static_cast<int>(days));
    DB::User->DifficultyLoginTimestamp(nowSeconds);
}

}  // namespace

void LogEventLogin::Init() {
    if (*Started()) {
        engine::LogWarning("LogEventLogin.Init runs once per process; this call is ignored");
        return;
    }
    DataCenter::AdsData* ads = DB::AdsData;
    // Returns before the started flag is set, so a call made too early does not use up the single
    // run.
    if (!ads) {
        engine::LogError("LogEventLogin.Init: the player records do not exist yet; nothing recorded");
        return;
    }
    *Started() = true;
    LogEventItem::Init();
    LogEvent& log = LogEvent::I();
    ads->OpenAppCount(ads->OpenAppCount() + 1);

    const DateTime local = TimeUtils::LocalNow();
    // The day number comes from UTC, while the texts and stamps below use local time. At UTC+8,
    // 07:00 on 2 March still has the number of 1 March.
    const int today = DayOfYear(TimeUtils::UtcNow().time);
    // Tests for a different number, not a larger one, because the number falls back to 1 at New
    // Year.
    if (today != ads->LastLoginDay()) {
        // Written only while empty, so later days leave the first recorded midnight in place.
        if (DB::Track && DB::Track->BuyInterval().empty()) {
            engine::CivilTime midnight = local.time;
            midnight.hour = midnight.minute = midnight.second = midnight.millisecond = 0;
            DB::Track->BuyInterval(TimeUtils::ToStringFull(DateTime{midnight, local.kind}));
        }
        ads->LastLoginDay(today);
        // Counts days with a start, not days elapsed: starts on the 1st, 2nd and 5th give 3. The
        // event below reads the raised value.
        ads->PlayDays(ads->PlayDays() + 1);
        if (DB::Account) DB::Account->PopLoginTimes(0);
        log.Track("LoginDaily_Firstday").Add("day", ads->PlayDays()).Send(true);
        if (DB::User) DB::User->SetMonthIssue(engine::text::Format("{0:yyyy-MM}", local.time));
    }

    const std::string loginTime = engine::text::Format("{0:yyyy-MM-dd HH:mm:ss}", local.time);
    ads->LoginTime(loginTime);
    engine::Service<engine::PrefStore>::Get().Save();

    const ILaunchFacts& launch = engine::Service<ILaunchFacts>::Get();
    const bool push = launch.OpenedByNotification();
    // Relies on the count having been raised above, so the first start reads 1 here.
    const bool firstOpen = ads->OpenAppCount() == 1;
    // Kept in a variable because PushID is added only when a notification opened the application
    // and its id is known.
    LogEvent::Builder start = log.Track("Start_Login");
    start.Add("LogType", push ? "push" : "app").Add("FirstBegin", firstOpen).IsNew();
    if (push) {
        if (std::optional<int> id = launch.NotificationId()) start.Add("PushID", *id);
    }
    start.Send(true);

    engine::Device& device = engine::Device::Current();
    // May be null; Avatar, Music and Sound then all report false.
    DataCenter::Settings* settings = DB::Settings;
    log.Track("")
        .Add("LoginType", "app")
        .Add("OpenNum", ads->OpenAppCount())
        .Add("PlayDays", ads->PlayDays())
        .Add("NowVersion", device.AppVersion())
        .Add("MaxLevel", rec::MaxPassedLevel())
        .Add("isBattlePassUser", DB::BattlePass && DB::BattlePass->IsBought())
        .Add("Avatar", settings && settings->UseTheme())
        .Add("Music", settings && settings->BMusic() ? "true" : "false")
        .Add("Sound", settings && settings->BSound() ? "true" : "false")
        .Add("AccountID", rec::UserId())
        .ResourceVersion()
        .Add("nickname", DB::Account ? DB::Account->GetName() : std::string())
        .UserSet();

    if (firstOpen) {
        log.Track("")
            .Add("LoginTime", loginTime)
            .Add("GameVersion", device.AppVersion())
            .Add("PhoneModel", device.Model())
            .Add("OSVersion", device.OperatingSystem())
            .UserSetOnce();
    }

    // Passes local time because the stored stamp is local too; mixing in UTC could shift the date
    // by a day.
    LoginFixDay(local);
}

void LogEventLogin::LogInClick(const std::string& openWay) {
    LogEvent::I().Track("LogIn_Click").CommonAttr(true).Add("OpenWay", openWay).ResourceVersion().Send(false);
}

void LogEventLogin::LogInChoose(const std::string& openWay, const std::string& logInType) {
    LogEvent::I()
        .Track("LogIn_Choose")
        .CommonAttr(true)
        .Add("OpenWay", openWay)
        .ResourceVersion()
        .Add("LogInType", logInType)
        .Send(false);
}

void LogEventLogin::LogInFinish(const std::string& logInType) {
    LogEvent::I().Track("LogIn_Finish").CommonAttr(true).ResourceVersion().Add("LogInType", logInType).Send(false);
}

void LogEventLogin::LogInOut(const std::string& logInType) {
    LogEvent::I().Track("LogIn_Out").CommonAttr(true).ResourceVersion().Add("LogInType", logInType).Send(false);
}
