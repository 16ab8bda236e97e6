#include "engine/screen/screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/device/device.h"
#include "engine/scene3d/camera.h"
#include "tests/support/world.h"

namespace engine {
namespace {

TEST(Screen, DesktopIsAPhoneShapedWindowWithoutANotch) {
    shelftest::World world;
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 1080, 1920}));
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::deviceModel(), Device::Current().Model());

    DesktopScreen wide({.width = 1920, .height = 1080, .dpi = 96});
    EXPECT_EQ(wide.orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(wide.safeArea(), (ScreenRect{0, 0, 1920, 1080}));
    EXPECT_EQ(wide.dpi(), 96);
}

TEST(Screen, FakeIsSettableAndTheResetPutsTheDesktopBack) {
    {
        shelftest::World world;
        auto fake = std::make_unique<FakeScreen>();
        FakeScreen* screen = fake.get();
        Screen::SetDevice(std::move(fake));
        screen->pixelWidth = 1242;
        screen->pixelHeight = 2688;
        screen->density = 458;
        screen->safe = {0, 102, 1242, 2454};
        screen->facing = ScreenOrientation::PortraitUpsideDown;
        screen->model = "Phone 11,2";

        EXPECT_EQ(Screen::width(), 1242);
        EXPECT_EQ(Screen::height(), 2688);
        EXPECT_EQ(Screen::dpi(), 458);
        EXPECT_EQ(Screen::safeArea().yMax(), 2556);
        EXPECT_EQ(Screen::orientation(), ScreenOrientation::PortraitUpsideDown);
        EXPECT_EQ(Screen::deviceModel(), "Phone 11,2");
        // Cameras size themselves from it when asked.
        auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
        EXPECT_EQ(cam->pixelRect(), (ScreenRect{0, 0, 1242, 2688}));
        screen->pixelWidth = 2688;
        EXPECT_EQ(cam->pixelRect().width, 2688);
    }
    shelftest::World world;
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 1080, 1920}));
}

}  // namespace
}  // namespace engine
