// The no-network box, the retry dialog, the name label, the legal-page
// buttons and the network overlay.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/economy/service_boxes.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

class ServiceBoxes : public ::testing::Test {
protected:
    shelftest::World world;
    shelftest::Screens screens{world};
    std::vector<std::string> trace;

    int OnPopUpLayer() { return screens.layers()->GetLayerController(3)->ContentCount(); }
    // Notes which answer came and how many boxes were on the layer at that moment. "open 1" means
    // the callback ran before the box left, "open 0" after it, so the order of reporting and
    // closing can be read from the trace.
    void Report(bool retry) { trace.push_back((retry ? "retry, open " : "close, open ") + std::to_string(OnPopUpLayer())); }
};

TEST_F(ServiceBoxes, NoWifiBoxReportsCloseBeforeClosingAndRetryAfter) {
    for (const char* button : {"BtnClose", "BtnRetry"}) {
        auto* box = screens.Open<NoWifiBox>(NoWifiBox::TemplatePath, 3);
        ASSERT_TRUE(box);
        box->CallBack = [this](bool retry) { Report(retry); };
        world.Step();
        ASSERT_TRUE(screens.Click(box, button)) << button;
        world.Step(4);
        EXPECT_EQ(OnPopUpLayer(), 0);
    }
    // A retry handler finds the layer already empty, while a close handler still runs with the box
    // in place.
    EXPECT_EQ(trace, (std::vector<std::string>{"close, open 1", "retry, open 0"}));

    // Without a callback the box simply closes.
    auto* box = screens.Open<NoWifiBox>(NoWifiBox::TemplatePath, 3);
    world.Step();
    ASSERT_TRUE(screens.Click(box, "BtnRetry"));
    world.Step(4);
    EXPECT_EQ(OnPopUpLayer(), 0);
}

TEST_F(ServiceBoxes, RetryDialogReportsOnceClosedAndDropsAFailingAnswer) {
    RetryDialog* dialog = Global::ShowRetryDialog("Try again?", [this](bool retry) { Report(retry); });
    ASSERT_TRUE(dialog);
    EXPECT_EQ(screens.Text(dialog, "Content"), "Try again?");
    world.Step(64);
    ASSERT_TRUE(screens.Click(dialog, "BtnRetry"));
    world.Step(64);
    EXPECT_EQ(trace, std::vector<std::string>{"retry, open 0"});

    // The answer is delivered after the dialog has left the layer, and an exception from it is
    // caught and logged, so it neither escapes into the frame loop nor leaves the dialog open.
    dialog = Global::ShowRetryDialog("Again?", [](bool) { throw std::runtime_error("boom"); });
    world.Step(64);
    ASSERT_TRUE(screens.Click(dialog, "BtnClose"));
    world.Step(64);
    EXPECT_EQ(OnPopUpLayer(), 0) << "the close completed";
    EXPECT_TRUE(world.Logged("boom"));
}

TEST_F(ServiceBoxes, TheNameLabelFollowsTheAccountName) {
    ASSERT_TRUE(DB::Init());
    engine::GameObject* go = engine::GameObject::Create("Name");
    // Showing the object triggers the refresh, so it stays inactive until nameTex is set;
    // otherwise the refresh could run without a label.
    go->SetActive(false);
    auto* label = go->AddComponent<engine::Text>();
    auto* name = go->AddComponent<UpdateName>();
    name->nameTex = label;
    go->SetActive(true);
    EXPECT_EQ(label->text, DB::Account->GetName()) << "refreshed when shown";
    // A search limited to position 0 is a starts-with test: a new account has a default name
    // beginning with "Player".
    EXPECT_EQ(label->text.rfind("Player", 0), 0u);
    DB::Account->Name("Ann");
    // Changing the record alone does not touch the label. It is refreshed by the event or by being
    // shown again, and the last step relies on the second way without any event.
    EXPECT_NE(label->text, "Ann");
    DispatcherMgr::Emit(UpdateName::UpdateKey);
    EXPECT_EQ(label->text, "Ann");
    DB::Account->Name("Bea");
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(label->text, "Bea");
}

TEST_F(ServiceBoxes, LegalPagesOpenOnThePublishersHost) {
    engine::settings::SetDocument({{"publisherWebHost", "https://pages.example"}});
    auto fake = std::make_unique<engine::FakeDevice>();
    // Ownership moves to Device in the next line, so the raw pointer is kept for reading the
    // calls. It is valid only while this fake stays the current device.
    engine::FakeDevice* device = fake.get();
    engine::Device::SetCurrent(std::move(fake));
    auto* links = engine::GameObject::Create("Links")->AddComponent<InitUrlProvision>();
    links->ClickUrlTermsOfUse(nullptr);
    links->ClickUrlPrivacyPolicy(nullptr);
    // The page names are appended to the configured host, and the fake records the calls instead
    // of opening a browser.
    EXPECT_EQ(device->calls(), (std::vector<std::string>{"Device.OpenUrl(https://pages.example/eula.html)",
                                                         "Device.OpenUrl(https://pages.example/pp.html)"}));
}

TEST_F(ServiceBoxes, TheNetworkOverlayStartsHiddenAndOnlyItsOwnerShowsIt) {
    engine::GameObject* go = engine::GameObject::Create("Tip");
    auto* tip = go->AddComponent<NetworkTips>();
    // Adding the component is enough to hide its object.
    EXPECT_FALSE(go->activeSelf());
    tip->Hide();
    EXPECT_FALSE(go->activeSelf());
    tip->Show();
    // Shows are not counted: the single Hide below undoes both.
    tip->Show();
    EXPECT_TRUE(go->activeSelf());
    tip->Hide();
    EXPECT_FALSE(go->activeSelf());
}

}  // namespace
