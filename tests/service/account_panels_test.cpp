// The account panels: the sign-in prompt's counters and toggle, the
// network check of its sign-in buttons, the settings badge and the account
// summary by platform, the copy of the user id.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "src/app/services.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/account_panels.h"
#include "src/ui/common_boxes.h"
#include "src/ui/mbutton.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

// The box shows the key's text, or the key while no language is loaded.
bool Says(MsgBoxDialog* box, const std::string& key, const std::string& text) {
    const std::string& shown = box->contens->text;
    return shown == key || shown == text;
}

// Runs the account panels over a fake platform bridge and a fake device, which the tests steer and
// read directly.
class AccountPanels : public ::testing::Test {
protected:
    shelftest::World world;
    std::unique_ptr<shelftest::Screens> screens;
    // Shared with the service registry, so a test can read the recorded calls through its own
    // pointer.
    std::shared_ptr<engine::FakePlatformBridge> activity = std::make_shared<engine::FakePlatformBridge>();
    // Borrowed: engine::Device owns the fake, and this pointer is there to set the network state
    // and read the clipboard.
    engine::FakeDevice* device = nullptr;

    void SetUp() override {
        App::InstallServices();
        // Installed after the app's own services, so that none of them can take the fake's place.
        engine::Service<engine::PlatformBridge>::Install(activity);
        auto d = std::make_unique<engine::FakeDevice>();
        // The raw pointer has to be taken before the move, which leaves d null.
        device = d.get();
        engine::Device::SetCurrent(std::move(d));
        // Built here rather than as a plain member, so that the fakes are already in place when
        // the screens come up.
        screens = std::make_unique<shelftest::Screens>(world);
        DB::Init();
        DB::Servlet().LoadLocalData();
    }
    MsgBoxDialog* Box() const {
        // Message boxes are looked for on layer 3. The cast gives null for other content, so null
        // means that no message box is showing there.
        auto* c = screens->layers()->GetLayerController(3);
        return c ? dynamic_cast<MsgBoxDialog*>(c->CurrentContent()) : nullptr;
    }
};

TEST_F(AccountPanels, ThePromptCountsItsOpeningsAndItsToggleStopsIt) {
    // Two rounds show that the count goes up by one per opening, and that closing without touching
    // the toggle leaves the prompt enabled.
    for (int opened = 1; opened <= 2; ++opened) {
        LoginBox* box = LoginBox::Open();
        ASSERT_NE(box, nullptr);
        world.Step(2);
        EXPECT_EQ(DB::Account->PopLoginTimes(), opened);
        EXPECT_FALSE(box->_apple->gameObject()->activeSelf());
        EXPECT_TRUE(box->_google->gameObject()->activeSelf());
        EXPECT_FALSE(box->_openAgain->isOn());
        box->ClickClose();
        // Gives the closing time to finish, so the next round opens a new box instead of meeting
        // the old one.
        world.Step(64);
    }
    int closed = 0;
    // Hooked up after the two rounds above, so their closings are not counted and the expected
    // total is 1.
    DispatcherMgr::On("Popup_Closed", [&] { ++closed; });
    LoginBox* box = LoginBox::Open();
    world.Step(2);
    box->_openAgain->SetIsOn(true);
    // The choice is stored as soon as the toggle changes, not when the box closes.
    EXPECT_FALSE(DB::Account->IsPopLoginBox());
    box->ClickClose();
    world.Step(64);
    EXPECT_EQ(closed, 1);
}

TEST_F(AccountPanels, ASignInButtonWithoutNetworkWaitsThreeSecondsThenSaysSo) {
    device->reachability = engine::NetworkReachability::NotReachable;
    LoginBox* box = LoginBox::Open();
    world.Step(2);
    ASSERT_TRUE(box->_google->ClickSelf());
    world.Step(64);
    EXPECT_EQ(Box(), nullptr) << "the box is closed and the waiting dialog shows";
    // Three times 64 steps cover the three seconds of waiting; the check before this one shows
    // that the message does not come early.
    world.Step(64 * 3);
    ASSERT_NE(Box(), nullptr);
    EXPECT_TRUE(Says(Box(), "Language124", "No network connection. Please check your network and try again."));
    // The network check comes before the platform call, so no sign-in request may have reached the
    // bridge.
    for (const auto& line : activity->Lines()) EXPECT_EQ(line.find("GoogleLogin"), std::string::npos);

    // With a network again the click goes straight to the platform, and the button locks so that a
    // second click can't send another request.
    device->reachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    LoginDialog* dialog = LoginDialog::Open();
    world.Step(2);
    ASSERT_TRUE(dialog->btnFaceBook->ClickSelf());
    EXPECT_FALSE(dialog->btnFaceBook->interactable());
    EXPECT_EQ(activity->Lines().back(), "com.pelmor.framework.GameActivity.FacebookLogin()");
}

TEST_F(AccountPanels, TheBadgeAndTheSummaryFollowThePlatform) {
    engine::GameObject* go = engine::GameObject::Create("Badge");
    auto* badge = go->AddComponent<LoginButtonContent>();
    const char* names[] = {"Login", "Facebook", "Google", "Apple"};
    for (const char* n : names) engine::GameObject::Create(n, go);
    // The badge is put together by hand instead of from a template, so its fields are wired to the
    // named children here.
    badge->_login = go->Find("Login");
    badge->_facebookBtn = go->Find("Facebook");
    badge->_googleBtn = go->Find("Google");
    badge->_appleBtn = go->Find("Apple");
    struct Case {
        const char* platform;
        // An empty platform and "guest" both count as not signed in and show the Login child.
        const char* shown;
    } cases[] = {{"", "Login"}, {"guest", "Login"}, {"facebook", "Facebook"}, {"google", "Google"}, {"apple", "Apple"}};
    for (const Case& c : cases) {
        DB::Account->LoginPlatform(c.platform);
        // The badge follows this event, so it is sent after the platform has been stored.
        DispatcherMgr::Emit("Update_UserData");
        // Checks all four children per platform, so one left on from the case before would fail
        // too.
        for (const char* n : names) EXPECT_EQ(go->Find(n)->activeSelf(), std::string(n) == c.shown) << c.platform << n;
    }
}

TEST_F(AccountPanels, CopyingTheUserIdCopiesItWithItsPrefix) {
    DB::Account->Userid("u1234");
    DB::Account->LoginPlatform("google");
    engine::GameObject* go = engine::GameObject::Create("Summary");
    auto* summary = go->AddComponent<InitUserDetailInfoSet>();
    engine::GameObject* uid = engine::GameObject::Create("Uid");
    summary->textUid = uid->AddComponent<engine::Text>();
    // Refresh fills the panel from the account record, so the id and platform are stored and the
    // text field wired before it.
    summary->Refresh();
    summary->ClickCopyUID();
    EXPECT_EQ(device->clipboard, "ID:u1234");
    world.Step(2);
    ASSERT_NE(Box(), nullptr);
    EXPECT_TRUE(Says(Box(), "Language125", "User ID copied."));
}

}  // namespace
