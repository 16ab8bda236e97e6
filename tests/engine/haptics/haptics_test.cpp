#include "engine/haptics/haptics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/world.h"

namespace engine {
namespace {

using Texts = std::vector<std::string>;

TEST(Haptics, FakeRecordsEveryCallInOrder) {
    shelftest::World world;
    auto fake = std::make_unique<FakeHaptics>();
    FakeHaptics* rec = fake.get();
    Haptics::SetCurrent(std::move(fake));

    Haptics& h = Haptics::Current();
    EXPECT_TRUE(h.Supported());
    h.Impact(HapticImpact::Light);
    h.Impact(HapticImpact::Medium);
    h.Impact(HapticImpact::Heavy);
    h.Vibrate();
    rec->supported = false;
    EXPECT_FALSE(h.Supported());
    EXPECT_EQ(rec->calls(), (Texts{"Haptics.Supported()", "Haptics.Impact(Light)", "Haptics.Impact(Medium)",
                                   "Haptics.Impact(Heavy)", "Haptics.Vibrate()", "Haptics.Supported()"}));
}

TEST(Haptics, DesktopKeepsWhatPlayedUnlessItHasNoMotor) {
    {
        shelftest::World world;
        auto* desktop = dynamic_cast<DesktopHaptics*>(&Haptics::Current());
        ASSERT_NE(desktop, nullptr);
        EXPECT_TRUE(desktop->Supported());
        world.Step(3);
        desktop->Impact(HapticImpact::Heavy);
        desktop->Vibrate();
        ASSERT_EQ(desktop->played().size(), 2u);
        EXPECT_EQ(desktop->played()[0].what, "Impact(Heavy)");
        EXPECT_EQ(desktop->played()[0].frame, 3u);
        EXPECT_EQ(desktop->played()[1].what, "Vibrate()");

        DesktopHaptics none(false);
        EXPECT_FALSE(none.Supported());
        none.Impact(HapticImpact::Light);
        none.Vibrate();
        EXPECT_TRUE(none.played().empty());

        Haptics::SetCurrent(std::make_unique<FakeHaptics>());
    }
    shelftest::World world;  // the reset puts a fresh desktop back
    auto* desktop = dynamic_cast<DesktopHaptics*>(&Haptics::Current());
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(desktop->played().empty());
}

}  // namespace
}  // namespace engine
