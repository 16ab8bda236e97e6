#include "tests/app/ads_road.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/application.h"
#include "engine/core/service.h"
#include "src/data/db.h"
#include "src/gameplay/autoplay_bot.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"
#include "src/service/advertising_proxy.h"

namespace adsroad {

namespace {

namespace fs = std::filesystem;
using Orvel::Tessarine::GamePlay::AutoplayBot;
using Orvel::Tessarine::GamePlay::GameManager;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

void SetupWithAnalyticsFile(shelftest::World& world) {
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    engine::Service<engine::AnalyticsBridge>::Install(std::make_shared<engine::DesktopAnalyticsBridge>());
}

int CurrentLevel() {
    GameManager* gm = GameManager::Existing();
    return gm && gm->LevelGame() ? gm->LevelGame()->CurrentLevel() : 0;
}

bool LevelGoesOn() {
    GameManager* gm = GameManager::Existing();
    return gm && gm->Playing() && gm->LevelGame() && !gm->LevelGame()->IsLeft();
}

// Frames until done holds; the test ads count real seconds.
template <class Done>
bool FramesUntil(roadplay::Road& road, Done done, double realSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        road.Frames(1);
    }
    return true;
}

// The analytics service's lines of one event in the analytics file.
std::vector<std::string> Lines(const std::string& dataDir, const std::string& event) {
    std::ifstream in(fs::path(dataDir) / engine::DesktopAnalyticsBridge::kFileName);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"sink\":\"ThinkingAnalyticsSDK\"") != std::string::npos &&
            line.find("\"event\":\"" + event + "\"") != std::string::npos)
            out.push_back(line);
    return out;
}

int WithPlacement(const std::vector<std::string>& lines, const std::string& placement) {
    int n = 0;
    for (const std::string& l : lines) n += l.find("\"AdsType\":\"" + placement + "\"") != std::string::npos;
    return n;
}

// Frames until an ad shows, then the shot of that stage.
void ShotWhileAdShows(roadplay::Road& road, const std::function<void(const std::string&)>& shot,
                      const std::string& stage) {
    if (!shot) return;
    if (FramesUntil(road, [] { return AdvertisingProxy::RewardCloseWaiting(); }, 30)) {
        road.Frames(40);  // the panel and its countdown drawn
        shot(stage);
    }
}

}  // namespace

void Play(shelftest::World& world, const std::function<void()>& frame,
          const std::function<void(const std::string& stage)>& shot) {
    SetupWithAnalyticsFile(world);
    {
        // A player who has passed eight levels: the next two unlock no goods.
        roadplay::Road road;
        road.frame = frame;
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        DB::User->MaxPassedLevel(8);
        // On the level chest after the first, so neither victory fills a
        // chest: a full chest's victory offers no star ad.
        DB::Chest->IdLv(2);
        road.Frames(8);
    }
    engine::Application::SendQuit();
    world.NewProcess();
    SetupWithAnalyticsFile(world);

    roadplay::Road road;
    road.frame = frame;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    ASSERT_TRUE(road.PressPlay());
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_EQ(CurrentLevel(), 9);
    ASSERT_TRUE(road.PlayToLose());
    ASSERT_TRUE(road.UntilOpen("FailureDialog"));
    const int starsBefore = DB::User->SumStar();

    AutoplayBot* bot = AutoplayBot::Instance();
    ShotWhileAdShows(road, shot, "revive");
    ASSERT_TRUE(FramesUntil(road, [&] { return bot->AdsTaken() == 1 && LevelGoesOn(); }, 30))
        << "ads taken " << bot->AdsTaken();
    EXPECT_EQ(CurrentLevel(), 9) << "revived in the same level";
    EXPECT_EQ(road.losses, 1);

    // Level 9 won without a second ad, then level 10 with the multiplier.
    if (shot) {
        ASSERT_TRUE(FramesUntil(road, [&] { return bot->Wins() >= 2; }, 240));
        ShotWhileAdShows(road, shot, "multiplier");
    }
    ASSERT_TRUE(FramesUntil(road, [&] { return bot->Wins() >= 2 && CurrentLevel() == 11; }, 240))
        << "wins " << bot->Wins() << " level " << CurrentLevel();
    EXPECT_EQ(bot->AdsTaken(), 2) << "one ad a level";
    EXPECT_GT(DB::User->SumStar(), starsBefore);
    road.Frames(4);

    // In the window a focus change during a test ad may end it early, as
    // on a phone: the events are checked headless.
    if (frame) return;
    const auto returns = Lines(world.dataDir(), "Ads_Return");
    EXPECT_EQ(WithPlacement(returns, "AdRevive"), 1);
    EXPECT_EQ(WithPlacement(returns, "AdStarDouble"), 1);
    for (const char* event : {"Ads_Click", "Ads_Suc"}) {
        SCOPED_TRACE(event);
        const auto lines = Lines(world.dataDir(), event);
        EXPECT_EQ(WithPlacement(lines, "AdRevive"), 1);
        EXPECT_EQ(WithPlacement(lines, "AdStarDouble"), 1);
    }
    EXPECT_GE(WithPlacement(Lines(world.dataDir(), "Ads_Suc_Impression"), "AdRevive"), 1)
        << "the test network reports its impressions";
}

}  // namespace adsroad
