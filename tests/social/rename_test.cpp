// Confirming a new player name: the price, the store when gold is short,
// what is stored and reported, and a second tap while it closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "src/core/event_system.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/shop_services.h"
#include "src/gameplay/game.h"
#include "src/social/make_sure_rename_dialog.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using Orvel::Tessarine::GamePlay::Game;

// Takes the place of the store dialogs and keeps the trigger of each opening. The two flags are
// ignored.
struct Stores : IStoresDialogs {
    std::vector<GiftTriggerType> opened;
    void PopStoreDialog(GiftTriggerType trigger, bool, bool) override { opened.push_back(trigger); }
};

// The fixture keeps its own handle to the installed store, so tests can read what was opened. The
// rename event and the dialog's callback write to one trace, which makes their order testable.
class Rename : public ::testing::Test {
protected:
    shelftest::World world;
    shelftest::Screens screens{world};
    std::shared_ptr<Stores> stores = std::make_shared<Stores>();
    Orvel::EventSystem::EventSubscriber subs;
    std::vector<std::string> trace;

    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        engine::Service<IStoresDialogs>::Install(stores);
        subs.Subscribe<Game::ChangeUserName>([this](Game::ChangeUserName*) { trace.push_back("renamed"); });
    }
    // Steps long enough for the dialog to have opened before a test clicks on it, and returns it
    // still open.
    MakeSureRenameDialog* Open(const std::string& name, int cost) {
        auto* d = MakeSureRenameDialog::Show(name, cost, [this] { trace.push_back("ok callback"); });
        world.Step(64);
        return d;
    }
    // Modify takes a change, not a total, so the present amount is subtracted: going from 0 to 49
    // passes +49.
    void SetGold(int gold) { DB::Bag->Modify(PropID::Money, gold - DB::Bag->GetProp(PropID::Money), "Test", ""); }
    // Gives an empty JSON value when no rename was reported, otherwise the properties of the
    // latest report.
    nlohmann::ordered_json LastNameCustom() {
        auto sent = world.analytics().OfEvent("Name_Custom");
        return sent.empty() ? nlohmann::ordered_json() : sent.back()->Properties();
    }
};

TEST_F(Rename, FreeAndPaidRenamesChargeStoreAndReport) {
    struct Case {
        const char* name;
        int cost;
        int gold;
        bool renamed;
        int goldAfter;
        const char* customType;
    };
    // The price is tried at its boundary: 50 gold pays for 50 and leaves 0, while 49 is refused
    // and stays 49. The refused row needs no report type, since the loop moves on before reading
    // it.
    const Case cases[] = {
        {"free", 0, 0, true, 0, "Free"},
        {"exactly the price", 50, 50, true, 0, "Gold"},
        {"one gold short", 50, 49, false, 49, nullptr},
    };
    // Counts successful renames across the rows, because the stored count carries over from one
    // row to the next.
    int renames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the records of the previous row have to be emptied first.
        trace.clear();
        stores->opened.clear();
        SetGold(c.gold);
        const std::string before = DB::Account->GetName();
        const std::string wanted = std::string("Name ") + c.name;
        MakeSureRenameDialog* d = Open(wanted, c.cost);
        ASSERT_TRUE(d);
        EXPECT_EQ(screens.Text(d, "NewName"), wanted);
        EXPECT_EQ(screens.Active(d, "GoldTextObj"), c.cost > 0);
        EXPECT_EQ(screens.Active(d, "Text"), c.cost == 0) << "the plain caption only without a price";
        if (c.cost > 0) {
            EXPECT_EQ(screens.Text(d, "GoldText"), std::to_string(c.cost));
        }
        ASSERT_TRUE(screens.Click(d, "OkButton"));
        world.Step(64);
        EXPECT_EQ(DB::Bag->GetProp(PropID::Money), c.goldAfter);
        if (!c.renamed) {
            // Short of gold, the click opens the store with the gold trigger and changes nothing
            // else: the name, the gold and the trace stay as they were.
            EXPECT_EQ(stores->opened, std::vector<GiftTriggerType>{GiftTriggerType::Gold});
            EXPECT_EQ(DB::Account->GetName(), before);
            EXPECT_TRUE(trace.empty());
            EXPECT_EQ(screens.layers()->GetLayerController(3)->ContentCount(), 1) << "the dialog stays open";
            continue;
        }
        EXPECT_TRUE(stores->opened.empty());
        EXPECT_EQ(DB::Account->GetName(), wanted);
        EXPECT_EQ(DB::Tmp->RenameCount(), renames + 1);
        // The event goes out before the callback runs, and each happens once.
        EXPECT_EQ(trace, (std::vector<std::string>{"renamed", "ok callback"}));
        const auto p = LastNameCustom();
        EXPECT_EQ(p["NameBefore"], before);
        EXPECT_EQ(p["NamePresent"], wanted);
        // The report says 0 for the free rename and 1 for the paid one, each one less than the
        // stored count checked above.
        EXPECT_EQ(p["Times"], renames) << "the count before this rename";
        EXPECT_EQ(p["CustomType"], c.customType);
        EXPECT_TRUE(p.contains("Level_ID") && p.contains("ResourceVersion"));
        ++renames;
    }
    bool nickname = false;
    // The new name must also reach analytics as a nickname property, whichever call carries it.
    // The object check comes first because value() throws on JSON that is not an object.
    for (const auto& call : world.analytics().calls())
        if (call.Properties().is_object() && call.Properties().value("nickname", "") == "Name exactly the price")
            nickname = true;
    EXPECT_TRUE(nickname);
}

TEST_F(Rename, ASecondTapWhileClosingChargesNothingAndCancelDoesNothing) {
    SetGold(100);
    MakeSureRenameDialog* d = Open("Twice", 30);
    ASSERT_TRUE(d);
    engine::GameObject* ok = screens.Part(d, "OkButton");
    ASSERT_TRUE(world.Click(ok));
    // Calls the handler directly, so the dialog itself has to ignore the repeat and cannot rely on
    // the button being blocked.
    d->OkButtonClick(nullptr);  // the closing motion is still running
    world.Step(64);
    // One charge of 30 leaves 70 of the 100 gold; a second would leave 40.
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 70);
    EXPECT_EQ(DB::Tmp->RenameCount(), 1);
    EXPECT_EQ(world.analytics().OfEvent("Name_Custom").size(), 1u);

    trace.clear();
    // The price is affordable here, so the unchanged name and gold come from closing the dialog
    // and not from a lack of gold.
    d = Open("Never", 30);
    ASSERT_TRUE(screens.Click(d, "CloseButton"));
    world.Step(64);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(DB::Account->GetName(), "Twice");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 70);
}

}  // namespace
