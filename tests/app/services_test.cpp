// The start-up wiring: the records behind the user labels, and the analytics
// (the level model's stage-clear event, the user-label properties and the UI
// layers reach the reports).
#include "src/app/services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/core/routine.h"
#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/config/user_label.h"
#include "src/config/user_label_getters.h"
#include "src/data/db.h"
#include "src/data/player_dates.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/neighbours.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/log_event.h"
#include "src/service/log_event_neighbours.h"
#include "tests/app/road_play.h"
#include "tests/support/config_fixture.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/language.h"
#include "src/ui/layer_manager.h"
#include "tests/support/world.h"

namespace {

using namespace Orvel::UI::Layer;
using Orvel::UserLabel::UserLabelGetters;
using Orvel::UserLabel::UserLabelManager;

// Later matches overwrite earlier ones, so the last call of that name wins. The name is the
// bridge's own call, such as "userSet", not an event. Without a match the result is a JSON null,
// which is why callers test is_object() before they look for a key.
engine::json::OrderedJson LastProps(engine::FakeAnalyticsBridge& bridge, const std::string& call) {
    engine::json::OrderedJson out;
    for (const auto& r : bridge.calls())
        if (r.call == call) out = r.Properties();
    return out;
}

TEST(AppServices, AnalyticsReachTheBridgeThroughTheInstalledServices) {
    shelftest::World w;
    DB::Init();
    App::InstallServices();

    // Goes through the service slot rather than a concrete class, so it also proves that
    // InstallServices connected the level model's interface to the bridge.
    engine::Service<Orvel::Tessarine::GamePlay::ILevelAnalytics>::Get().Level_Victory(false);
    // Must be fatal: the next line indexes element 0.
    ASSERT_EQ(w.analytics().OfEvent("Level_Victory").size(), 1u);
    EXPECT_EQ(w.analytics().OfEvent("Level_Victory")[0]->Properties()["VictoryType"], "Middle");

    Orvel::UserLabel::SendLabelUserProperties();
    engine::json::OrderedJson labels = LastProps(w.analytics(), "userSet");
    ASSERT_TRUE(labels.is_object());
    EXPECT_TRUE(labels.contains("group"));

    // The layers as the player sees them: an empty pop-up layer does not count.
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->UseTransform<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    auto* lm = root->AddComponent<LayerManager>();
    lm->CreateLayer(3, std::make_unique<StackLayerController>());
    engine::GameObject* home = engine::GameObject::Create("MainScene");
    lm->LoadContent(0, home->AddComponent<LayerContent>());
    // Sends a probe event and reads back the UI name attached to it. The calls are cleared first,
    // so that at(0) is the probe and not an earlier report; if nothing was sent, at(0) throws.
    auto openUI = [&] {
        w.analytics().ClearCalls();
        LogEvent::I().Track("Probe").CurrentUI().Send(false);
        return w.analytics().calls().at(0).Properties()["OpenUI"].get<std::string>();
    };
    EXPECT_EQ(openUI(), "MainScene");
    engine::GameObject* shop = engine::GameObject::Create("StoreDialog");
    lm->LoadContent(3, shop->AddComponent<LayerContent>());
    EXPECT_EQ(openUI(), "StoreDialog");
    // The dialog stays loaded and is only hidden, so this shows that the reported name follows
    // what is visible and not merely what was loaded last.
    lm->SetLayerVisible(3, false);
    EXPECT_EQ(openUI(), "MainScene");
}

TEST(Services, UserLabelsDescribeThePlayerOfTheRecords) {
    shelftest::World world({.utcMs = shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0)});
    App::InstallServices();
    ASSERT_TRUE(DB::Init());
    DB::User->IsPayingUsers(true);
    DB::User->AdFree(true);
    DB::User->ReviveTimes(4);
    DB::User->MaxPassedLevel(12);
    DB::Track->PayTotalMoney(19.99f);
    DB::Track->BuyNum(3);
    DB::Track->BuyInterval("20260305120000");

    // Runs after all the records are written, and the labels are read only after it; a record set
    // below this line would need another Fetch to count on showing up.
    UserLabelGetters::Fetch();
    const auto& labels = UserLabelManager::Instance().Labels();
    // A missing label comes back as a visible marker, so a failed comparison tells it apart from a
    // label that is present but empty.
    auto text = [&](const char* field) {
        std::string v;
        return labels.TryGetLabel(field, v) ? v : std::string("<none>");
    };
    // Here -1 stands for a missing label; none of the values expected below is negative.
    auto number = [&](const char* field) {
        int v = -1;
        return labels.TryGetLabel(field, v) ? v : -1;
    };
    EXPECT_EQ(text("paid"), "paid");
    EXPECT_EQ(text("adfree"), "ad_free");
    EXPECT_EQ(number("revive_time"), 4);
    EXPECT_EQ(number("pass_level"), 12);
    // The paid total of 19.99 is cut to whole units, not rounded, which would give 20.
    EXPECT_EQ(number("cost_value"), 19);
    EXPECT_EQ(number("cost_times"), 3);
    // The span in the note is four and a half days, and the half day is dropped.
    EXPECT_EQ(number("no_paid"), 4);  // 5 March 12:00 to 10 March 00:00
}

TEST(Services, LanguageFilesAreReadThroughTheConfigurationReader) {
    shelftest::World w;
    // Serves both texts from memory under path-like keys without a file extension. The first lists
    // English as the only language, the second holds its entries, so the lookup below depends on
    // no shipped file.
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    source->Set("config/language/LanguageConfig", R"({"Default": {"index": 0, "name": "English", "describe": "English"}})");
    source->Set("config/language/English", R"({"Language27": {"value": "OK"}})");
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    App::InstallServices();
    const Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey("Language27");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, "OK");
    // The value alone could hide a detour, so the log is searched too for a message about a
    // service slot that was never filled.
    EXPECT_FALSE(w.Logged("is not installed"));
}

TEST(AppServices, LoginAndLogoutSetTheLoginUserProperty) {
    shelftest::World w;
    ASSERT_TRUE(DB::Init());
    App::InstallServices();
    // Set before Logined, because the login property sent there carries this platform name.
    DB::Account->LoginPlatform("Guest");
    DataCenter::DataManager& dm = DataCenter::DataManager::I();

    dm.Logined("tok", "u1");
    EXPECT_EQ(LastProps(w.analytics(), "userSet"), (engine::json::OrderedJson{{"loginuser", "Guest"}}));
    dm.Logout();
    // After the logout the property is the string "null", not a JSON null. Comparing the whole
    // object also demands that loginuser is the only property of that last call.
    EXPECT_EQ(LastProps(w.analytics(), "userSet"), (engine::json::OrderedJson{{"loginuser", "null"}}));
    EXPECT_FALSE(w.Logged("IDataAnalytics is not installed"));
}

TEST(AppServices, DailyRenewalAndDifficultyFactsReachTheirManagers) {
    shelftest::World w({.utcMs = shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0)});
    // The two allowances differ, 3 and 2, so a mix-up between hint and back would show in the
    // checks below.
    ASSERT_TRUE(shelftest::LoadConfigTexts(w, {{"config/const/AdsConst", "#key,value,note\nHintAdNum,3,\nBackAdNum,2,\n"}}));
    ASSERT_TRUE(DB::Init());
    App::InstallServices();

    // The level start's renewal: a new day refills the allowances.
    engine::Service<IPlayerDates>::Get().CheckLoginDate();
    EXPECT_EQ(DB::User->SurHintAdNum(), 3);
    EXPECT_EQ(DB::User->SurBackAdNum(), 2);
    // The record keeps seconds while UtcMs gives milliseconds, hence the division by 1000.
    EXPECT_EQ(DB::User->LoginTimestamp(), shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0) / 1000);

    // The analytics read the manager's current row.
    auto row = std::make_shared<DifficultyLevel>();
    // Id and LevelIndex get different values so that swapped properties would be noticed:
    // DifficultyLevel must come from LevelIndex (6) and DifficultyId from Id (41).
    row->Id = 41;
    row->LevelIndex = 6;
    DynamicDifficultyManager::Instance().SetDifficultyLevel(row);
    w.analytics().ClearCalls();
    LogEvent::I().Track("Probe").DifficultyLevelAndId().Send(false);
    const engine::json::OrderedJson props = w.analytics().calls().at(0).Properties();
    EXPECT_EQ(props["DifficultyLevel"], 6);
    EXPECT_EQ(props["DifficultyId"], 41);
}

TEST(AppServices, AccountCopiesTheSignInAndAudioFollowsTheSettingsRecord) {
    shelftest::World w;
    ASSERT_TRUE(DB::Init());
    App::InstallServices();

    Authentication::User who;
    who.Email = "mia@example.com";
    who.UserId = "u7";
    DataCenterLoginMgr::I().pAuth = Authentication::Data{who, "tok7"};
    // The sign-in is put in place first and read from the record only after this call. The token
    // comes from the second part of the sign-in data, the email and user id from its user.
    DB::Account->RefreshAccount();
    EXPECT_EQ(DB::Account->Token(), "tok7");
    EXPECT_EQ(DB::Account->Email(), "mia@example.com");
    EXPECT_EQ(DB::Account->Userid(), "u7");

    EXPECT_TRUE(AudioSettingsSource::Current().SoundOn());
    DB::Settings->BSound(false);
    DB::Settings->BMusic(false);
    // The source was installed before the record changed, so it has to look at the settings on
    // each question and not keep the values from the start.
    EXPECT_FALSE(AudioSettingsSource::Current().SoundOn());
    EXPECT_FALSE(AudioSettingsSource::Current().MusicOn());
}

// Empty on purpose: StartRoutine is called on a component, and this one exists only to carry the
// routine under test.
class StepHost : public engine::Component {};

// Wraps the loader's step in a coroutine that a component can run. The step is moved into
// co_await, so control comes back here only when it has finished.
engine::Routine AwaitLabelStep() {
    engine::Routine step = engine::Service<Orvel::Tessarine::GamePlay::IApplicationLoaderSteps>::Get().InitUserlabel();
    co_await std::move(step);
}

// A configuration reload at a level start runs the loader's label step again.
TEST(AppServices, LevelStartReloadRunsTheLoadersLabelStep) {
    shelftest::World w;
    ASSERT_TRUE(DB::Init());
    App::InstallServices();
    engine::GameObject* host = engine::GameObject::Create("StepHost");
    host->AddComponent<StepHost>()->StartRoutine(AwaitLabelStep());
    w.Step(3);
    // If the step had not sent its labels within the three frames, this would be a JSON null and
    // the next check would stop the test.
    engine::json::OrderedJson labels = LastProps(w.analytics(), "userSet");
    ASSERT_TRUE(labels.is_object());
    EXPECT_TRUE(labels.contains("group"));
}

// After a full start-up with the game's own wiring (as the host program
// runs it, on the shipped package) into the new player's first level, the
// only game slots still on a stand-in default are those of modules the game
// has not built yet.
// The whole game's data initialisations run in the loader's fixed order (the
// home themes, which the list does not name, after the home background).
TEST(AppServices, TheFeaturesInitialiseTheirDataInTheLoadersOrder) {
    // Compared as an ordered list, so a missing name, an extra one or two swapped ones all fail; a
    // new data initialisation has to be entered here at its place.
    const std::vector<std::string> expected = {
        "StoreRef.Init", "GiftStallsRef.Init", "DirectPurchaseRef.Init", "DynamicDifficultyManager.InitData",
        "GiftManager.InitData", "DirectPurchaseManager.InitData", "AdRewardBoxManager.InitData",
        "ReviveManager.InitData", "AdManager.InitData", "Orvel.Tessarine.GamePlay.GameManager.InitData",
        "BattlePassManager.InitData", "BackgroundController.InitData", "SkinSystemManager.InitData",
        "PigBankManager.InitData", "GoldProductManager.InitData", "ProductUnlockManager.InitData",
        "ReviveController.InitData", "StarActivityManager.InitData"};
    EXPECT_EQ(ConfigManager::DataInitNames(), expected);
}

TEST(AppServices, AfterAFullStartUpOnlyUnbuiltModulesRunOnDefaults) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR,
                    (std::filesystem::path(SHELF_SOURCE_DIR) / "content/settings.json").string());
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    // The slots are inspected only after a level is playing, so services installed on the way
    // there count as installed.
    ASSERT_TRUE(road.UntilLevelPlaying());
    EXPECT_GT(DB::User->LoginTimestamp(), 0) << "the level start renews the daily allowances";

    // Each with the module that will install it.
    const std::map<std::string, std::string> unbuilt = {
        {"ILaunchFacts", "local notifications"},
    };
    std::vector<std::string> defaults;
    // Skips slots that are filled, those marked as quiet defaults, and names that begin with
    // "engine::"; rfind with position 0 tests only the start of the name.
    for (const engine::ServiceSlotState& slot : engine::ServiceSlots())
        if (!slot.installed && !slot.quietDefault && slot.name.rfind("engine::", 0) != 0) defaults.push_back(slot.name);
    std::vector<std::string> expected;
    // The map yields its names in sorted order, and the comparison below is ordered too, so with
    // more than one entry ServiceSlots() must list them in that order.
    for (const auto& [name, reason] : unbuilt) expected.push_back(name);
    EXPECT_EQ(defaults, expected);
}

}  // namespace
