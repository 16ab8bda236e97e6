// The operations the records add: the account's names and refresh, the
// user's levels and month-issue stars, achievements, the gift stalls' store
// indexes and the list views of the economy records.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/prefs/pref_store.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "tests/data/records_support.h"
#include "tests/support/world.h"

namespace {

// Asks the service for the store on each call, so the tests hold no reference that could outlive a
// replaced store.
engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

// Member order matters: the world is built first, so it is in place when the constructor body runs
// DB::Init(). The queue may be built before that call because, without a servlet argument, it
// looks up DB::Servlet() each time it is used.
struct RecordsWorld {
    shelftest::World w;
    recordtest::PendingUploads queue;

    RecordsWorld() {
        DB::Init();
        // Changes made while logged out are stored but not queued, so without this flag the
        // expectations on upload lines would find nothing.
        DB::Servlet().bLogined = true;
    }
};

// A sign-in source the test can switch: pAuth() returns null until auth is filled, which stands
// for nobody being signed in. The returned pointer refers to this object's own member, so it holds
// only while the source lives and auth keeps a value.
class FixedAuth final : public DataCenter::IAccountAuthSource {
public:
    const DataCenter::AccountAuth* pAuth() const override { return auth ? &*auth : nullptr; }
    std::optional<DataCenter::AccountAuth> auth;
};

TEST(AccountRecord, GeneratedNameIsMadeOnceAndStoredOnTheDeviceOnly) {
    RecordsWorld r;  // 2026-03-10 04:00:00 UTC = 1773115200 s
    DataCenter::Account* account = DB::Account;
    EXPECT_FALSE(account->IsEditorName());
    // The digits are the last eight of the world's clock in seconds: 1773115200 gives 73115200.
    EXPECT_EQ(account->GetName(), "Player73115200");
    EXPECT_EQ(Prefs().GetString("Account.defaultName", ""), "Player73115200");
    EXPECT_TRUE(r.queue.Empty());

    // Five seconds later a newly made name would end in 73115205, so the unchanged result shows
    // that the stored name is used again.
    r.w.clock().AdvanceMs(5000);
    EXPECT_EQ(account->GetName(), "Player73115200");

    account->Name("Mia");
    EXPECT_TRUE(account->IsEditorName());
    EXPECT_EQ(account->GetName(), "Mia");
    // Only the chosen name is queued. The generated one never appears here, although it was stored
    // under Account.defaultName.
    EXPECT_EQ(r.queue.Lines(), (std::vector<std::string>{"Account.name=\"Mia\""}));
}

TEST(AccountRecord, RefreshCopiesOnlyWhatChanged) {
    RecordsWorld r;
    auto device = std::make_unique<engine::FakeDevice>();
    device->uniqueId = "device-1";
    // The device has to be in place before the refresh that succeeds, which takes the account's
    // device id from it.
    engine::Device::SetCurrent(std::move(device));
    auto source = std::make_shared<FixedAuth>();
    // The test keeps its own shared pointer, so it can change the sign-in data after the source is
    // installed.
    engine::Service<DataCenter::IAccountAuthSource>::Install(source);
    DataCenter::Account* account = DB::Account;

    account->RefreshAccount();  // no sign-in: nothing
    EXPECT_TRUE(r.queue.Empty());
    EXPECT_FALSE(Prefs().HasKey("Account.token"));

    // Each value is different, so the checks show which one lands in which field: "u-7" becomes
    // userid, while "ext-9" becomes uid.
    source->auth = DataCenter::AccountAuth{"tok-1", "a@b.c", "Ann", "http://p/1", "google", "u-7", "ext-9"};
    account->RefreshAccount();
    EXPECT_EQ(account->Token(), "tok-1");
    EXPECT_EQ(account->Name(), "Ann");
    EXPECT_EQ(account->Uid(), "ext-9");
    EXPECT_EQ(account->Deviceid(), "device-1");
    EXPECT_EQ(Prefs().GetString("Account.token", ""), "tok-1");
    // AccountToken() returns a callable; the second pair of parentheses calls it to get the token.
    EXPECT_EQ(Orvel::Time::TimeManager::AccountToken()(), "tok-1");  // the server-time request's token
    // The token is Local: every other field is uploaded, in this order.
    EXPECT_EQ(r.queue.Lines(), (std::vector<std::string>{"Account.email=\"a@b.c\"", "Account.photoUrl=\"http://p/1\"",
                                                          "Account.providerid=\"google\"", "Account.userid=\"u-7\"",
                                                          "Account.uid=\"ext-9\"", "Account.name=\"Ann\"",
                                                          "Account.deviceid=\"device-1\""}));

    // The same data again saves only the token; an empty display name
    // leaves the chosen name.
    r.queue.Clear();
    // Drops the log lines of the first refresh, so that the count below covers the second one
    // alone.
    r.w.ClearLogs();
    source->auth->DisplayName = "";
    source->auth->token = "tok-2";
    account->RefreshAccount();
    EXPECT_EQ(account->Name(), "Ann");
    EXPECT_EQ(Prefs().GetString("Account.token", ""), "tok-2");
    EXPECT_TRUE(r.queue.Empty());
    // Each saved field logs one such line, so a count of one means that just the token was saved.
    EXPECT_EQ(r.w.CountLogged("AssembleDB<T> Add"), 1);
}

TEST(UserRecord, LevelsAndMonthIssueStars) {
    RecordsWorld r;
    DataCenter::User* user = DB::User;
    EXPECT_EQ(user->GetCurrentLevel(), 1);
    EXPECT_EQ(user->DifficultyLevel(), 1);

    user->UpdateMaxChallengedLevel(6);
    // Emptied so that the line checked below can come only from the call with 4. That call queues
    // the maximum still held, 6, and not its argument.
    r.queue.Clear();
    user->UpdateMaxChallengedLevel(4);  // kept, but saved again
    EXPECT_EQ(user->MaxChallengedLevel(), 6);
    EXPECT_EQ(r.queue.Lines(), (std::vector<std::string>{"User.maxChallengedLevel=6"}));

    // No month issue known yet: the stars go nowhere.
    r.queue.Clear();
    user->AddMonthIssueSumStar(3);
    EXPECT_TRUE(user->MonthIssueSumStar().empty());
    EXPECT_TRUE(r.queue.Empty());

    user->SetMonthIssue("2026-03");
    user->SetMonthIssue("");  // ignored
    EXPECT_EQ(user->MonthIssue(), "2026-03");
    EXPECT_FALSE(Prefs().HasKey("User.monthIssue"));  // memory only
    user->AddMonthIssueSumStar(3);
    EXPECT_EQ(r.queue.Lines(), (std::vector<std::string>{"User.MonthIssueSumStar.2026-03=3"}));
    // The queue carries totals, not increments: 3 + 2 gives 5 under the same dotted key, and it
    // replaces the waiting 3.
    user->AddMonthIssueSumStar(2);
    EXPECT_EQ(user->GetMonthIssueSumStar("2026-03"), 5);
    // A month without an entry reads as zero.
    EXPECT_EQ(user->GetMonthIssueSumStar("2026-02"), 0);
    EXPECT_EQ(Prefs().GetString("User.MonthIssueSumStar", ""), R"({"2026-03":5})");
    EXPECT_EQ(r.queue.Lines(), (std::vector<std::string>{"User.MonthIssueSumStar.2026-03=5"}));

    // A None field's setter only assigns.
    r.queue.Clear();
    user->SumStarLevel(9);
    EXPECT_FALSE(Prefs().HasKey("User.sumStarLevel"));
    EXPECT_TRUE(r.queue.Empty());
}

TEST(ProgressRecords, SettingsStayOnTheDeviceAndAchievementsUseDottedKeys) {
    RecordsWorld r;
    DB::Settings->BVibrate(false);
    // The flag is stored as an integer. The fallback is 1, so a missing key would fail the check
    // instead of passing for false.
    EXPECT_EQ(Prefs().GetInt("Settings.bVibrate", 1), 0);
    EXPECT_TRUE(r.queue.Empty());

    DB::Achieve->SetTipsData(7, true);
    DB::Achieve->SetReachData(DataCenter::AchieveType::MaxLevel, 12);
    EXPECT_TRUE(DB::Achieve->GetTipsData(7));
    EXPECT_FALSE(DB::Achieve->GetTipsData(8));
    EXPECT_EQ(DB::Achieve->GetReachData(DataCenter::AchieveType::MaxLevel), 12);
    EXPECT_EQ(DB::Achieve->GetAchiveData(3), 0);
    EXPECT_EQ(Prefs().GetString("Achieve.tipsDatas", ""), R"({"7":true})");
    // Entries keyed by the enum are stored under its name, while integer keys such as 7 above
    // become the text "7", since JSON object keys are strings.
    EXPECT_EQ(Prefs().GetString("Achieve.reachDatas", ""), R"({"MaxLevel":12})");
    EXPECT_TRUE(r.w.Logged("AssembleDB<T> Add  sfield:tipsDatas   key:tipsDatas.7   alias:Achieve.tipsDatas"));
    EXPECT_TRUE(r.queue.Empty());  // Local

    // A reset takes the local time of the reset.
    r.w.clock().AdvanceMs(2 * 3'600'000);
    DB::Team->InitData();
    // The world starts at 04:00 and the clock moved two hours, so hour 6 shows that the reset read
    // the clock anew.
    EXPECT_EQ(DB::Team->AskEnergyTime().time.hour, 6);
}

TEST(EconomyRecords, ListViewsUploadOnlyRemoteListsAndFollowAReset) {
    RecordsWorld r;
    DB::GiftStalls->LevelGiftPool.Add(31);
    EXPECT_EQ(Prefs().GetString("GiftStalls.levelGiftPool", ""), "[31]");
    EXPECT_TRUE(r.queue.Empty());

    DB::GiftStalls->AddRecordStoreIndex(4);
    // Adding the same index twice leaves one entry: the upload line below is [4], not [4,4].
    DB::GiftStalls->AddRecordStoreIndex(4);
    EXPECT_TRUE(DB::GiftStalls->IsRecordStoreIndex(4));
    EXPECT_FALSE(DB::GiftStalls->IsRecordStoreIndex(5));
    EXPECT_EQ(r.queue.Lines(), (std::vector<std::string>{"GiftStalls.recordStoreIndexData=[4]"}));

    DB::AdRewardBox->IdList.Add(2);
    // Resets the records of the whole registry in one call; the checks cover lists of two
    // different records.
    DB::Servlet().InitLocalDataAll();
    EXPECT_EQ(DB::GiftStalls->LevelGiftPool.Count(), 0);
    EXPECT_EQ(DB::GiftStalls->RecordStoreIndexData.Count(), 0);
    EXPECT_EQ(DB::AdRewardBox->IdList.Count(), 0);
    // The view must reach the list that is live after the reset, so the result holds 8 alone.
    DB::GiftStalls->HighGradeNormalPool.Add(8);
    EXPECT_EQ(DB::GiftStalls->HighGradeNormalPool.Get(), (std::vector<int32_t>{8}));

    // Opponents of the star activity stay on the device.
    r.queue.Clear();
    DB::StarActivity->Players.Add(PlayerInfo{"Ann", 3});
    EXPECT_EQ(Prefs().GetString("StarActivity.players", ""), R"([{"Name":"Ann","Point":3}])");
    EXPECT_TRUE(r.queue.Empty());
}

}  // namespace
