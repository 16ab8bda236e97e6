// The main road with the desktop's test ads on, headless: a player at
// level 7 loses the level and the autoplay bot takes the revive by ad; the
// level goes on and is won without a second ad; the next level's victory
// multiplier is taken by ad. The analytics file shows the ad events with
// their placements.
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
#include "tests/app/road_play.h"
#include "tests/support/world.h"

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

TEST(AdsRoad, TheBotRevivesByAdOnceAndTakesTheNextVictoryMultiplier) {
    shelftest::World world;
    SetupWithAnalyticsFile(world);
    {
        // A player who has passed six levels.
        roadplay::Road road;
        road.Launch();
        ASSERT_TRUE(road.UntilHome());
        DB::User->MaxPassedLevel(6);
        road.Frames(8);
    }
    engine::Application::SendQuit();
    world.NewProcess();
    SetupWithAnalyticsFile(world);

    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    ASSERT_TRUE(road.PressPlay());
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_EQ(CurrentLevel(), 7);
    ASSERT_TRUE(road.PlayToLose());
    ASSERT_TRUE(road.UntilOpen("FailureDialog"));
    const int starsBefore = DB::User->SumStar();

    AutoplayBot* bot = AutoplayBot::Instance();
    ASSERT_TRUE(FramesUntil(road, [&] { return bot->AdsTaken() == 1 && LevelGoesOn(); }, 30))
        << "ads taken " << bot->AdsTaken();
    EXPECT_EQ(CurrentLevel(), 7) << "revived in the same level";
    EXPECT_EQ(road.losses, 1);

    // Level 7 won without a second ad, then level 8 with the multiplier.
    ASSERT_TRUE(FramesUntil(road, [&] { return bot->Wins() >= 2 && CurrentLevel() == 9; }, 240))
        << "wins " << bot->Wins() << " level " << CurrentLevel();
    EXPECT_EQ(bot->AdsTaken(), 2) << "one ad a level";
    EXPECT_GT(DB::User->SumStar(), starsBefore);
    road.Frames(4);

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

}  // namespace
