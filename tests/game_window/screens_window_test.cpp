// The game's screens drawn in the window (scripts/test gives it Xvfb): what
// a player sees of the common boxes. Each test writes its picture under
// the build folder's "screenshots" for a person to look at.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/window/window.h"
#include "tests/game_window/window_pixels.h"
#include "src/economy/global.h"
#include "src/ui/common_boxes.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {
const bool kDriversPinned = [] {
    for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();
}  // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\nleak:libxcb\nleak:libSDL2\n"
           "leak:libdbus\nleak:libfontconfig\nleak:libEGL\nleak:libgallium\nleak:dri\n";
}

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

TEST(ScreensWindow, TwoButtonMessageBoxOverADimmedScreen) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    ASSERT_TRUE(window);
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        // A bright screen behind the box, on the home layer.
        gwtest::Backdrop(screens.layers()->gameObject(), {0.2f, 0.7f, 1.0f, 1.0f});

        MsgBoxDialog* box = Global::CreateMsgBoxDialog("Leave this level? Your progress will be lost.", nullptr, true,
                                                       "Leave");
        ASSERT_NE(box, nullptr);
        gwtest::Frames(*window, 60);  // past the open animation
        engine::window::Pixels p = gwtest::Save(*window, "msgbox.png");

        // The corner shows the screen behind, dimmed by the mask.
        Rgb corner = At(p, 10, 10);
        EXPECT_LT(corner.b, 120) << "the mask dims the screen behind";
        EXPECT_GT(corner.b, corner.r) << "the screen behind still shows through";
        // The middle is the panel, lighter than the dimmed screen.
        Rgb middle = At(p, 270, 480);
        EXPECT_GT(middle.r + middle.g + middle.b, corner.r + corner.g + corner.b + 150);
    }
    engine::ResetEngine();
    window.reset();
}

}  // namespace
