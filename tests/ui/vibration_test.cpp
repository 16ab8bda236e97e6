/*
 * Checks the vibration switch and which calls it lets through to the device, with a FakeHaptics
 * that records calls as text. The fake and any saved setting have to be in place before a
 * controller is made, since its switch takes its starting value from them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/haptics/haptics.h"
#include "src/core/storage_mgr.h"
#include "src/ui/vibration_controller.h"
#include "tests/support/world.h"

namespace {

using Zentrel::Rollvan::Vibration::VibrationController;
using Texts = std::vector<std::string>;

// An empty scene to move to; as a namespace-scope object it is registered before the tests run.
engine::SceneRegistration g_nextScene("VibrationNextScene", [](engine::Scene&) {});

// Haptics takes ownership of the fake, so the pointer is read out before the move and callers must
// not delete it.
engine::FakeHaptics* InstallFake(bool supported) {
    auto fake = std::make_unique<engine::FakeHaptics>();
    fake->supported = supported;
    engine::FakeHaptics* raw = fake.get();
    engine::Haptics::SetCurrent(std::move(fake));
    return raw;
}

VibrationController* MakeController(const std::string& name = "Vibration") {
    return engine::GameObject::Create(name)->AddComponent<VibrationController>();
}

TEST(VibrationController, SwitchStartsFromTheSavedSettingElseFromDeviceSupport) {
    struct Case {
        std::optional<bool> saved;
        bool supported;
        bool on;
    };
    const Case cases[] = {
        {std::nullopt, true, true},
        {std::nullopt, false, false},
        {false, true, false},
        {true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("saved ") + (c.saved ? (*c.saved ? "true" : "false") : "nothing") + ", supported " +
                     (c.supported ? "true" : "false"));
        shelftest::World world;
        InstallFake(c.supported);
        // Without a saved value nothing is written, so the controller meets a missing key and not
        // a false one.
        if (c.saved) StorageMgr::SetBool("Settings.bVibrate", *c.saved);
        EXPECT_EQ(MakeController()->IsShockdOn(), c.on);
    }
}

TEST(VibrationController, ImpactsReachTheDeviceOnlyWhileSwitchedOn) {
    struct Case {
        void (VibrationController::*op)();
        const char* call;
    };
    const Case cases[] = {
        {&VibrationController::ImpactL, "Haptics.Impact(Light)"},
        {&VibrationController::Impact, "Haptics.Impact(Medium)"},
        {&VibrationController::ImpactM, "Haptics.Impact(Medium)"},
        {&VibrationController::ImpactH, "Haptics.Impact(Heavy)"},
    };
    shelftest::World world;
    engine::FakeHaptics* fake = InstallFake(true);
    VibrationController* vc = MakeController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        fake->ClearCalls();
        // The log is cleared before the switch is set, so the exact match below also shows that
        // switching on makes no call of its own.
        vc->SetShockOn(true);
        (vc->*c.op)();
        EXPECT_EQ(fake->calls(), Texts{c.call});
        fake->ClearCalls();
        vc->SetShockOn(false);
        (vc->*c.op)();
        EXPECT_TRUE(fake->calls().empty());
    }
}

TEST(VibrationController, TheFirstControllerIsTheInstanceAndOutlivesSceneLoads) {
    shelftest::World world;
    engine::FakeHaptics* fake = InstallFake(true);
    StorageMgr::SetBool("Settings.bVibrate", false);
    VibrationController* first = MakeController("First");
    // Changed between the two controllers, so their switches differ and each can be told from the
    // other.
    StorageMgr::SetBool("Settings.bVibrate", true);
    VibrationController* second = MakeController("Second");
    EXPECT_EQ(VibrationController::I(), first);
    EXPECT_FALSE(first->IsShockdOn());
    EXPECT_TRUE(second->IsShockdOn());  // an unregistered one still reads the switch

    engine::LoadScene("VibrationNextScene");
    world.Step();
    EXPECT_EQ(VibrationController::I(), first);
    EXPECT_NE(world.Find("First"), nullptr);
    EXPECT_EQ(world.Find("Second"), nullptr);

    fake->ClearCalls();
    VibrationController::I()->ImpactH();
    // The saved setting is true by now, so silence shows that the instance kept its own switch
    // across the load and did not read the setting again.
    EXPECT_TRUE(fake->calls().empty());
}

}  // namespace
