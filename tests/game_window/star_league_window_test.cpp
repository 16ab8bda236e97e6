// The star league drawn in the window on the packed content, for a person
// to look at: the board dialog in the middle of an issue and the ending box
// of an issue the player won. Pictures go to the build folder's
// "screenshots".
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/kernel.h"
#include "engine/window/window.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/db.h"
#include "src/liveops/star_league/star_activity_manager.h"
#include "src/liveops/star_league/star_league_ui.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

// A joined player 3.5 days into the content's second run with `stars`
// points and opponents from the configured names; then `show` at `utcMs`.
engine::window::Pixels Shoot(const char* file, int stars, int64_t utcMs,
                             const std::function<void(shelftest::Screens&)>& show) {
    // The clock starts at noon on 12 March whatever utcMs is, so the player joins at the same
    // moment in both tests; utcMs takes effect only after that.
    shelftest::World world({.utcMs = shelftest::World::UtcMs(2026, 3, 12, 12, 0, 0)});
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    // Without a window the result is an empty picture, which the tests catch by asserting on its
    // width.
    if (!window) return pixels;
    {
        // The inner block ends the life of the screens before the engine is reset and the window
        // closed.
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        EXPECT_TRUE(DB::Init());
        DB::User->MaxPassedLevel(20);
        DB::Account->Name("You");
        // The configuration has to be loaded from the bundles before the league reads its ranks
        // and starts an issue below.
        EXPECT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        StarActivityManager& league = StarActivityManager::Instance();
        league.UpdateRankConfig();
        league.StartNewIssues();
        league.SpawnPlayer(nullptr);
        league.ActivationActivity();
        // The points are set once the player has joined and the league is active, so show opens on
        // a league that already holds them.
        DB::StarActivity->StarCount(stars);
        // For the ending box this jumps three days, from 12 to 15 March, with the issue already
        // joined; for the board it leaves the time at the start value.
        world.clock().SetUtcMs(utcMs);
        show(screens);
        gwtest::Frames(*window, 90);
        pixels = gwtest::Save(*window, file);
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(StarLeagueWindow, TheBoardInTheMiddleOfAnIssueInPointOrder) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    std::vector<int> shownPoints;
    engine::window::Pixels p =
        Shoot("star_league_board.png", 87, shelftest::World::UtcMs(2026, 3, 12, 12, 0, 0), [&](shelftest::Screens& screens) {
            auto* dialog = screens.Open<StarActivityDialog>(StarActivityManager::StarActivityDialogPath, 3);
            // A failed assertion here leaves only the lambda. Shoot still takes its picture, and
            // the test then fails on the number of points collected.
            ASSERT_TRUE(dialog);
            // Ten frames without drawing, about 0.16 s, give the list time to build its rows
            // before they are read.
            for (int i = 0; i < 10; ++i) engine::Frame(1.0 / 64);
            // Just the rows between firstShown and lastShown are read, top to bottom, so
            // shownPoints holds the visible part of the ranking.
            StarRankScrollView* list = dialog->_list.get();
            for (int i = list->firstShown(); i <= list->lastShown(); ++i)
                if (engine::GameObject* item = list->ItemAt(i))
                    if (auto* row = item->GetComponent<StarRankItemInfo>())
                        shownPoints.push_back(std::stoi(row->_starCount->text));
        });
    ASSERT_GT(p.width, 0);
    // With fewer than two rows the loop below would compare nothing and pass, so a minimum is
    // asked for first.
    ASSERT_GE(shownPoints.size(), 5u);
    // Each row is compared with the one above it and ties are allowed: 87 after 87 passes, 87
    // after 80 fails.
    for (size_t i = 1; i < shownPoints.size(); ++i) EXPECT_GE(shownPoints[i - 1], shownPoints[i]) << i;
    // The y is 810 from the bottom, which is 150 below the top edge.
    Rgb head = At(p, 270, 960 - 150);
    EXPECT_GT(head.b, head.r + 40) << "the league's blue head";
}

TEST(StarLeagueWindow, TheEndingBoxOfAWonIssue) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    // Stays false if the box is not found, so the check after the picture fails in that case too.
    bool claim = false;
    engine::window::Pixels p =
        Shoot("star_league_ending.png", 400, shelftest::World::UtcMs(2026, 3, 15, 12, 0, 0), [&](shelftest::Screens&) {
            StarActivityManager::OpenEndingBox();
            for (int i = 0; i < 10; ++i) engine::Frame(1.0 / 64);
            engine::GameObject* box = engine::FindObject("StarActivityEndingBox");
            ASSERT_TRUE(box);
            // Read inside the lambda, while the box still exists; by the time Shoot returns, the
            // screens are gone and only the pixels are left.
            claim = box->GetComponent<StarActivityEndingBox>()->_getRewards->gameObject()->activeSelf();
        });
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(claim) << "place 1 has a reward to claim";
    Rgb face = At(p, 270, 480);
    // 450 of a possible 765 means an average above 150 per channel.
    EXPECT_GT(face.Sum(), 450) << "the rows on the box's face";
}

}  // namespace
