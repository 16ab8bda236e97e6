// Deleting the account against the loopback game service: the service
// removes the bearer's document only, the device resets once it confirmed,
// and a refusal changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "engine/settings/settings.h"
#include "src/app/services.h"
#include "src/data/db.h"
#include "src/economy/account_clear_http_manager.h"
#include "src/home/settings_screens.h"
#include "src/service/http_senders.h"
#include "src/service/data_center_login_mgr.h"
#include "src/ui/common_boxes.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

// The world is declared first because the service keeps its data inside the world's folder.
// Members go in reverse order, so the screens and then the service are gone before that folder's
// owner.
class AccountDeletion : public ::testing::Test {
protected:
    shelftest::World world;
    gameservice::GameService service{servicetest::ServiceOptions(world.dataDir() + "/service")};
    std::unique_ptr<shelftest::Screens> screens;
    servicetest::Login player;

    // The order matters: the base URL can be read only from a started service, and it must be in
    // the settings document before the app's services are installed and used. The screens and the
    // records follow, then the guest sign-in.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(service.Start(error)) << error;
        engine::settings::SetDocument({{"gameServiceBaseUrl", service.BaseUrl()},
                                       {"clientSecret", servicetest::kClientSecret},
                                       {"debugToken", servicetest::kDebugToken}});
        App::InstallServices();
        screens = std::make_unique<shelftest::Screens>(world);
        DB::Init();
        DB::Servlet().LoadLocalData();
        player = servicetest::Guest(service, "device-a");
        httplib::Client client("127.0.0.1", service.port());
        // The level is written to the service directly and then set to the same 3 on the device,
        // so a reset on either side can be told from a side left untouched.
        ASSERT_EQ(client.Post("/data", {{"Authorization", "Bearer " + player.token}, {"client-version", "1"}},
                              R"({"User.maxPassedLevel":3})", "application/json")
                      ->status,
                  200);
        DB::User->MaxPassedLevel(3);
    }
    // Counts DELETE requests whatever their answer, so a refused attempt counts as well as a
    // confirmed one.
    int Deletes() {
        int n = 0;
        for (const auto& e : service.RequestLog()) n += e.method == "DELETE";
        return n;
    }
    // Searches the recorded analytics lines for the event's name, which has to match the sent
    // spelling letter for letter.
    bool Cleared() {
        for (const auto& line : world.analytics().Lines())
            if (line.find("AcountDate_Clear") != std::string::npos) return true;
        return false;
    }
    // Gives the text key of the tip shown on layer 5. It is empty while the layer has no
    // controller, shows something other than a TipView or has no text, so RunUntil can poll it
    // from the start.
    std::string Tip() const {
        auto* c = screens->layers()->GetLayerController(5);
        auto* tip = c ? dynamic_cast<TipView*>(c->CurrentContent()) : nullptr;
        return tip && tip->_text ? tip->_text->key : std::string();
    }
};

TEST_F(AccountDeletion, ARefusedDeletionKeepsEverythingAndSaysSo) {
    // A token has to be stored, even a wrong one: with none the device resets at once and no
    // refusal could come.
    DB::Account->Token("not-a-token");
    AccountClearHttpManager::Instance().ClearAccountInfo();
    ASSERT_TRUE(world.RunUntil([&] { return !Tip().empty(); }, 10.0));
    EXPECT_EQ(Tip(), "Language644");
    EXPECT_EQ(DB::User->MaxPassedLevel(), 3);
    EXPECT_FALSE(Cleared());
    // Read with the guest's valid token, as the stored one would be refused here too.
    EXPECT_EQ(servicetest::Document(service, player.token)["User"]["maxPassedLevel"], 3);
}

TEST_F(AccountDeletion, AConfirmedDeletionResetsThePlayerAndASecondRequestIsDropped) {
    DB::Account->Token(player.token);
    int actions = 0;
    AccountClearHttpManager::Instance().ClearAccountInfo([&] { ++actions; });
    // Sent while the first request is still open: this call is dropped together with its callback,
    // hence one DELETE and one action below.
    AccountClearHttpManager::Instance().ClearAccountInfo([&] { ++actions; });
    ASSERT_TRUE(world.RunUntil([&] { return Cleared(); }, 10.0));
    // A few more frames let a stray second request or callback show before the counts are checked.
    world.Step(4);
    EXPECT_EQ(Deletes(), 1);
    EXPECT_EQ(actions, 1);
    // An empty object proves that the service answered: Document gives null, dumped as "null",
    // when the request fails.
    EXPECT_EQ(servicetest::Document(service, player.token).dump(), "{}");
    EXPECT_EQ(DB::User->MaxPassedLevel(), 0);
    EXPECT_TRUE(DB::Account->Token().empty());
    bool steps = false;
    for (const auto& line : world.analytics().Lines())
        steps = steps || (line.find("AcountDate_Clear") != std::string::npos && line.find("\"Steps\":3") != std::string::npos);
    EXPECT_TRUE(steps);
}

// The settings' two boxes with a stored token: the shared sender takes the
// short time-outs, a refusal leaves the second box open, a confirmation
// closes it and resets the player.
TEST_F(AccountDeletion, FromTheSettingsTheSecondBoxStaysOpenUntilTheServiceConfirms) {
    auto* control = screens->Open<SettingsControl>(SettingsControl::Path, 3);
    world.Step(4);
    // Opens the first box and agrees to it, which leaves the second box on layer 3 for the caller.
    // A failed ASSERT in here leaves the lambda only, so the caller has to check the second box
    // itself.
    auto confirmBoth = [&] {
        control->_clearAccount->ClickSelf();
        world.Step(2);
        auto* first = dynamic_cast<MakeSureBox*>(screens->layers()->GetLayerController(3)->CurrentContent());
        ASSERT_TRUE(first);
        first->_greeMButton->ClickSelf();
        world.Step(2);
    };
    DB::Account->Token("not-a-token");
    confirmBoth();
    // Held through a Ref, since the test later waits for it to turn false once the box is gone.
    engine::Ref<MakeSureBox> second(dynamic_cast<MakeSureBox*>(screens->layers()->GetLayerController(3)->CurrentContent()));
    ASSERT_TRUE(second);
    second->_greeMButton->ClickSelf();
    EXPECT_EQ(OwnHttpMgr::I().TimeoutSeconds(), 5.0);
    EXPECT_EQ(OwnHttpMgr::I().ConnectTimeoutSeconds(), 2.0);
    ASSERT_TRUE(world.RunUntil([&] { return !Tip().empty(); }, 10.0));
    EXPECT_EQ(Tip(), "Language644");
    EXPECT_TRUE(second) << "the box stays for another try";
    EXPECT_EQ(DB::User->MaxPassedLevel(), 3);

    DB::Account->Token(player.token);
    // The same box is clicked again, now with a token the service accepts.
    second->_greeMButton->ClickSelf();
    ASSERT_TRUE(world.RunUntil([&] { return !second; }, 10.0));
    // One refused and one confirmed request.
    EXPECT_EQ(Deletes(), 2);
    EXPECT_EQ(servicetest::Document(service, player.token).dump(), "{}");
    EXPECT_EQ(DB::User->MaxPassedLevel(), 0);
}

TEST_F(AccountDeletion, WithoutAStoredTokenOnlyTheDeviceResets) {
    AccountClearHttpManager::Instance().ClearAccountInfo();
    // Checked without stepping the world: with no token the reset happens inside the call.
    EXPECT_TRUE(Cleared());
    EXPECT_EQ(DB::User->MaxPassedLevel(), 0);
    // Gives a request that was merely delayed time to reach the log.
    world.Step(4);
    EXPECT_EQ(Deletes(), 0);
}

}  // namespace
