// The shared reward entry and the ad reward box's tip: the texts, the cells in
// the rewards' order, the placement beside the target and the close on any press.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "src/economy/reward_tip.h"
#include "src/ui/language.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

TEST(RewardTip, EntriesShowHoursForUnlimitedEnergyAndATimesCountForTheRest) {
    shelftest::World world;
    shelftest::Screens screens(world);
    engine::GameObject* go = engine::Instantiate(engine::Template::Find(BattlePassRewardItem::TemplatePath), nullptr);
    ASSERT_NE(go, nullptr);
    auto* item = go->GetComponent<BattlePassRewardItem>();
    // One entry is filled twice, so the second call has to replace the hours text of the first.
    item->SetInfo(21, 2);
    EXPECT_EQ(item->_count->text, "2h");
    item->SetInfo(3, 5);
    EXPECT_EQ(item->_count->text, "X5");
    EXPECT_FALSE(item->_icon->sprite.empty());
}

TEST(RewardTip, ListsTheRewardsBesideTheTargetAndGoesAtTheNextPress) {
    shelftest::World world;
    shelftest::Screens screens(world);
    engine::GameObject* target = engine::GameObject::Create("Target", screens.layers()->gameObject());
    target->UseTransform<engine::RectTransform>().SetAnchoredPosition({-200, 300});

    AdRewardBoxTip* tip = AdRewardBoxTip::Open();
    ASSERT_NE(tip, nullptr);
    const glm::vec3 start = tip->_bg->localPosition();
    tip->ShowReward(&target->transform(), nullptr);
    // A null reward map leaves the panel where it was and adds no cells.
    EXPECT_EQ(tip->_bg->localPosition(), start) << "no rewards: nothing";
    EXPECT_EQ(tip->itemParentTran->gameObject()->childCount(), 0u);

    // Must be worked out before ShowReward: the point is expressed in the panel's own space, so
    // once the panel has moved the same call would give another result. The offset puts the panel
    // 365 across and 230 up from the target.
    const glm::vec3 expected = tip->_bg->InverseTransformPoint(target->transform().position()) + glm::vec3(365, 230, 0);
    IntMap rewards;
    rewards[1] = 50;
    rewards[21] = 2;
    tip->ShowReward(&target->transform(), &rewards);
    EXPECT_EQ(tip->_bg->localPosition(), expected);
    // The key sits on the text's own object; checking it keeps the test independent of the
    // language in use.
    auto* key = tip->_languageText->gameObject()->GetComponent<Language::LanguageText>();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->key, "Language503");
    ASSERT_EQ(tip->itemParentTran->gameObject()->childCount(), 2u);
    EXPECT_TRUE(tip->itemParentTran->gameObject()->child(0)->activeSelf());
    // The ids 1 and 21 fill the cells in ascending order, each with its own count format.
    EXPECT_EQ(tip->itemParentTran->gameObject()->child(0)->GetComponent<BattlePassRewardItem>()->_count->text, "X50");
    EXPECT_EQ(tip->itemParentTran->gameObject()->child(1)->GetComponent<BattlePassRewardItem>()->_count->text, "2h");

    // The same open tip switches from rewards to plain words, replacing the earlier key.
    tip->ShowWord(&target->transform(), "Language600");
    EXPECT_TRUE(tip->_wordInfo->activeSelf());
    EXPECT_EQ(key->key, "Language600");

    // A press far from the panel closes it.
    const engine::Ref<AdRewardBoxTip> held(tip);
    // The Ref turns false once its object is destroyed, whereas the raw tip pointer must not be
    // used after this press.
    world.Tap(20, 20);
    world.Step();
    EXPECT_FALSE(held) << "gone at the press";
}

}  // namespace
