// The service's boxes drawn in the window, for a person to look at: a
// server notice over the home screen and the no-network box. Pictures go
// to the build folder's "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/window/window.h"
#include "src/data/db.h"
#include "src/economy/notice_http_mgr.h"
#include "src/economy/service_boxes.h"
#include "src/ui/scene_mgr.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

// The home screen with what open puts over it, past its opening.
engine::window::Pixels OverTheHome(const char* file, const std::function<void(shelftest::Screens&)>& open) {
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        EXPECT_TRUE(DB::Init());
        engine::Instantiate(engine::Template::Find("Prefabs/Scenes/MainScene"), screens.layers()->gameObject());
        open(screens);
        gwtest::Frames(*window, 80);
        pixels = gwtest::Save(*window, file);
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(ServiceWindow, AServerNoticeOverTheHome) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = OverTheHome("notice.png", [](shelftest::Screens&) {
        auto* dialog = SceneMgr::AddTopNode<NoticeDialog>(NoticeDialog::TemplatePath);
        ASSERT_TRUE(dialog);
        dialog->Show("Welcome back! The weekend event starts on Saturday: play three levels a day for a chest.",
                     nullptr);
    });
    // The cream panel in the middle, the green button below it, the
    // dimmed home around.
    Rgb middle = At(p, 60, 500);  // the panel's face, left of the text
    EXPECT_GT(middle.r, 200);
    EXPECT_GT(middle.g, 190);
    Rgb corner = At(p, 8, 8);
    EXPECT_LT(corner.r + corner.g + corner.b, middle.r + middle.g + middle.b - 200);
}

TEST(ServiceWindow, TheNoNetworkBox) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = OverTheHome("no_wifi_box.png", [](shelftest::Screens& screens) {
        ASSERT_TRUE(screens.Open<NoWifiBox>(NoWifiBox::TemplatePath, 3));
    });
    Rgb middle = At(p, 60, 500);
    EXPECT_GT(middle.r + middle.g + middle.b, 500);
}

}  // namespace
