// The settings screens and the debug layer drawn in the window on the
// packed content: the tab bar's dialog, the top bar's dialog, its language
// list opened, and the debug dialog. The pictures go under the build
// folder's "screenshots".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/window/window.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/db.h"
#include "src/home/gm_tools.h"
#include "src/home/settings_screens.h"
#include "src/ui/language.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"
#include "tests/ui/ui_fixtures.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

// The screen at path on layer 3 over a plain backdrop, after `before` ran
// on it; the screenshot in file.
engine::window::Pixels Shoot(const char* file, const std::string& path,
                             const std::function<void(engine::Component*)>& before = {}) {
    // Declared before the window and the screens, so it is destroyed after both of them on every
    // return path.
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    // With no window the pixels go back unfilled, which is why each test checks the width before
    // it samples a point.
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        // The bundle manager is pointed at the package first, because the config tables below are
        // loaded out of its bundles.
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        EXPECT_TRUE(DB::Init());
        DB::Account->Userid("P-2048-77");
        EXPECT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        // Languages come from memory: six entries for the list, and an empty text table for
        // English. The source is installed before SetLanguage, so the switch to English works on
        // these entries.
        auto languages = std::make_shared<uitest::MemoryLanguageSource>();
        languages->files["config/language/LanguageConfig"] = R"({
            "Default": {"index": 0, "name": "English", "describe": "English"},
            "fr": {"index": 1, "name": "French", "describe": "Français"},
            "de": {"index": 2, "name": "German", "describe": "Deutsch"},
            "es": {"index": 3, "name": "Spanish", "describe": "Español"},
            "pt": {"index": 4, "name": "Portuguese", "describe": "Português"},
            "it": {"index": 5, "name": "Italian", "describe": "Italiano"}})";
        languages->files["config/language/English"] = "{}";
        engine::Service<ILanguageSource>::Install(languages);
        Language::LanguageManager::Instance().SetLanguage("English");
        gwtest::Backdrop(screens.layers()->gameObject(), {0.55f, 0.78f, 0.93f, 1.0f});
        auto* screen = screens.Open<Orvel::UI::Layer::LayerContent>(path, 3);
        // A fatal ASSERT cannot be used in a function that returns a value, so a null screen is
        // recorded here and guarded against below.
        EXPECT_NE(screen, nullptr);
        // The first 40 frames let the screen open before the callback touches it; the 40 after it
        // let its changes reach the picture.
        gwtest::Frames(*window, 40);
        if (before && screen) before(screen);
        gwtest::Frames(*window, 40);
        pixels = gwtest::Save(*window, file);
    }
    // The screens are gone with the block above; the engine is then reset while the window is
    // still open, and the window closes last.
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(SettingsWindow, TheTabBarsSettingsDialog) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = Shoot("settings_tab.png", "Prefabs/SettingsDialog");
    ASSERT_GT(p.width, 0);
    // The cream panel in the middle, the green "ON" of the sound switch.
    Rgb panel = At(p, 270, 300);
    // Sum adds the three channels, at most 765, so over 600 means an average above 200 each.
    EXPECT_GT(panel.Sum(), 600);
    // This is the point (395, 715): 125 right of the centre and 235 above it, as y counts from the
    // bottom edge.
    Rgb on = At(p, 270 + 125, 480 + 235);
    EXPECT_GT(on.g, on.r + 40) << "the sound switch is on";
}

TEST(SettingsWindow, TheTopBarsSettingsDialog) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    // A failed ASSERT in the callback leaves only the callback, so this flag shows that it ran to
    // its end.
    bool checked = false;
    engine::window::Pixels p = Shoot("settings_top.png", SettingsControl::Path, [&](engine::Component* c) {
        auto* control = c->GetComponent<SettingsControl>();
        ASSERT_TRUE(control);
        EXPECT_EQ(control->_userId->text, "ID:P-2048-77");
        EXPECT_FALSE(control->_gMButton->gameObject()->activeSelf());
        checked = true;
    });
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(checked);
    EXPECT_GT(At(p, 270, 300).Sum(), 600);
}

TEST(SettingsWindow, TheLanguageListOpened) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    bool open = false;
    engine::window::Pixels p = Shoot("settings_languages.png", SettingsControl::Path, [&](engine::Component* c) {
        auto* control = c->GetComponent<SettingsControl>();
        ASSERT_TRUE(control);
        control->btnExpand->ClickSelf();
        // Read straight after the click, before another frame runs, so the tag has to change
        // within the click itself.
        open = control->btnExpand->nTag == 1;
    });
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(open);
}

TEST(SettingsWindow, TheDebugDialog) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    bool selected = false;
    engine::window::Pixels p = Shoot("gm_dialog.png", GMDialog::Path, [&](engine::Component* c) {
        auto* dialog = c->GetComponent<GMDialog>();
        ASSERT_TRUE(dialog);
        // Nothing is clicked first: Prop has to be the choice the dialog opens with.
        selected = dialog->_gmItemInfo.gmType == GMType::Prop;
    });
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(selected);
    // The settings dialogs exceed 600 at this same point, so the limit also tells the screens
    // apart.
    EXPECT_LT(At(p, 270, 300).Sum(), 250) << "the dark debug panel";
}

}  // namespace
