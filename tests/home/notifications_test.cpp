// Local notifications against a recording scheduler and the harness's
// local clock: delivery times, scheduling on pause, the cancel one fixed
// step after the return, and the entry type of a launch.
#include "src/home/notification_message_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/bridge/local_notifications.h"
#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "src/config/config_source.h"
#include "tests/support/world.h"

namespace {

using engine::CivilTime;
using shelftest::World;

// Seconds and the two fields after them are zero, so expected times fall on whole minutes.
CivilTime At(int y, int mo, int d, int h, int mi) { return CivilTime{y, mo, d, h, mi, 0, 0, 0}; }

// Compares down to the second and leaves out the last two fields of CivilTime, so a difference
// there does not fail a case.
bool Same(const CivilTime& a, const CivilTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

TEST(Notifications, DeliveryTimeRules) {
    World world;
    NotificationCfg daily;
    // Minutes from midnight: 600 is 10:00. The table shows the comparison is strict, since at
    // exactly 10:00 the delivery moves to the next day.
    daily.startDayMin = 600;
    NotificationCfg late;
    // 1500 minutes is 25 hours, so from the 10th the delivery is 01:00 on the 11th. The value runs
    // past the day instead of wrapping back to 01:00 today.
    late.startDayMin = 1500;
    NotificationCfg delayed;
    delayed.delayMin = 30;
    // Set together with a delay to show that the delay wins: 23:50 plus 30 minutes gives 00:20,
    // and 10:00 plays no part.
    delayed.startDayMin = 600;
    NotificationCfg fixed;
    fixed.date = At(2026, 3, 10, 8, 0);
    // Repeating does not revive a date that has passed: this row still yields no time.
    fixed.isRepeat = true;
    fixed.repeatHour = 24;
    NotificationCfg future;
    future.date = At(2026, 3, 12, 8, 0);
    struct Case {
        const char* what;
        const NotificationCfg* row;
        CivilTime now;
        // Empty means that the row must not be scheduled at all.
        std::optional<CivilTime> at;
    };
    const Case cases[] = {
        {"before the time of day", &daily, At(2026, 3, 10, 9, 0), At(2026, 3, 10, 10, 0)},
        {"at the time of day", &daily, At(2026, 3, 10, 10, 0), At(2026, 3, 11, 10, 0)},
        {"after the time of day", &daily, At(2026, 3, 10, 11, 0), At(2026, 3, 11, 10, 0)},
        {"past midnight already later", &late, At(2026, 3, 10, 9, 0), At(2026, 3, 11, 1, 0)},
        {"delay over midnight", &delayed, At(2026, 3, 10, 23, 50), At(2026, 3, 11, 0, 20)},
        {"delay over a month end", &delayed, At(2026, 3, 31, 23, 50), At(2026, 4, 1, 0, 20)},
        {"fixed date passed", &fixed, At(2026, 3, 10, 9, 0), std::nullopt},
        {"fixed date ahead", &future, At(2026, 3, 10, 9, 0), At(2026, 3, 12, 8, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<CivilTime> at = NotificationMessageManager::DeliveryTime(*c.row, c.now);
        // Must be an ASSERT: once both sides agree on having a value, reading c.at inside the
        // branch is valid.
        ASSERT_EQ(at.has_value(), c.at.has_value());
        if (at) {
            EXPECT_TRUE(Same(*at, *c.at)) << engine::NotificationTimeText(*at);
        }
    }
}

class NotificationRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Shanghai is eight hours ahead of UTC, so the 01:00 UTC set below reads as 09:00 on the
        // local clock.
        world.clock().SetZone("Asia/Shanghai");
        // 09:00 local.
        world.clock().SetUtcMs(World::UtcMs(2026, 3, 10, 1, 0, 0));
        Orvel::CSVConfig::ConfigSource::SetCurrent(config);
        // Four rows, of which two can be scheduled. Row 1 is due at 10:00 every 24 hours and row 4
        // half an hour after the pause; group 9 of row 2 has no message and the date of row 3 is
        // over.
        config->Set("config/json/cfbt_notification", R"([
            {"id": 1, "groupId": 1, "isRepeat": true, "repeatHour": 24, "date": null, "delayMin": 0, "startDayMin": 600},
            {"id": 2, "groupId": 9, "isRepeat": false, "repeatHour": 0, "delayMin": 5, "startDayMin": 0},
            {"id": 3, "groupId": 2, "isRepeat": true, "repeatHour": 24, "date": "2026-03-01T10:00:00", "delayMin": 0, "startDayMin": 0},
            {"id": 4, "groupId": 2, "isRepeat": false, "repeatHour": 0, "date": null, "delayMin": 30, "startDayMin": 0}])");
        config->Set("config/json/cfbt_notificationMessage", R"([
            {"id": 1, "groupId": 1, "titleLang": "English=Come back", "messageLang": "English=Shelves wait", "bg": ""},
            {"id": 2, "groupId": 2, "titleLang": "English=Lives", "messageLang": "English=Full again", "bg": "icon_life"}])");
        engine::Service<engine::NotificationScheduler>::Install(scheduler);
    }
    // Anything the manager reads at its start, such as the rows or an opened notification, must be
    // set before this call. The two frames let its start-up work finish before a test pauses the
    // world.
    NotificationMessageManager* Create() {
        auto* m = NotificationMessageManager::EnsureCreated();
        world.Step(2);
        return m;
    }
    // Turns each pending entry into one line: id, time, large icon, then the repeat interval and
    // an r for reschedule where they apply. Every entry needs an id and a delivery time, as both
    // are dereferenced unchecked.
    std::vector<std::string> Scheduled() const {
        std::vector<std::string> out;
        for (const auto& p : scheduler->Pending()) {
            const auto& n = p->notification;
            out.push_back(std::to_string(*n.id) + " " + engine::NotificationTimeText(*n.deliveryTime) + " " +
                          n.largeIcon + (n.repeatIntervalSeconds ? " every " + std::to_string(*n.repeatIntervalSeconds) : "") +
                          (p->reschedule ? " r" : ""));
        }
        return out;
    }

    World world;
    std::shared_ptr<Orvel::CSVConfig::MemoryConfigSource> config = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    std::shared_ptr<engine::FakeNotificationScheduler> scheduler = std::make_shared<engine::FakeNotificationScheduler>();
};

TEST_F(NotificationRun, PauseSchedulesEachRowOnceAndResumeCancelsOneFixedStepLater) {
    NotificationMessageManager* m = Create();
    ASSERT_EQ(scheduler->channels.size(), 1u);
    EXPECT_EQ(scheduler->channels[0].id, "GameChannel");
    EXPECT_EQ(scheduler->channels[0].importance, 4);
    world.Pause();
    // The row without messages and the passed fixed date are skipped.
    const std::vector<std::string> expected{"1 2026-03-10 10:00:00 _no every 86400 r",
                                            "4 2026-03-10 09:30:00 icon_life r"};
    // Row 1 gives 24 × 3600 = 86400 seconds and the icon _no for its empty bg; row 4 gives 09:00 +
    // 30 minutes. The list keeps the order of the rows, not of the times, so 10:00 stands before
    // 09:30.
    EXPECT_EQ(Scheduled(), expected);
    EXPECT_EQ(scheduler->Pending()[0]->notification.title, "Come back");
    EXPECT_EQ(scheduler->Pending()[0]->notification.group, "GameChannel");
    EXPECT_EQ(scheduler->Pending()[0]->notification.badgeNumber, 1);
    world.Pause();
    EXPECT_EQ(Scheduled(), expected) << "a second pause schedules nothing";

    world.Resume();
    // The flag outlives the resume and is cleared together with the cancel in a later fixed step;
    // while it is set, a further pause schedules nothing.
    EXPECT_TRUE(m->isSetNotificaiton);
    EXPECT_EQ(scheduler->Pending().size(), 2u) << "not in the same step";
    // Fixed steps come every 0.02 s: one frame of 1/64 s may run none.
    for (int i = 0; i < 4 && m->isSetNotificaiton; ++i) world.Step(1, 0.01);
    // Up to four frames of 0.01 s make 0.04 s, enough for a fixed step of 0.02 s to fall among
    // them.
    EXPECT_FALSE(m->isSetNotificaiton);
    EXPECT_TRUE(scheduler->Pending().empty());
    int cancels = 0;
    for (const auto& c : scheduler->calls()) cancels += c == "Notifications.CancelAllNotifications()";
    EXPECT_EQ(cancels, 2) << "once after creation, once after the return";
    world.Pause();
    EXPECT_EQ(Scheduled().size(), 2u) << "scheduled again after the return";
}

TEST_F(NotificationRun, EntryTypeIsPushWithTheIdOfTheTappedNotification) {
    engine::LocalNotification opened;
    opened.id = 7;
    opened.title = "Come back";
    // The opened notification has to be in the scheduler before the manager is created, because
    // the entry type is settled during start-up.
    scheduler->opened = opened;
    Create();
    EXPECT_EQ(NotificationMessageManager::sEnterType, "push");
    EXPECT_EQ(NotificationMessageManager::nNotificationId, 7);
    EXPECT_TRUE(world.Logged("NotificationMessageManager 收到通知7"));
    bool reported = false;
    // The default for LoginType lets userSet calls without that property pass by instead of
    // throwing.
    for (const auto& r : world.analytics().calls())
        if (r.call == "userSet" && r.Properties().value("LoginType", "") == "push") reported = true;
    EXPECT_TRUE(reported);
}

TEST_F(NotificationRun, LauncherStartIsApp) {
    Create();
    EXPECT_EQ(NotificationMessageManager::sEnterType, "app");
    EXPECT_FALSE(NotificationMessageManager::nNotificationId);
}

TEST_F(NotificationRun, NoScheduleWithoutRowsAndTheFlagStaysClear) {
    // Replaces the rows from SetUp before the manager exists. The flag therefore records that
    // something was scheduled, not merely that the game was paused.
    config->Set("config/json/cfbt_notification", "[]");
    NotificationMessageManager* m = Create();
    world.Pause();
    EXPECT_FALSE(m->isSetNotificaiton);
    EXPECT_TRUE(scheduler->Pending().empty());
}

// The desktop scheduler keeps the pending set in the data folder, and a
// run started from notification 7 reports it with the texts kept there.
TEST(DesktopNotifications, RecordsThePendingSetAndReportsTheLaunchNotification) {
    World world;
    engine::DesktopNotificationScheduler desktop;
    desktop.Initialize({});
    engine::LocalNotification n;
    n.id = 7;
    n.title = "Lives";
    n.body = "Full again";
    n.deliveryTime = At(2026, 3, 10, 10, 0);
    // The file is read right after this call, so scheduling has to write it at once and not at
    // shutdown.
    desktop.Schedule(n);
    const auto file = std::filesystem::path(engine::Application::persistentDataPath()) / "notifications.json";
    std::optional<std::string> text = engine::ReadWholeFile(file);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("2026-03-10 10:00:00"), std::string::npos);

    engine::DesktopNotificationScheduler::SetLaunchNotification(7);
    // A second scheduler plays the next run: it shares no member with the first, so the texts it
    // reports must come from the file.
    engine::DesktopNotificationScheduler next;
    next.Initialize({});
    std::optional<engine::LocalNotification> opened = next.LastRespondedNotification();
    // The launch id is static and would reach later tests. It is cleared before the assertions,
    // since a failing ASSERT leaves the test at once.
    engine::DesktopNotificationScheduler::SetLaunchNotification(std::nullopt);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id, 7);
    EXPECT_EQ(opened->body, "Full again");
    next.CancelAllNotifications();
    // Cancelling leaves an empty list in the file; a missing file would read as an empty string
    // and fail here.
    EXPECT_EQ(engine::ReadWholeFile(file).value_or(""), "[]");
    EXPECT_FALSE(next.LastRespondedNotification());
}

}  // namespace
