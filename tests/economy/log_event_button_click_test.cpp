// A button that reports its clicks.
#include <gtest/gtest.h>

#include <string>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "src/data/db.h"
#include "src/economy/analytics_screens.h"
#include "tests/support/world.h"

namespace {

// The report sits beside a button on the same object and sends its event with the current state of
// the player.
TEST(LogEventButtonClick, EachClickSendsItsEventWhileBothLive) {
    shelftest::World w;
    DB::Init();
    // Gives the event a recognisable value: these two hints come back as NowItemHint 2.
    DB::Bag->Modify(PropID::Hint, 2, "", false, "");
    engine::GameObject* go = engine::GameObject::Create("BuyHint");
    auto* button = go->AddComponent<MButton>();
    auto* report = go->AddComponent<LogEventButtonClick>();
    report->_type = "Items_Shop_Click";
    report->_position = "Hint";

    ASSERT_TRUE(button->ClickSelf());
    ASSERT_EQ(w.analytics().calls().size(), 1u);
    EXPECT_EQ(w.analytics().calls()[0].Line(),
              R"(ThinkingAnalyticsSDK.track(Items_Shop_Click, {"Type":"Hint","Level_ID":1,"IsNew":false,)"
              R"("NowItemHint":2,"NowItemBack":0,"NowGoldNum":0}))");

    // The button outlives the report here, so a listener left behind on it would send a second
    // event.
    engine::DestroyImmediate(report);
    button->ClickSelf();
    EXPECT_EQ(w.analytics().calls().size(), 1u) << "the report went with its component";

    engine::GameObject* bare = engine::GameObject::Create("Label");
    // This object has no button, and a frame must pass without an event or a failure.
    bare->AddComponent<LogEventButtonClick>()->_type = "Items_Shop_Click";
    w.Step();
    EXPECT_EQ(w.analytics().calls().size(), 1u);
}

}  // namespace
