/*
 * Checks how the date, the player's progress and the player's choices decide what the home screen
 * shows: festival looks, the background picture, the rating box and red dots. The skin and
 * background tests load small configuration tables first, then set the clock or the passed level
 * and read back the chosen name or sprite. The rating tests click through an opened box, and the
 * red dot test drives the monitor directly. The managers are reached through shared instances, so
 * within a test the order of calls matters and later checks build on earlier ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "engine/core/service.h"
#include "engine/ui/sprite.h"
#include "src/core/storage_mgr.h"
#include "src/data/db.h"
#include "src/home/background_controller.h"
#include "src/home/rate_us_box.h"
#include "src/home/red_dot.h"
#include "src/home/skin_system_manager.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using shelftest::World;

// The times are fourteen digits, year down to second: the festival runs from 24 December 2026
// 08:00:00 to 26 December 08:00:00. "Snow" is the theme name stored when the festival look is on.
const char* kCommon =
    "SkinSystemTimeOpen,20261224080000,start\nSkinSystemTimeOut,20261226080000,end\nThemeInfo,Snow,theme\n";
// After the key come the normal name and the festival name. Two rows have a gap on purpose:
// LowGiftIcon has no festival name and HighGiftIcon no normal one.
const char* kResource =
    "PigBankDialog,Prefabs/Pig,Prefabs/PigSnow,x\nLowGiftIcon,Sprites/Low,,x\nHighGiftIcon,,Sprites/HighSnow,x\n";

// Loading is left to each test and not done in SetUp, because the tests need different constants.
// Load has to run before the manager is asked anything.
class Skins : public ::testing::Test {
protected:
    void Load(const std::string& common) {
        ASSERT_TRUE(DB::Init());
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/const/CommonConst", common}, {"config/tables/Resource", kResource}}));
    }
    // Milliseconds are added on top of the full second, so a test can stand exactly on a limit or
    // just past it.
    void At(int d, int h, int mi, int s, int ms = 0) {
        world.clock().SetUtcMs(World::UtcMs(2026, 12, d, h, mi, s) + ms);
    }
    World world;
};

// The configured digits against the UTC clock's digits, strictly later at
// both ends, whatever the device's zone.
TEST_F(Skins, TheFestivalWindowOpensAndClosesStrictlyAfterItsUtcDigits) {
    Load(kCommon);
    SkinSystemManager& skins = SkinSystemManager::Instance();
    struct Case {
        int day, hour, second, ms;
        bool open, out;
    };
    // Both limits are exclusive: at 08:00:00.000 on the 24th the festival is still closed and one
    // millisecond later it is open. At 08:00:00.000 on the 26th it still runs. "Open" stays true
    // after the end, so the last case has both flags set and is no longer during the festival.
    const Case cases[] = {
        {24, 8, 0, 0, false, false}, {24, 8, 0, 1, true, false}, {25, 20, 0, 0, true, false},
        {26, 8, 0, 0, true, false},  {26, 8, 0, 1, true, true},
    };
    // Shanghai is eight hours ahead of UTC. Were local digits compared, the first case would read
    // 16:00 there and already count as open.
    for (const char* zone : {"UTC", "Asia/Shanghai"}) {
        world.clock().SetZone(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " day " + std::to_string(c.day) + " +" + std::to_string(c.ms) + " ms");
            At(c.day, c.hour, 0, c.second, c.ms);
            EXPECT_EQ(skins.IsSkinSystemTimeOpen(), c.open);
            EXPECT_EQ(skins.IsSkinSystemTimeOut(), c.out);
            EXPECT_EQ(skins.IsDuringTheFestival(), c.open && !c.out);
            EXPECT_EQ(skins.GetSettingsDialog(),
                      c.open && !c.out ? "Prefabs/SettingsDialogChristmas" : "Prefabs/SettingsDialog");
        }
    }
}

TEST_F(Skins, ADateThatDoesNotParseClosesThatFestival) {
    Load("SkinSystemTimeOpen,24.12.2026,start\nSkinSystemTimeOut,20261226080000,end\nThemeInfo,Snow,theme\n");
    // 25 December lies inside the intended window, so the closed result can only come from the
    // start value with dots in it.
    At(25, 12, 0, 0);
    // Cleared after loading, so the logged message has to come from the two queries below.
    world.ClearLogs();
    EXPECT_FALSE(SkinSystemManager::Instance().IsSkinSystemTimeOpen());
    EXPECT_FALSE(SkinSystemManager::Instance().IsDuringTheFestival());
    EXPECT_TRUE(world.Logged("时间配置错误"));
}

// InitData stands for a start of the game. It turns the look on for a new festival, respects a
// later switch-off during the same one, and turns the look off once the festival is over.
TEST_F(Skins, TheSwitchFollowsNewFestivalsAndThemedNamesFallBackToNormal) {
    Load(kCommon);
    SkinSystemManager& skins = SkinSystemManager::Instance();
    At(25, 0, 0, 0);
    skins.InitData();
    EXPECT_TRUE(skins.ThemeStage());
    EXPECT_EQ(DB::Settings->Theme(), "Snow");
    EXPECT_EQ(skins.GetPigBankDialog(), "Prefabs/PigSnow");
    EXPECT_EQ(skins.GetResourceName("LowGiftIcon"), "Sprites/Low") << "no festival look: the normal one";
    // Switched off during the festival, it stays off at the next start.
    skins.ChangeTheme();
    skins.InitData();
    EXPECT_FALSE(skins.ThemeStage());
    EXPECT_EQ(skins.GetPigBankDialog(), "Prefabs/Pig");
    // Off, an empty normal name is nothing at all, quietly.
    world.ClearLogs();
    EXPECT_EQ(skins.GetResourceName("HighGiftIcon"), "");
    EXPECT_FALSE(skins.GetHighGiftIconSprite());
    EXPECT_FALSE(world.Logged("load error file:"));
    // On again, a name that does not load is logged.
    skins.ChangeTheme();
    // The themed name Sprites/HighSnow exists in the table, but no such sprite is registered here.
    // That is a failed load and is logged, unlike the empty name before.
    EXPECT_FALSE(skins.GetHighGiftIconSprite());
    EXPECT_TRUE(world.Logged("load error file:HighGiftIcon"));
    // After the festival the look goes off by itself.
    At(27, 0, 0, 0);
    // The switch was on until now, so the off state afterwards is the work of this call.
    skins.InitData();
    EXPECT_FALSE(skins.ThemeStage());
}

class Backgrounds : public ::testing::Test {
protected:
    // The step in levels, the row ids separated by bars and the default's folder can be set per
    // call; the unlock level is fixed at 20. It may be called again within a test to change the
    // configuration.
    void Load(const std::string& control, const std::string& group, const std::string& fallback = "bg/default") {
        // The database is set up only if there is none yet, so a second Load replaces the tables
        // and keeps the player's data.
        if (!DB::User) {
            ASSERT_TRUE(DB::Init());
        }
        // A picture's name is its folder plus the folder's last part, so bg/three gives
        // bg/three/three. Each Load registers all four again, including one released before.
        for (const char* name : {"bg/default/default", "bg/three/three", "bg/seven/seven", "bg/nine/nine"})
            engine::Sprite::Register(name, 4, 4, nullptr);
        const std::string consts = "MainSceneSkinControl," + control + ",x\nMainSceneSkinDefault," + fallback + ",x\n" +
                                   "MainSceneSkinGroup," + group +
                                   ",x\nMainSceneSkinReplaceIsOpen,1,x\nMainSceneSkinReplaceUnlockLevel,20,x\n";
        ASSERT_TRUE(shelftest::LoadConfigTexts(
            world, {{"config/const/BackgroundConst", consts},
                    {"config/tables/BackGroundResource", "3,bg/three,a,b\n7,bg/seven,a,b\n9,bg/nine,a,b\n"}}));
    }
    std::string Shown(int maxPassed) {
        DB::User->MaxPassedLevel(maxPassed);
        BackgroundController::Instance().UpdateBackground();
        return BackgroundController::Instance().BackGroundSprite();
    }
    // Later calls overwrite earlier ones, so the last name sent is returned, or an empty string if
    // none was.
    std::string LastSkinName() {
        std::string name;
        for (const auto& r : world.analytics().calls())
            if (r.call == "userSet" && r.Properties().contains("MainSceneSkinName"))
                name = r.Properties()["MainSceneSkinName"].get<std::string>();
        return name;
    }
    World world;
};

TEST_F(Backgrounds, EveryFivePassedLevelsFromTheUnlockTheNextOfTheGroupShows) {
    Load("5", "3|7|9");
    struct Case {
        int passed;
        const char* sprite;
        int index;
    };
    // From level 20 the position is (passed - 20) / 5, wrapped to the group's size. 24 gives 0 and
    // row 3, 25 gives 1 and row 7, and 35 gives 3, which wraps to 0 and row 3 again. 19 is below
    // the unlock level and shows the default.
    for (const Case& c : {Case{19, "bg/default/default", 1}, Case{20, "bg/three/three", 0},
                          Case{24, "bg/three/three", 0}, Case{25, "bg/seven/seven", 1}, Case{35, "bg/three/three", 0}}) {
        SCOPED_TRACE(c.passed);
        EXPECT_EQ(Shown(c.passed), c.sprite);
        EXPECT_EQ(DB::Account->BackgroundIndex(), c.index);
    }
    EXPECT_EQ(LastSkinName(), "three");
}

TEST_F(Backgrounds, ABadStepOrAnEmptyGroupShowsTheDefault) {
    // Level 31 is past the unlock, so the default shown here is due to the configuration: a step
    // of zero, which cannot be divided by, a negative step, or a group without rows.
    for (const auto& [control, group] : {std::pair{"0", "3|7|9"}, std::pair{"-3", "3|7|9"}, std::pair{"5", ""}}) {
        SCOPED_TRACE(std::string(control) + " / " + group);
        Load(control, group);
        EXPECT_EQ(Shown(31), "bg/default/default");
    }
}

TEST_F(Backgrounds, AMissingPictureFallsBackToTheDefaultAndNoPictureSendsNoName) {
    Load("5", "3|7|9");
    world.analytics().ClearCalls();
    // Row 7's picture is not in its bundle.
    engine::Sprite::ReleaseUnused([](const std::string& n) { return n != "bg/seven/seven"; });
    ASSERT_FALSE(engine::Sprite::Find("bg/seven/seven"));
    EXPECT_EQ(Shown(25), "bg/default/default");
    EXPECT_EQ(LastSkinName(), "default");
    // A configuration whose default is missing too, and row 7 gone again.
    DB::User->MaxPassedLevel(0);
    // No picture is registered under bg/none, so once row 7's is released again neither the choice
    // nor the default can be shown.
    Load("5", "3|7|9", "bg/none");
    engine::Sprite::ReleaseUnused([](const std::string& n) { return n != "bg/seven/seven"; });
    world.analytics().ClearCalls();
    EXPECT_EQ(Shown(25), "");
    EXPECT_EQ(LastSkinName(), "") << "nothing shown, nothing named";
}

// Opens the box on layer 3 and counts its closings through CloseCall, so a test can tell one close
// from two.
class RateUs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        screens = std::make_unique<shelftest::Screens>(world);
        box = screens->Open<RateUsBox>(RateUsBox::Path, 3);
        ASSERT_TRUE(box);
        box->CloseCall = [this] { ++closed; };
        world.Step();
    }
    // Counts from 1 like the part names, while starIndex and starButtons count from 0: Star(4) is
    // index 3.
    MButton* Star(int n) { return screens->Part(box, "Star" + std::to_string(n))->GetComponent<MButton>(); }
    World world;
    std::unique_ptr<shelftest::Screens> screens;
    RateUsBox* box = nullptr;
    int closed = 0;
};

TEST_F(RateUs, OnlyFourOrFiveStarsEnableTheRateButton) {
    ASSERT_EQ(box->starButtons.size(), 5u);
    EXPECT_FALSE(box->rateButton->interactable());
    ASSERT_TRUE(Star(3)->ClickSelf());
    EXPECT_FALSE(box->rateButton->interactable());
    EXPECT_TRUE(box->_grayscaleImage->Grayscale());
    ASSERT_TRUE(Star(4)->ClickSelf());
    EXPECT_TRUE(box->rateButton->interactable());
    EXPECT_FALSE(box->_grayscaleImage->Grayscale());
    ASSERT_TRUE(Star(5)->ClickSelf());
    // Going from five stars down to one must disable the button again. The index is then 0, so
    // only the first star has the shine colour and the second is back to normal.
    ASSERT_TRUE(Star(1)->ClickSelf());
    EXPECT_FALSE(box->rateButton->interactable());
    EXPECT_EQ(box->starIndex, 0);
    EXPECT_EQ(box->starButtons[0]->_starImage->color, box->shineColor);
    EXPECT_EQ(box->starButtons[1]->_starImage->color, box->normalColor);
}

TEST_F(RateUs, RatingWithFourStarsOpensTheStorePageOnceAndClosesTheBox) {
    engine::settings::SetDocument({{"storePageUrl", "https://store.example/details"}});
    auto fake = std::make_unique<engine::FakeDevice>();
    engine::FakeDevice* device = fake.get();
    engine::Device::SetCurrent(std::move(fake));
    ASSERT_TRUE(Star(4)->ClickSelf());
    ASSERT_TRUE(box->rateButton->ClickSelf());
    // A second click on the same button, whose result is ignored: it must neither open the page
    // again nor close the box twice.
    box->rateButton->ClickSelf();
    // The device records other calls too, so only the page openings are picked out before
    // counting.
    std::vector<std::string> opened;
    for (const std::string& line : device->calls())
        if (line.rfind("Device.OpenUrl(", 0) == 0) opened.push_back(line);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "Device.OpenUrl(https://store.example/details?id=com.tessarine.shelf)");
    EXPECT_TRUE(StorageMgr::GetBool("RateUs_IsRate", false));
    EXPECT_EQ(closed, 1);
    const auto closes = world.analytics().OfEvent("Rate_Us_Close");
    ASSERT_FALSE(closes.empty());
    // The reported number is the zero-based index, so four stars are sent as 3.
    EXPECT_EQ(closes[0]->Properties()["StarNum"], 3);
}

TEST(RedDots, ADotShowsWhileAnyOfItsKeysCountsAboveZero) {
    World world;
    RedDotMonitor& monitor = RedDotMonitor::Instance();
    // Reported before the screen exists.
    monitor.UpdateRedDotCount(RedDotKey::Login, -2);
    engine::GameObject* button = engine::GameObject::Create("Button");
    engine::GameObject* icon = engine::GameObject::Create("Dot", button);
    auto* dot = button->AddComponent<RedDot>();
    dot->_redDotKeys = {RedDotKey::Login};
    dot->_redDotIcon = icon;
    // Ties the icon to its keys in the monitor. The count of -2 was reported before this and must
    // be taken into account now, leaving the icon hidden.
    monitor.AddRedDot(icon, dot->_redDotKeys);
    EXPECT_FALSE(icon->activeSelf()) << "a negative count never shows";
    // The new count replaces the old one. Were it added, -2 + 1 = -1 would keep the dot hidden.
    monitor.UpdateRedDotCount(RedDotKey::Login, 1);
    EXPECT_TRUE(icon->activeSelf());
    monitor.UpdateRedDotCount(RedDotKey::Login, 0);
    EXPECT_FALSE(icon->activeSelf());
    int first = 0, second = 0;
    monitor.RegisterRedDot(RedDotKey::Login, [&] { ++first; });
    monitor.RegisterRedDot(RedDotKey::Login, [&] { ++second; });
    // Each registration runs its updater once, which gives 1 and 1. This call then runs only the
    // one the key kept, the first, which makes 2 and 1.
    monitor.UpdateRedDotInfo(RedDotKey::Login);
    EXPECT_EQ(first, 2) << "the first updater stays";
    EXPECT_EQ(second, 1);
    // A dot created after the count shows at once.
    monitor.UpdateRedDotCount(RedDotKey::Login, 3);
    engine::GameObject* later = engine::GameObject::Create("Later");
    engine::GameObject* laterIcon = engine::GameObject::Create("Dot", later);
    laterIcon->SetActive(false);
    auto* laterDot = later->AddComponent<RedDot>();
    (void)laterDot;
    // The icon was switched off by hand and the count is already 3, so it can only have been shown
    // by this registration.
    monitor.AddRedDot(laterIcon, {RedDotKey::Login});
    EXPECT_TRUE(laterIcon->activeSelf());
    // The icon is a child of this object and goes with it. The update of all dots afterwards has
    // to cope with the destroyed icon and still keep the first one visible, as the count is still
    // 3.
    engine::Destroy(later);
    world.Step();
    monitor.UpdateAllRedDotVisible();
    EXPECT_TRUE(icon->activeSelf());
}

}  // namespace
