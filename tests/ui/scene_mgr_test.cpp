#include "src/ui/scene_mgr.h"

#include <gtest/gtest.h>

#include <any>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/rect_transform.h"
#include "src/ui/dialog_base.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

using Orvel::UI::Layer::LayerContent;
using shelftest::Screens;
using shelftest::World;

namespace {

void Screen(engine::GameObject& root) {
    auto& rt = root.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
}

const engine::TemplateRegistration tweenScreen("Prefabs/Scenes/TestTweenScreen", [](engine::GameObject& root) {
    Screen(root);
    root.AddComponent<TweenLayerContent>();
});
const engine::TemplateRegistration plainScreen("Prefabs/Scenes/TestPlainScreen", [](engine::GameObject& root) {
    Screen(root);
    root.AddComponent<LayerContent>();
});

TEST(SceneMgr, CanvasScaleValuesFollowTheScreenAgainstTheReference) {
    struct Case {
        int w, h;
        SceneMgr::StructWinScale scale;
    };
    for (const Case& c : {Case{1080, 2340, {1.0f, 1.21875f, 1.0f, 1.21875f}}, Case{1080, 1920, {1, 1, 1, 1}},
                          Case{540, 960, {1, 1, 1, 1}}}) {
        World w;
        Screens screens(w, c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const SceneMgr::StructWinScale& s = SceneMgr::scale();
        EXPECT_FLOAT_EQ(s.x, c.scale.x);
        EXPECT_FLOAT_EQ(s.y, c.scale.y);
        EXPECT_FLOAT_EQ(s.min, c.scale.min);
        EXPECT_FLOAT_EQ(s.max, c.scale.max);
        EXPECT_FLOAT_EQ(SceneMgr::canvasSize().x, 1080.0f);
        EXPECT_FLOAT_EQ(SceneMgr::canvasSize().y, 1080.0f * c.h / c.w);
    }
}

TEST(SceneMgr, ATweenContentsCallbackRunsOnceOpenDelayAfterItIsShownOnTheStackLayerOnly) {
    World w;
    Screens screens(w);
    int onPopup = 0, onHome = 0;
    engine::GameObject* popup = SceneMgr::LoadScene("TestTweenScreen", 3, [&] { ++onPopup; });
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->name(), "TestTweenScreen");
    SceneMgr::LoadScene("TestTweenScreen", 0, [&] { ++onHome; });
    EXPECT_EQ(onPopup + onHome, 0) << "not inside LoadScene";
    w.Step(18);  // 0.28 s
    EXPECT_EQ(onPopup, 0);
    w.Step(4);  // 0.34 s
    EXPECT_EQ(onPopup, 1);

    // Hidden under another box and shown again: no second call.
    LayerContent* top = screens.Open("Prefabs/Scenes/TestPlainScreen", 3);
    top->Close();
    w.Step(64);
    EXPECT_EQ(onPopup, 1);
    EXPECT_EQ(onHome, 0) << "the default layer never shows its content";
}

TEST(SceneMgr, APlainContentOrAMissingTemplateRunsTheCallbackAtOnce) {
    World w;
    Screens screens(w);
    int calls = 0;
    EXPECT_NE(SceneMgr::LoadScene("TestPlainScreen", 0, [&] { ++calls; }), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SceneMgr::LoadScene("NoSuchScreen", 0, [&] { ++calls; }), nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(SceneMgr::AddNode<LayerContent>("Prefabs/UI/NoSuchBox", 3), nullptr);
    EXPECT_EQ(screens.layers()->GetLayerController(3)->ContentCount(), 0);
}

TEST(SceneMgr, AScreenNameThatLeavesItsFolderIsRefused) {
    World w;
    Screens screens(w);
    int calls = 0;
    for (const char* name : {"../UI/MsgBoxDialog", "/Prefabs/UI/MsgBoxDialog", "a//b", ""}) {
        EXPECT_EQ(SceneMgr::LoadScene(name, 3, [&] { ++calls; }), nullptr) << name;
    }
    EXPECT_EQ(calls, 4) << "the caller is still answered";
    EXPECT_EQ(screens.layers()->GetLayerController(3)->ContentCount(), 0);
    EXPECT_TRUE(w.Logged("Refused the resource name \"../UI/MsgBoxDialog\""));
}

TEST(SceneMgr, TheHandOverValueIsReadOnce) {
    World w;
    EXPECT_FALSE(SceneMgr::GetData().has_value());
    SceneMgr::SetData("VictoriesActivity");
    std::any first = SceneMgr::GetData();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(std::any_cast<std::string>(first), "VictoriesActivity");
    EXPECT_FALSE(SceneMgr::GetData().has_value());
    SceneMgr::SetData(std::any(7));
    SceneMgr::SetData(std::string("VictoryBattlePassLevelUp"));  // the later value wins
    EXPECT_EQ(std::any_cast<std::string>(SceneMgr::GetData()), "VictoryBattlePassLevelUp");
}

TEST(SceneMgr, FadeSwitchReplacesTheCurrentScreenAndCallsBackOnce) {
    World w;
    Screens screens(w);
    engine::Ref<engine::GameObject> first(SceneMgr::LoadScene("TestPlainScreen", 0));
    int done = 0;
    SceneMgr::callback_complete() = [&] { ++done; };
    SceneMgr::SwitchEff_Fade(first.get());
    w.Step();
    EXPECT_EQ(SceneMgr::objCurScene(), first);
    EXPECT_EQ(done, 1);

    engine::Ref<engine::GameObject> second(SceneMgr::LoadScene("TestPlainScreen", 1));
    SceneMgr::SwitchEff_Fade(second.get());
    EXPECT_FALSE(first->GetComponent<engine::CanvasGroup>()->blocksRaycasts) << "the old screen lets taps through";
    w.Step(16);  // the 0.2 s fade
    EXPECT_EQ(SceneMgr::objCurScene(), second);
    EXPECT_FALSE(first) << "the old screen is gone";
    EXPECT_TRUE(second->GetComponent<engine::CanvasGroup>()->interactable);
    EXPECT_EQ(done, 1) << "the callback ran once and was cleared";
}

}  // namespace
