// The shipped levels can be won: the autoplay bot plays every authored
// level and the first hundred loop levels of the packed content, in order
// as a player meets them, each built by the game manager and played by
// screen taps at the bot's pace, so a level's clock runs out on the bot as
// it would on a player. A level gets up to twenty seeds of the level
// builder's random sources; one win is enough.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/bundle_config_source.h"
#include "src/config/config_manager.h"
#include "src/config/config_tables.h"
#include "src/config/data_cfg.h"
#include "src/core/util_list.h"
#include "src/data/db.h"
#include "src/gameplay/autoplay_bot.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/touch_input_reader.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using Orvel::Tessarine::GamePlay::AutoplayBot;
using Orvel::Tessarine::GamePlay::Game;
using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Tessarine::GamePlay::TouchInputReader;

constexpr int kLoopLevels = 100;
constexpr int kSeeds = 20;
constexpr double kDt = 0.25;

struct Attempts {
    int lost = 0;
    bool won = false;
    float timeLeft = 0;  // at the win, of a timed level
};

class ContentBot : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        ASSERT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        ASSERT_TRUE(DB::Init());
        for (int layer : {0, 1, 4}) screens.layers()->CreateLayer(layer);

        // The level's touch area, as the HUD lays it over the screen; the
        // game manager brings the camera.
        engine::GameObject* canvas = engine::GameObject::Create("TouchCanvas");
        canvas->UseTransform<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* area = engine::GameObject::Create("TouchArea", canvas);
        auto& rt = area->UseTransform<engine::RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        auto* image = area->AddComponent<engine::Image>();
        image->color = {0, 0, 0, 0};
        image->raycastTarget = true;
        area->AddComponent<TouchInputReader>();
        engine::Canvas::UpdateRootCanvases();
        world.Step();
    }

    shelftest::World world;
    shelftest::Screens screens{world};
};

TEST_F(ContentBot, EveryAuthoredAndEarlyLoopLevelIsWonInTime) {
    const int authored = static_cast<int>(ConfigManager::Instance().GetConfig<LevelFixedConfig>()->Rows().size());
    const int last = authored + kLoopLevels;
    std::map<int, Attempts> attempts;
    const auto seed = [](int level, int attempt) {
        const uint32_t s = static_cast<uint32_t>(level * 100 + attempt + 1);
        ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(s));
        engine::Random::InitState(s);
    };
    // The bot goes on a few seconds after each end; the next build takes
    // the seeds set here.
    Orvel::EventSystem::EventSubscriber subs;
    subs.Subscribe<Game::GameEndResultEvent>([&](Game::GameEndResultEvent* e) {
        Game* game = GameManager::Instance()->Game();
        Attempts& a = attempts[game->CurrentLevel()];
        if (e->Won()) {
            a.won = true;
            a.timeLeft = game->Timer();
            seed(game->CurrentLevel() + 1, 0);
            return;
        }
        if (++a.lost < kSeeds) {
            seed(game->CurrentLevel(), a.lost);
            return;
        }
        // Given up: the next attempt is the next level.
        DB::User->MaxPassedLevel(game->CurrentLevel());
        seed(game->CurrentLevel() + 1, 0);
    });

    AutoplayBot* bot = AutoplayBot::Instance();
    seed(1, 0);
    GameManager::Instance()->CreateLevel();
    // Generous: a level takes well under a minute of game time.
    const int maxFrames = static_cast<int>(last * 120 / kDt);
    for (int i = 0; i < maxFrames && DB::User->MaxPassedLevel() < last; ++i) world.Step(1, kDt);
    subs.Dispose();

    EXPECT_GE(DB::User->MaxPassedLevel(), last) << "the run stopped at level " << DB::User->GetCurrentLevel();
    int retried = 0;
    float leastLeft = 0;
    for (int level = 1; level <= last; ++level) {
        const Attempts& a = attempts[level];
        EXPECT_TRUE(a.won) << "level " << level << " was not won in " << a.lost << " attempts";
        retried += a.lost > 0;
        if (a.timeLeft > 0 && (leastLeft == 0 || a.timeLeft < leastLeft)) leastLeft = a.timeLeft;
    }
    EXPECT_FALSE(world.Logged("CreateLevelAsync: the level could not be built"));
    RecordProperty("taps", bot->Taps());
    RecordProperty("losses", bot->Losses());
    RecordProperty("levelsRetried", retried);
    RecordProperty("leastSecondsLeft", std::to_string(leastLeft));
}

}  // namespace
