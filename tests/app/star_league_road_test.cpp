// The star league on the main road with the shipped content, offline: a
// player past its unlock level comes home, the league's issue starts and
// its opponents come from the configured names; at the next visit the
// entrance shows and the join box opens by itself; joining starts a level,
// and the stars of that first win land on the player's row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/scene.h"
#include "src/data/db.h"
#include "src/liveops/star_league/star_activity_manager.h"
#include "src/liveops/star_league/star_league_ui.h"
#include "src/ui/layer_manager.h"
#include "tests/app/road_play.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

std::string SettingsFile() { return (fs::path(SHELF_SOURCE_DIR) / "content/settings.json").string(); }

// Past whatever the home queue opened over it (the pass's dialog, offers).
bool TapEntrance(roadplay::Road& road) {
    for (int i = 0; i < 40; ++i) {
        if (road.Click(engine::FindObject("StarActivityButton"))) return true;
        if (engine::GameObject* layer = engine::FindObject("SingletonRoot/LayerManager/Layer:3(*)"))
            for (size_t k = 0; k < layer->childCount(); ++k)
                if (auto* content = layer->child(k)->GetComponent<Orvel::UI::Layer::LayerContent>()) content->Close();
        road.Frames(16);
    }
    return false;
}

bool EntranceShown() {
    engine::GameObject* entrance = engine::FindObject("StarActivityButton");
    return entrance && entrance->activeInHierarchy();
}

TEST(StarLeagueRoad, TheEntranceComesOnceTheNamesArrivedAndAJoinedWinCountsItsStars) {
    shelftest::World world;
    roadplay::Setup(world.dataDir(), SHELF_PACKAGE_DIR, SettingsFile());
    roadplay::Road road;
    road.Launch();
    ASSERT_TRUE(road.UntilHome());
    EXPECT_FALSE(EntranceShown()) << "a new player is below the unlock level";
    ASSERT_TRUE(road.UntilLevelPlaying());
    DB::User->MaxPassedLevel(15);
    ASSERT_TRUE(road.PlayToWin());
    ASSERT_TRUE(road.HomeFromVictory());
    StarActivityManager& league = StarActivityManager::Instance();
    EXPECT_EQ(DB::StarActivity->CurrentIssues(), 1) << "10 March: the content's second run";
    for (int i = 0; i < 10 * 64 && !DB::StarActivity->IsGetServerData(); ++i) road.Frames(1);
    ASSERT_TRUE(DB::StarActivity->IsGetServerData()) << "offline: the configured names";
    EXPECT_EQ(DB::StarActivity->Players.Count(), 29);

    // A win that raises the passed level before joining counts nothing.
    ASSERT_TRUE(road.PressPlay());
    ASSERT_TRUE(road.UntilLevelPlaying());
    ASSERT_TRUE(road.PlayToWin());
    ASSERT_TRUE(road.HomeFromVictory());
    EXPECT_EQ(DB::StarActivity->StarCount(), 0);
    road.Frames(16);
    EXPECT_TRUE(EntranceShown());
    ASSERT_TRUE(road.UntilOpen("StarActivityActivationBox")) << "the join box by itself";
    ASSERT_TRUE(road.Click(road.Part("StarActivityActivationBox", "BtnJoin")));
    EXPECT_TRUE(league.IsGetJoinReward());
    ASSERT_TRUE(road.UntilLevelPlaying()) << "joining starts a level";
    const int sumBefore = DB::User->SumStar();
    const int levelBefore = DB::User->MaxPassedLevel();
    ASSERT_TRUE(road.PlayToWin());
    ASSERT_TRUE(road.HomeFromVictory());
    ASSERT_EQ(DB::User->MaxPassedLevel(), levelBefore + 1);
    const int stars = DB::User->SumStar() - sumBefore;
    EXPECT_GT(stars, 0);
    EXPECT_EQ(DB::StarActivity->StarCount(), stars) << "the level's stars on the player's row";
    road.Frames(16);
    ASSERT_TRUE(EntranceShown());
    // The board, opened from the entrance, shows them on the player's row.
    ASSERT_TRUE(TapEntrance(road));
    ASSERT_TRUE(road.UntilOpen("StarActivityDialog"));
    road.Frames(4);
    auto* dialog = engine::FindObject("StarActivityDialog")->GetComponent<StarActivityDialog>();
    EXPECT_EQ(dialog->_starRankItemInfo->_starCount->text, std::to_string(stars));
    EXPECT_EQ(dialog->_starRankItemInfo->_name->text, DB::Account->GetName());
    ASSERT_TRUE(road.Click(road.Part("StarActivityDialog", "CloseButton")));
    road.Frames(8);
    StarActivityManager::Row mine = league.GetMyRankInfo();
    ASSERT_TRUE(mine);
    auto* entrance = engine::FindObject("StarActivityButton")->GetComponent<StarActivityButton>();
    EXPECT_EQ(entrance->_playerLevel->text, std::to_string(mine->RankLevel())) << "the place after the board closed";
}

}  // namespace
