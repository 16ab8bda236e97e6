// The level HUD on a running level: timer text, combo bar and pulse, stage
// markers, the pause rule and the pause button, the time stars of a win,
// and the faults of empty and oversized stage lists.
#include <gtest/gtest.h>

#include "engine/anim/skeleton_animation.h"
#include "engine/ui/graphic.h"
#include "src/gameplay/views/product_view.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/level_ui/gameplay_tutorial.h"
#include "src/level_ui/props_item.h"
#include "src/level_ui/star_effects.h"
#include "tests/level_ui/hud_fixture.h"
#include "tests/support/screens.h"

namespace leveluitest {
namespace {

using Orvel::Tessarine::GamePlay::Product;

// A missing object or image gives -1, which no real fill between 0 and 1 can equal, so it is not
// mistaken for an empty bar.
float Fill(engine::GameObject* go) {
    auto* image = go ? go->GetComponent<engine::Image>() : nullptr;
    return image ? image->fillAmount() : -1.0f;
}

// Active markers under the marker root, in order.
std::vector<engine::GameObject*> Markers(HudFixture& f) {
    std::vector<engine::GameObject*> out;
    engine::Transform* root = f.hud()->stageProgressRoot.get();
    for (size_t i = 0; i < root->gameObject()->childCount(); ++i) {
        engine::GameObject* m = root->gameObject()->child(i);
        if (m->activeSelf()) out.push_back(m);
    }
    return out;
}

std::string MarkerText(engine::GameObject* marker, const char* child) {
    return shelftest::World::TextOf(marker->Find(child));
}

// Taps front products of the current stage until n triples were cleared.
void ClearTriples(HudFixture& f, int n) {
    // A triple takes three taps, so n = 2 makes six. The front list is read again before each tap
    // because the last tap changed it.
    for (int t = 0; t < 3 * n; ++t) {
        std::vector<Product*> front = f.road.FrontProducts();
        // A failed assertion in here leaves only this helper; the calling test runs on and fails
        // at its own later checks.
        ASSERT_FALSE(front.empty());
        ASSERT_TRUE(f.road.TapProduct(front[0]));
        // A quarter second is 16 frames at 64 per second, run after each tap before the front is
        // read again.
        f.Seconds(0.25);
    }
}

TEST(Hud, TimerTextsAreRebuiltOnlyWhenTheTimerMovedMoreThanASecond) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));
    f.road.gm()->ChangePauseState(true);  // the model's clock stands still
    struct Case {
        float timer;
        const char* text;
    };
    // Each value lies more than a second from the one before, so each forces a new text. Part
    // seconds are cut off (9.5 gives 0:09), and a negative time shows as zero.
    for (const Case& c : {Case{9.5f, "0:09"}, Case{60, "1:00"}, Case{65, "1:05"}, Case{600, "10:00"}, Case{0, "0:00"},
                          Case{-3, "0:00"}}) {
        f.game().SetTimer(c.timer);
        f.Frames();
        EXPECT_EQ(f.Text("TimerText"), c.text) << c.timer;
    }
    f.game().SetTimer(60);
    f.Frames();
    f.game().SetTimer(59.25f);  // moved 0.75 s: the text stays
    f.Frames();
    EXPECT_EQ(f.Text("TimerText"), "1:00");
    f.game().SetTimer(59.0f);  // exactly 1 s: still not more than 1 s
    f.Frames();
    EXPECT_EQ(f.Text("TimerText"), "1:00");
    // The distance counts from the last time drawn, not from the last frame: this step is only
    // 0.25 s, but 60 - 58.75 = 1.25 s is over the limit. The text then cuts 58.75 down to 0:58.
    f.game().SetTimer(58.75f);
    f.Frames();
    EXPECT_EQ(f.Text("TimerText"), "0:58");
    // Not playing: no rebuild at all.
    f.road.gm()->StopGame();
    // 30 is far more than a second from the drawn 58.75, so only the stopped game can keep the
    // text unchanged.
    f.game().SetTimer(30);
    f.Frames();
    EXPECT_EQ(f.Text("TimerText"), "0:58");
}

// A level without a time limit shows no clock at all, rather than one
// standing at "0:00"; the next timed level shows it again.
TEST(Hud, AnUntimedLevelHidesTheTimer) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(7));
    f.Seconds(1);
    EXPECT_FALSE(f.Active("Timer")) << f.Text("TimerText");
    // With two levels passed, the next one is level 3, which has a time limit.
    DB::User->MaxPassedLevel(2);
    f.road.gm()->NextGame();
    ASSERT_TRUE(f.road.UntilDoorOpen());
    ASSERT_EQ(f.road.gm()->CurrentLevel(), 3);
    f.Seconds(1);
    EXPECT_TRUE(f.Active("Timer"));
    // How much of the minute is gone depends on the frames run so far, so the check accepts any
    // text from 0:50 to 0:59.
    EXPECT_EQ(f.Text("TimerText").substr(0, 3), "0:5") << "a minute counting down";
}

TEST(Hud, ComboFillsTheBarAndPulsesItsTextFromTheSecondStep) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));
    engine::GameObject* bar = f.Part("ComboProgressBar");
    engine::GameObject* text = f.Part("ComboText");
    EXPECT_EQ(Fill(bar), 0.0f);
    // No frame runs between this call and the checks, so the bar has to follow the change itself
    // and not the next update.
    f.game().SetComboCount(1);
    EXPECT_FLOAT_EQ(Fill(bar), f.game().ComboTimer() / 12.0f);
    EXPECT_EQ(f.Text("ComboText"), "");
    f.Seconds(3);  // the model counts the window down, the bar follows
    EXPECT_NEAR(Fill(bar), f.game().ComboTimer() / 12.0f, 1e-5);
    // Three seconds off a full window of 12 leave about 9 / 12 = 0.75, so 0.8 proves that the bar
    // really sank.
    EXPECT_LT(Fill(bar), 0.8f);

    f.game().SetComboCount(2);
    EXPECT_EQ(f.Text("ComboText"), "Combo x 2");
    // The second step has a shorter window, 11.5 s instead of 12, and the bar is measured against
    // the window of its own step.
    EXPECT_FLOAT_EQ(Fill(bar), f.game().ComboTimer() / 11.5f);
    // 0.1875 s is 12 frames, the moment when the pulse is near its peak of twice the size.
    f.Seconds(0.1875);
    EXPECT_NEAR(text->transform().localScale().x, 2.0f, 0.05f);
    // The second step's pulse is still enlarged here. After the restart the scale must come back
    // to exactly 1, so no size left over from the broken-off pulse may remain.
    f.game().SetComboCount(3);  // a new step restarts the pulse at once
    EXPECT_EQ(f.Text("ComboText"), "Combo x 3");
    f.Seconds(0.5);
    EXPECT_EQ(text->transform().localScale().x, 1.0f);
    EXPECT_FALSE(f.hud()->_seqComboAnim.IsActive());

    f.game().SetComboCount(0);
    EXPECT_EQ(Fill(bar), 0.0f);
    EXPECT_EQ(f.Text("ComboText"), "");
}

// At every moment of its pulse (scaled up to 2) the combo text stays clear
// of the combo bar and of the stage markers, in a three-stage level.
TEST(Hud, TheComboTextNeverCoversTheProgressBars) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(4));
    auto rectOf = [&f](const std::string& part) {
        return f.Part(part)->UseTransform<engine::RectTransform>().GetScreenRect();
    };
    std::vector<std::string> bars{"Combo"};
    for (size_t i = 0; i < f.hud()->_allStageProgress.size(); ++i)
        bars.push_back(f.hud()->_allStageProgress[i]->gameObject()->name());
    // The combo bar and the level's three stage markers make four.
    ASSERT_EQ(bars.size(), 4u);
    f.game().SetComboCount(2);
    float largest = 0;
    // 40 frames are 0.625 s, longer than the half second after which the combo test finds the
    // pulse finished, so the whole pulse is covered.
    for (int frame = 0; frame < 40; ++frame) {
        engine::GameObject* text = f.Part("ComboText");
        largest = std::max(largest, text->transform().localScale().x);
        const engine::Rect t = text->UseTransform<engine::RectTransform>().GetScreenRect();
        for (size_t i = 0; i < bars.size(); ++i) {
            // Entry 0 is the combo bar, so marker i - 1 belongs to entry i. Markers are reached
            // through the HUD's list; their names serve only the failure message.
            const engine::Rect b = i == 0 ? rectOf("Combo")
                                          : f.hud()->_allStageProgress[i - 1]->gameObject()
                                                ->UseTransform<engine::RectTransform>().GetScreenRect();
            // Two rectangles are apart when one lies wholly to one side of the other on either
            // axis. Edges that just touch count as apart.
            const bool apart = t.yMax() <= b.yMin() || t.yMin() >= b.yMax() || t.xMax() <= b.xMin() || t.xMin() >= b.xMax();
            EXPECT_TRUE(apart) << "frame " << frame << ": the combo text over " << bars[i];
        }
        f.Frames();
    }
    // Without a pulse the text would keep its small size and the loop above could pass without
    // testing anything.
    EXPECT_GT(largest, 1.9f) << "the pulse ran";
}

TEST(Hud, OneStageLevelHasOneUnnumberedMarkerThatFillsToTheTop) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));  // one stage of two triples
    std::vector<engine::GameObject*> markers = Markers(f);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(MarkerText(markers[0], "TextStageNumber"), "");
    // Progress counts products, not triples: two triples of three make 6.
    EXPECT_EQ(MarkerText(markers[0], "TextCompleteProgress"), "0/6");
    ClearTriples(f, 1);
    f.Seconds(0.5);
    EXPECT_EQ(MarkerText(markers[0], "TextCompleteProgress"), "3/6");
    // A lone marker uses its full height, so 3 of 6 is 0.5. With several stages the same progress
    // fills only 0.45.
    EXPECT_FLOAT_EQ(Fill(markers[0]->Find("ImageCompleteProgress")), 0.5f);
    EXPECT_EQ(f.hud()->_completeIconSkeletonGraphic->currentClip(), "01");
}

TEST(Hud, ThreeStageMarkersStopAtNineTenthsAndPlayNextThenFinal) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(4));
    // The first level with stages explains them once; it pauses the level.
    auto* guide = f.road.screens.layers()->GetLayerController(3)->CurrentContent();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->gameObject()->name(), "StageInGuideDialog");
    EXPECT_TRUE(DB::User->IsGuideStageIn());
    EXPECT_TRUE(f.road.gm()->Pausing());
    f.Seconds(0.5);
    ASSERT_TRUE(f.road.screens.Click(guide, "BtnOk"));
    f.Seconds(0.5);
    // The level has to run again before products are tapped, so a guide that failed to close stops
    // the test here.
    ASSERT_FALSE(f.road.gm()->Pausing());

    std::vector<engine::GameObject*> markers = Markers(f);
    ASSERT_EQ(markers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MarkerText(markers[static_cast<size_t>(i)], "TextStageNumber"), std::to_string(i + 1));
        EXPECT_FALSE(markers[static_cast<size_t>(i)]->Find("ImageComplete")->activeSelf());
    }
    // Side by side: each marker one width and the gap further right.
    auto x = [&](size_t i) { return dynamic_cast<engine::RectTransform&>(markers[i]->transform()).anchoredPosition().x; };
    // The expected distance is taken from the first marker's own width and the HUD's gap, so a
    // changed layout does not break the test.
    const float width = dynamic_cast<engine::RectTransform&>(markers[0]->transform()).rect().width;
    EXPECT_FLOAT_EQ(x(1) - x(0), width + f.hud()->stageProgressSpace);
    EXPECT_FLOAT_EQ(x(2) - x(1), width + f.hud()->stageProgressSpace);

    ClearTriples(f, 1);
    f.Seconds(0.5);
    EXPECT_FLOAT_EQ(Fill(markers[0]->Find("ImageCompleteProgress")), 0.45f);  // half of 0.9
    ClearTriples(f, 1);  // the first stage is passed
    f.Seconds(0.75);
    // The limit of 0.9 holds only for a stage still being played; once passed, its marker jumps to
    // full and the check image replaces the number.
    EXPECT_FLOAT_EQ(Fill(markers[0]->Find("ImageCompleteProgress")), 1.0f);
    EXPECT_TRUE(markers[0]->Find("ImageComplete")->activeSelf());
    EXPECT_FALSE(markers[0]->Find("TextStageNumber")->activeSelf());
    engine::SkeletonAnimation* fx = f.hud()->stagePassSkeletonGraphic.get();
    EXPECT_TRUE(fx->gameObject()->activeSelf());
    EXPECT_EQ(fx->currentClip(), "next");
    EXPECT_EQ(fx->pose().sprite, "fx_spark");  // the flash shows, growing from small
    EXPECT_GT(fx->pose().scale.y, 0.3f);
    EXPECT_EQ(MarkerText(markers[1], "TextCompleteProgress"), "0/6");

    f.Seconds(2);  // the next stage slides in
    // Two triples finish the second of three stages. As only the last stage is left, the effect
    // plays its other clip.
    ClearTriples(f, 2);
    f.Seconds(0.75);
    EXPECT_EQ(fx->currentClip(), "final");
    EXPECT_TRUE(markers[1]->Find("ImageComplete")->activeSelf());
    // The icon has reached the last marker.
    const glm::vec3 icon = f.hud()->_completeIconSkeletonGraphic->transform().position();
    // World positions are compared because the anchor is a child of the marker, so its local
    // position is counted from there and says nothing about the icon's.
    const glm::vec3 anchor = markers[2]->Find("IconPosition")->transform().position();
    EXPECT_NEAR(icon.x, anchor.x, 1e-3);
    EXPECT_NEAR(icon.y, anchor.y, 1e-3);
}

TEST(Hud, MoreStagesThanMarkerTemplatesGiveNoMarkersAndNoIconMove) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(5));  // six stages, five marker templates
    // Six stages are the precondition: with five or fewer there would be a template for each and
    // the case would not arise.
    ASSERT_EQ(f.road.gm()->StageInfosCount(), 6);
    EXPECT_TRUE(Markers(f).empty());
    auto& icon = dynamic_cast<engine::RectTransform&>(f.hud()->_completeIconSkeletonGraphic->transform());
    // The icon keeps the same resting place as in a HUD that starts without a level.
    EXPECT_EQ(icon.anchoredPosition(), glm::vec2(0, -370));
    // Progress still counts without a marker to show it.
    ClearTriples(f, 1);
    // The progress text is null here, so the cleared triple above also proves that counting copes
    // without it.
    EXPECT_EQ(f.hud()->_currenStageProgressText.get(), nullptr);
}

TEST(Hud, WithoutAnyStageTheHudStartsWithNoMarkers) {
    // HudFixture would bring a road with levels, so this test builds a bare world and loads the
    // HUD on layer 1 by itself.
    shelftest::World world;
    shelftest::Screens screens(world);
    screens.layers()->CreateLayer(1);
    ASSERT_TRUE(DB::Init());
    // The manager must know no stages, or the HUD would start with markers and the test would
    // check the wrong case.
    ASSERT_EQ(Orvel::Tessarine::GamePlay::GameManager::Instance()->StageInfosCount(), 0);
    auto* hud = dynamic_cast<GamePlayLayer*>(
        screens.layers()->LoadContent(1, Orvel::Tessarine::GamePlay::GameManager::GamePlayLayerPath));
    ASSERT_NE(hud, nullptr);
    world.Step(2);  // started: reset with no level
    EXPECT_EQ(hud->stageProgressRoot->gameObject()->childCount(), 0u);
    EXPECT_TRUE(hud->_allStageProgress.empty());
    auto& icon = dynamic_cast<engine::RectTransform&>(hud->_completeIconSkeletonGraphic->transform());
    EXPECT_EQ(icon.anchoredPosition(), glm::vec2(0, -370));
    EXPECT_EQ(screens.Text(hud, "TimerText"), "0:00");
    EXPECT_EQ(screens.Text(hud, "ComboText"), "");
}

TEST(Hud, PauseFollowsLayerThreeAndTheBannerWithIt) {
    HudFixture f;
    DB::User->MaxPassedLevel(2);
    ASSERT_TRUE(f.Enter(3));
    EXPECT_TRUE(f.ads->banner);
    EXPECT_FALSE(f.road.gm()->Pausing());
    ASSERT_TRUE(f.Active("StopButton"));
    f.Calls();
    ASSERT_TRUE(f.road.world.Click(f.Part("StopButton")));
    EXPECT_TRUE(f.road.gm()->Pausing());
    EXPECT_FALSE(f.ads->banner);
    // The whole list is compared, so a second event for the same pause would fail as well.
    EXPECT_EQ(f.pauses, std::vector<std::string>{"true,Pause"});
    // The model stands still while paused.
    const float timer = f.game().Timer();
    f.Seconds(1);
    // Exact equality is meant: 64 frames pass and a paused model may not take even one step off
    // the timer.
    EXPECT_EQ(f.game().Timer(), timer);

    auto* pause = f.road.screens.layers()->GetLayerController(3)->CurrentContent();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(f.road.screens.Click(pause, "BtnContinue"));
    f.Seconds(1);
    EXPECT_FALSE(f.road.gm()->Pausing());
    EXPECT_TRUE(f.ads->banner);
    // Closing adds exactly one event, with the same source as the opening one.
    EXPECT_EQ(f.pauses, (std::vector<std::string>{"true,Pause", "false,Pause"}));
    EXPECT_LT(f.game().Timer(), timer);
    EXPECT_EQ(f.road.screens.layers()->GetLayerController(3)->ContentCount(), 0);

    // A waiting dialog on layer 6 pauses as well.
    SceneMgr::OpenWaiting(1, 0);
    // No frame runs between opening the dialog and this check, so the pause has to start with the
    // opening itself.
    EXPECT_TRUE(f.road.gm()->Pausing());
    f.Seconds(1.5);
    EXPECT_FALSE(f.road.gm()->Pausing());
}

TEST(Hud, NoPauseButtonInTheFirstTwoLevels) {
    for (int level : {1, 2, 3}) {
        // A new fixture for each level keeps pause events, passed levels and HUD objects of one
        // round out of the next.
        HudFixture f;
        ASSERT_TRUE(f.Enter(level));
        EXPECT_EQ(f.Active("StopButton"), level > 2) << level;
        EXPECT_EQ(f.Text("LevelText"), "Lv." + std::to_string(level));
        // The first level teaches on the touch area.
        engine::GameObject* touch = f.Part("TouchArea");
        EXPECT_EQ(touch->GetComponent<GamePlayTutorial>() != nullptr, level == 1) << level;
    }
}

TEST(Hud, TheTemplateCarriesTheHintAndBackButtons) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));
    auto* hint = f.Part("HintProp")->GetComponent<UIPropsItem>();
    auto* back = f.Part("RevertProp")->GetComponent<UIPropsItem>();
    // Both components are dereferenced below, so a button missing from the template ends the test
    // here.
    ASSERT_TRUE(hint && back);
    EXPECT_EQ(static_cast<int>(hint->_propID), 10);
    EXPECT_EQ(static_cast<int>(back->_propID), 14);
    // The HUD's own reference and the lookup by name must reach the same object, or the HUD would
    // drive a button the player does not see.
    EXPECT_EQ(f.hud()->_hintProp->gameObject(), hint->gameObject());
    EXPECT_TRUE(f.hud()->_hintProp->interactable());
}

TEST(Hud, TheStopButtonDoesNothingWhileTheLevelIsNotPlaying) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));
    f.road.gm()->StopGame();
    // Calling the handler directly goes past the button, so the handler's own check of the playing
    // state is what keeps layer 3 empty.
    f.hud()->Stop();
    EXPECT_EQ(f.road.screens.layers()->GetLayerController(3)->ContentCount(), 0);
}

TEST(Hud, WinTimeStarsCountTheTimerDownAndFlyOneStarPerFrame) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));
    // A stopped game no longer rebuilds the timer text, so each change seen below comes from the
    // exchange for stars.
    f.road.gm()->StopGame();
    StarCollectLayer* stars = f.hud()->_starCollectLayer.get();

    // The second argument is the number of stars to fly and the third the seconds to count down.
    // Here 12 s earn no star, yet the clock must still run to zero.
    DispatcherMgr::Emit("GamePlay_GameWinLeftTimeExchangeToStar", 7, 0, 12.0f);
    f.Frames(2);
    // Two frames in, the countdown must still be under way; half a second later it has ended.
    EXPECT_NE(f.Text("TimerText"), "0:00");
    f.Seconds(0.5);
    EXPECT_EQ(f.Text("TimerText"), "0:00");
    EXPECT_EQ(stars->FlightCount(), 0);
    EXPECT_EQ(stars->PoolSize(), 0);  // no star was ever made

    f.game().SetStarCount(9);
    DispatcherMgr::Emit("GamePlay_GameWinLeftTimeExchangeToStar", 9, 3, 40.0f);
    // Three stars at one per frame are all launched within four frames, and the shortest flight of
    // 0.4 s lasts about 25 frames, so none has landed yet.
    f.Frames(4);
    EXPECT_EQ(stars->FlightCount(), 3);
    for (const auto& flight : stars->Flights()) {
        EXPECT_EQ(flight.PathMagnification, 1);
        EXPECT_GE(flight.Duration, 0.4f);
        EXPECT_LE(flight.Duration, 0.6f);
    }
    // One second is longer than the longest flight of 0.6 s, so all three stars have arrived.
    f.Seconds(1);
    EXPECT_EQ(stars->FlightCount(), 0);
    EXPECT_EQ(f.Text("StarCountText"), "9");
    EXPECT_EQ(f.Text("TimerText"), "0:00");
}

TEST(Hud, MergedProductsFlyStarsToTheCounter) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));
    StarCollectLayer* stars = f.hud()->_starCollectLayer.get();
    ClearTriples(f, 1);
    // With a count of zero, the comparison of the counter text at the end could pass without any
    // star having been scored.
    ASSERT_GT(f.game().StarCount(), 0);
    f.Seconds(1);
    EXPECT_EQ(stars->FlightCount(), 0);
    EXPECT_EQ(stars->PoolSize(), 3);  // one star per merged product, back in the pool
    EXPECT_EQ(f.Text("StarCountText"), std::to_string(f.game().StarCount()));
}

TEST(Hud, ReviveBackgroundFollowsTheReviveEvent) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));
    EXPECT_FALSE(f.Active("ReviveImage"));
    using Orvel::Tessarine::GamePlay::GameReviveEvent;
    // The event is handled within the dispatch: the image is checked with no frame in between.
    Orvel::EventSystem::EventDispatcher::DispatchEvent(nullptr, Orvel::EventSystem::Witness<GameReviveEvent>::_, true);
    EXPECT_TRUE(f.Active("ReviveImage"));
    Orvel::EventSystem::EventDispatcher::DispatchEvent(nullptr, Orvel::EventSystem::Witness<GameReviveEvent>::_, false);
    EXPECT_FALSE(f.Active("ReviveImage"));
}

TEST(Hud, ABurstStarThePoolCannotGiveStillRevealsItsProduct) {
    HudFixture f;
    ASSERT_TRUE(f.Enter(3));
    // at throws on an empty list, so a level without front products fails the test instead of
    // reading past the end.
    Product* p = f.road.FrontProducts().at(0);
    engine::GameObject* model = Orvel::Tessarine::GamePlay::ProductView::GetProductView(p)->SceneObject();
    ASSERT_NE(model, nullptr);
    model->SetActive(false);  // changed into a star product, waiting for its star
    // The burst is created outside the HUD's object tree, where it finds no pool to take stars
    // from.
    auto* burst = engine::GameObject::Create("StarSpawn")->AddComponent<StarSpawnItem>();
    burst->SpawnStars({p});
    f.Seconds(2);
    // The message may land in the road's log or in the world's, and either one counts.
    EXPECT_TRUE(f.road.Logged("StarItem") || f.road.world.Logged("StarItem"));  // no pool for the stars
    EXPECT_TRUE(model->activeSelf());
    // The burst must also finish; waiting for a star that never comes would leave it open for
    // good.
    EXPECT_TRUE(burst->_close);
}

}  // namespace
}  // namespace leveluitest
