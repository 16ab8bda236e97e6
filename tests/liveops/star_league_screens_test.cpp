// The star league's screens in the harness: the board dialog's list and
// rows (rank icons, the reward widget and the gift box sprite), the rules
// texts, the badge and the rank change box's timing.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/service.h"
#include "src/liveops/star_league/star_league_ui.h"
#include "src/ui/ui_services.h"
#include "src/ui/scene_mgr.h"
#include "tests/liveops/star_league_fixture.h"
#include "tests/support/screens.h"

namespace {

using leaguetest::LeagueFixture;

// The shipped rules texts.
class RulesTexts final : public ILanguageSource {
public:
    // Serves the language list and the English texts. Any other path gets no text, so only the
    // three rules are available.
    std::optional<std::string> LoadText(const std::string& path) override {
        if (path == "config/language/LanguageConfig")
            return R"({"Default": {"index": 0, "name": "English", "describe": "English"}})";
        if (path == "config/language/English")
            return R"({"Language549": {"value": "The top {0} players move up a rank."},
                       "Language550": {"value": "Places {0} to {1} move down a rank."},
                       "Language551": {"value": "Places {0} to {1} keep their rank."}})";
        return std::nullopt;
    }
};

class StarLeagueScreens : public LeagueFixture {
protected:
    // The texts are installed first, then the tables, then a running issue with its opponents, and
    // only then is the activity switched on. The screens opened by the tests read all of these.
    void SetUp() override {
        engine::Service<ILanguageSource>::Install(std::make_shared<RulesTexts>());
        Load();
        StartIssue();
        league().ActivationActivity();
    }
    // The world belongs to the base class, so it exists before this member is built and outlives
    // it.
    shelftest::Screens screens{world};
};

TEST_F(StarLeagueScreens, TheBoardShowsRankIconsPlacesRewardsAndTheGiftBoxOfTheBigRank) {
    // The rank is written straight into the record, so the manager has to refresh its rank rows
    // afterwards.
    DB::StarActivity->RankLevelBig(2);
    DB::StarActivity->RankLevelSmall(1);
    league().UpdateRankConfig();
    // Opponents gain one point an hour and the issue is 28 hours old, so 500 puts the player
    // safely in first place.
    DB::StarActivity->StarCount(500);
    auto* dialog = screens.Open<StarActivityDialog>(StarActivityManager::StarActivityDialogPath, 3);
    ASSERT_TRUE(dialog);
    world.Step(2);
    StarRankScrollView* list = dialog->_list.get();
    ASSERT_EQ(list->count(), 8) << "six rows and two dividers";

    // Gives null where the list has no item at that index, so a missing row fails the ASSERTs
    // below instead of crashing them. Dividers and player rows share this base type; the casts
    // tell them apart.
    auto cell = [&](int i) { return list->ItemAt(i) ? list->ItemAt(i)->GetComponent<StarActivityItemInBoard>() : nullptr; };
    auto* top = dynamic_cast<StarRankItemInfo*>(cell(0));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->_name->text, "Me");
    EXPECT_EQ(top->_starCount->text, "500");
    // The first places show an icon instead of their number; the fourth, checked below, does the
    // opposite.
    EXPECT_TRUE(top->_rankImage->gameObject()->activeSelf());
    EXPECT_FALSE(top->_rankLevel->gameObject()->activeSelf());
    EXPECT_TRUE(top->_rewardBox->gameObject()->activeSelf()) << "two items: the gift box";
    EXPECT_FALSE(top->_propItem->gameObject()->activeSelf());
    // The first digit follows the big rank set above.
    EXPECT_EQ(top->_rewardBoxIcon->sprite, "StarLeagueGift2_1");
    EXPECT_EQ(top->_name->color, top->_colors[1]) << "the own row's colour";

    EXPECT_EQ(cell(1)->infoType, StarActivityManager::ScrollType::UpTip);
    // Index 2, not 1, because the divider sits between the first and the second place.
    auto* second = dynamic_cast<StarRankItemInfo*>(cell(2));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->_propItem->gameObject()->activeSelf()) << "one item: the item widget";
    EXPECT_FALSE(second->_rewardBox->gameObject()->activeSelf());
    auto* fourth = dynamic_cast<StarRankItemInfo*>(cell(4));
    ASSERT_TRUE(fourth);
    // The reward table has nothing for this place, so both the item widget and the gift box stay
    // hidden.
    EXPECT_EQ(fourth->BoardListInfo->RankLevel(), 4);
    EXPECT_FALSE(fourth->_rankImage->gameObject()->activeSelf());
    EXPECT_EQ(fourth->_rankLevel->text, "4");
    EXPECT_FALSE(fourth->_propItem->gameObject()->activeSelf());
    EXPECT_FALSE(fourth->_rewardBox->gameObject()->activeSelf());
    EXPECT_EQ(cell(6)->infoType, StarActivityManager::ScrollType::LowerTip);

    // The gift box's tip lists the rewards; any press closes it.
    ASSERT_TRUE(world.Click(top->_rewardBox->gameObject()));
    world.Step();
    engine::GameObject* tip = engine::FindObject("RewardInfoTipOnStarActivity");
    ASSERT_TRUE(tip);
    // The gold and the hint that first place pays.
    EXPECT_EQ(shelftest::World::FindPart(tip, "Items")->childCount(), 2u);
    world.Tap(10, 10);
    world.Step(2);
    EXPECT_FALSE(engine::FindObject("RewardInfoTipOnStarActivity"));
}

TEST_F(StarLeagueScreens, TheRulesNameThePlacesThatMove) {
    auto* box = screens.Open<StarActivityDescriptionBox>(StarActivityManager::DescriptionBoxPath, 3);
    ASSERT_TRUE(box);
    world.Step();
    // The constants let 1 player move up and start the demotion at place 5 of 6. The middle range
    // is what remains: from 1 + 1 to 5 - 1.
    EXPECT_EQ(box->_text1->text, "The top 1 players move up a rank.");
    EXPECT_EQ(box->_text2->text, "Places 5 to 6 move down a rank.");
    EXPECT_EQ(box->_text3->text, "Places 2 to 4 keep their rank.");
}

TEST_F(StarLeagueScreens, TheRankChangeBoxShowsTheOldRankThenTheNewAfterHalfASecond) {
    // Demoted from (2, 1) to (1, 3).
    DB::StarActivity->RankLevelBig(1);
    // The record already holds the new rank; the old one reaches the box only through InitData
    // below.
    DB::StarActivity->RankLevelSmall(3);
    auto* box = SceneMgr::AddTopNode<StarActivityRankChangeBox>(StarActivityManager::RankChangeBoxPath);
    ASSERT_TRUE(box);
    box->InitData(2, 1);
    // The number of visible stars is the small rank, so it tells which of the two ranks is on
    // show.
    auto stars = [&] {
        int shown = 0;
        for (auto& s : box->_starRankInfo->_stars) shown += s->activeSelf() ? 1 : 0;
        return shown;
    };
    // At 0.25 s the box still shows the old rank, (2, 1), with one star.
    world.Step(1, 0.25);
    EXPECT_EQ(box->_starRankInfo->_bigRankIcon->sprite, "StarMedal2");
    EXPECT_EQ(stars(), 1);
    EXPECT_FALSE(box->_levelUp->activeSelf());
    // Two more steps bring the time to 0.75 s, past the switch but short of the close control.
    world.Step(1, 0.25);
    world.Step(1, 0.25);
    EXPECT_EQ(box->_starRankInfo->_bigRankIcon->sprite, "StarMedal1");
    EXPECT_EQ(stars(), 3);
    // This part appears with the new rank even though the rank went down.
    EXPECT_TRUE(box->_levelUp->activeSelf());
    EXPECT_FALSE(box->_starRankInfo->_skeletonData->activeSelf()) << "a new big rank: no star effect";
    EXPECT_FALSE(box->_close->gameObject()->activeSelf());
    // Now 1.25 s have passed.
    world.Step(2, 0.25);
    EXPECT_TRUE(box->_close->gameObject()->activeSelf()) << "the close control after 1 s";
}

TEST_F(StarLeagueScreens, TheBadgeWithTheAddAnimationLeavesTheNewStarToItsEffect) {
    // With small rank 3 the newest star is the third, index 2.
    DB::StarActivity->RankLevelSmall(3);
    auto* box = SceneMgr::AddTopNode<StarActivityRankChangeBox>(StarActivityManager::RankChangeBoxPath);
    ASSERT_TRUE(box);
    StarRankInfo* badge = box->_starRankInfo.get();
    // With true the newest star stays hidden while the effect plays in its place; the earlier ones
    // are shown at once.
    badge->SetInfo(true);
    EXPECT_TRUE(badge->_stars[1]->activeSelf());
    EXPECT_FALSE(badge->_stars[2]->activeSelf());
    EXPECT_TRUE(badge->_skeletonData->activeSelf());
    // The effect has to stand exactly where the hidden star belongs, or the star would seem to
    // land beside its slot.
    EXPECT_EQ(badge->_skeletonData->transform().localPosition(), badge->_stars[2]->transform().localPosition());
}

}  // namespace
