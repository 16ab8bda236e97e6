// The start-up wiring: the records behind the user labels, and the analytics
// (the level model's stage-clear event, the user-label properties and the UI
// layers reach the reports).
#include "src/app/services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/config/config_source.h"
#include "src/config/user_label.h"
#include "src/config/user_label_getters.h"
#include "src/data/db.h"
#include "src/gameplay/neighbours.h"
#include "src/service/log_event.h"
#include "src/ui/language.h"
#include "src/ui/layer_manager.h"
#include "tests/support/world.h"

namespace {

using namespace Orvel::UI::Layer;
using Orvel::UserLabel::UserLabelGetters;
using Orvel::UserLabel::UserLabelManager;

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

    engine::Service<Orvel::Tessarine::GamePlay::ILevelAnalytics>::Get().Level_Victory(false);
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
    auto openUI = [&] {
        w.analytics().ClearCalls();
        LogEvent::I().Track("Probe").CurrentUI().Send(false);
        return w.analytics().calls().at(0).Properties()["OpenUI"].get<std::string>();
    };
    EXPECT_EQ(openUI(), "MainScene");
    engine::GameObject* shop = engine::GameObject::Create("StoreDialog");
    lm->LoadContent(3, shop->AddComponent<LayerContent>());
    EXPECT_EQ(openUI(), "StoreDialog");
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

    UserLabelGetters::Fetch();
    const auto& labels = UserLabelManager::Instance().Labels();
    auto text = [&](const char* field) {
        std::string v;
        return labels.TryGetLabel(field, v) ? v : std::string("<none>");
    };
    auto number = [&](const char* field) {
        int v = -1;
        return labels.TryGetLabel(field, v) ? v : -1;
    };
    EXPECT_EQ(text("paid"), "paid");
    EXPECT_EQ(text("adfree"), "ad_free");
    EXPECT_EQ(number("revive_time"), 4);
    EXPECT_EQ(number("pass_level"), 12);
    EXPECT_EQ(number("cost_value"), 19);
    EXPECT_EQ(number("cost_times"), 3);
    EXPECT_EQ(number("no_paid"), 4);  // 5 March 12:00 to 10 March 00:00
}

TEST(Services, LanguageFilesAreReadThroughTheConfigurationReader) {
    shelftest::World w;
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    source->Set("config/language/LanguageConfig", R"({"Default": {"index": 0, "name": "English", "describe": "English"}})");
    source->Set("config/language/English", R"({"Language27": {"value": "OK"}})");
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    App::InstallServices();
    const Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey("Language27");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, "OK");
    EXPECT_FALSE(w.Logged("is not installed"));
}

}  // namespace
