// The name-entry dialog: its price by the renames made, the grey OK button
// of a player who cannot pay, names of spaces and blocked words, the hand-off
// to the confirmation; and the star counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/dispatcher_mgr.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "src/social/make_sure_rename_dialog.h"
#include "src/social/ranking/rank_name_dialog.h"
#include "src/ui/mbutton.h"
#include "src/ui/mesh_effects.h"
#include "src/ui/word_filter.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

// Opens the name-entry dialog on a simulated screen, types and clicks as a player would, and
// checks the price, the accepted name and which dialog is on top. Show() takes two callbacks, and
// trace records which of them ran: "closed" for leaving, "renamed" for a completed change. The
// rename prices come from the config text loaded in SetUp, while the renames made and the gold are
// set by the tests before the dialog opens. The last test uses the same screen for the star
// counter, which reads the bag.
class NameEntry : public ::testing::Test {
protected:
    shelftest::World world;
    // Built from world, so it has to be declared after it.
    shelftest::Screens screens{world};
    std::vector<std::string> trace;

    void SetUp() override {
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/const/CommonConst", "ResetNameCostGold,0|100|200,\n"}}));
        ASSERT_TRUE(DB::Init());
    }
    // Steps the world 64 times so that the dialog is ready for use when it is returned.
    RankNameDialog* Open() {
        auto* d = RankNameDialog::Show([this] { trace.push_back("closed"); }, [this] { trace.push_back("renamed"); });
        world.Step(64);
        return d;
    }
    // Modify takes a change, not a total, so the present amount is subtracted: going from 150 to
    // 500 adds 350.
    void SetGold(int gold) { DB::Bag->Modify(PropID::Money, gold - DB::Bag->GetProp(PropID::Money), "Test", ""); }
    // The old text is cleared without a notification, so the dialog does not react to it. Leaving
    // the field ends the edit, and the dialog then checks the name; user_name can be read straight
    // after, without a step.
    void Type(RankNameDialog* d, const std::string& text) {
        engine::InputField* input = d->nameInputField.get();
        input->SetTextWithoutNotify("");
        input->ActivateInputField();
        input->Type(text);
        input->DeactivateInputField();
    }
    // Counts the dialogs on layer 3, where both the entry dialog and the confirmation appear.
    int Contents() { return screens.layers()->GetLayerController(3)->ContentCount(); }
};

TEST_F(NameEntry, ThePriceFollowsTheRenamesMade) {
    struct Case {
        std::vector<int> costs;
        int count, price;
    };
    // The number of renames picks the price by position, and a number past the end takes the last
    // price: with 0, 100, 200 the seventh rename still costs 200. An empty list gives 0.
    const Case cases[] = {{{0, 100, 200}, 0, 0}, {{0, 100, 200}, 1, 100}, {{0, 100, 200}, 2, 200},
                          {{0, 100, 200}, 7, 200}, {{50}, 0, 0},          {{50}, 1, 50},
                          {{50}, 4, 50},           {{}, 0, 0},            {{}, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.costs.size() << " prices, " << c.count << " renames");
        EXPECT_EQ(RankNameDialog::RenameCost(c.costs, c.count), c.price);
    }
    EXPECT_TRUE(world.Logged("ResetNameCostGold gives no price"));

    // On screen: the first rename shows the caption, a later one its price.
    SetGold(150);
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        DB::Tmp->RenameCount(count);
        RankNameDialog* d = Open();
        ASSERT_TRUE(d);
        // Matches the loaded prices 0, 100 and 200 for these three counts, but not beyond them.
        const int price = count == 0 ? 0 : count * 100;
        EXPECT_EQ(d->renameCostGold, price);
        EXPECT_EQ(screens.Active(d, "GoldTextObj"), price > 0);
        EXPECT_EQ(screens.Active(d, "Text"), price == 0);
        if (price > 0) {
            EXPECT_EQ(screens.Text(d, "GoldText"), std::to_string(price));
        }
        // 150 gold pays 100, not 200.
        EXPECT_EQ(d->okButtonImage->Grayscale(), price > 150);
        EXPECT_EQ(d->okButton->interactable(), price <= 150);
        // Closed and stepped before the next round, so that the next dialog opens with the new
        // rename count on an empty layer.
        d->Close();
        world.Step(4);
    }
}

TEST_F(NameEntry, AnAcceptedTrimmedNameGoesToTheConfirmation) {
    // One rename made gives a price of 100, which leaves 400 of the 500 gold at the end.
    DB::Tmp->RenameCount(1);
    SetGold(500);
    RankNameDialog* d = Open();
    ASSERT_TRUE(d);

    // Spaces only: nothing to submit, OK does nothing.
    Type(d, "   \t ");
    EXPECT_EQ(d->user_name, "");
    ASSERT_TRUE(screens.Click(d, "OkButton"));
    world.Step(8);
    // Still the entry dialog alone; a confirmation would have replaced it.
    EXPECT_EQ(Contents(), 1);

    Type(d, "  Star Hunter  ");
    EXPECT_EQ(d->user_name, "Star Hunter");
    ASSERT_TRUE(screens.Click(d, "OkButton"));
    world.Step(8);
    // The cast gives null if another kind of dialog is on top.
    auto* confirm = dynamic_cast<MakeSureRenameDialog*>(screens.layers()->GetLayerController(3)->CurrentContent());
    ASSERT_TRUE(confirm) << "the entry dialog closed at once, the confirmation is on top";
    EXPECT_EQ(Contents(), 1);
    EXPECT_EQ(confirm->newName(), "Star Hunter");
    EXPECT_EQ(confirm->renameCostGold(), 100);
    EXPECT_TRUE(trace.empty()) << "no close callback for a hand-off";

    ASSERT_TRUE(screens.Click(confirm, "OkButton"));
    world.Step(64);
    EXPECT_EQ(DB::Account->GetName(), "Star Hunter");
    // The gold is taken and the name stored when the confirmation is accepted, not at the entry
    // dialog.
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 400);
    EXPECT_EQ(trace, std::vector<std::string>{"renamed"});
}

TEST_F(NameEntry, ABlockedNameIsRefusedAndClosingRunsTheCloseCallback) {
    Orvel::WordBlocker::TextFilterCenter::Default().LoadKeyWords({"badword"});
    RankNameDialog* d = Open();
    ASSERT_TRUE(d);
    Type(d, "my badword name");
    // One blocked word refuses the whole name; it is not cut out or masked.
    EXPECT_EQ(d->user_name, "");
    EXPECT_EQ(d->nameInputField->text(), "") << "the input is emptied";
    ASSERT_TRUE(screens.Click(d, "OkButton"));
    world.Step(8);
    EXPECT_FALSE(dynamic_cast<MakeSureRenameDialog*>(screens.layers()->GetLayerController(3)->CurrentContent()));

    ASSERT_TRUE(screens.Click(d, "CloseButton"));
    world.Step(64);
    EXPECT_EQ(trace, std::vector<std::string>{"closed"});
    EXPECT_EQ(Contents(), 0);
}

TEST_F(NameEntry, TheStarCounterShowsTheBagsStars) {
    DB::User->SumStar(90);
    DB::Bag->Modify(PropID::Star, 30, "Test", "");
    engine::GameObject* go = engine::GameObject::Create("Counter", screens.layers()->gameObject());
    auto* label = go->AddComponent<engine::Text>();
    auto* counter = go->AddComponent<UpdateSumStar>();
    counter->ttNum = label;
    world.Step(2);
    // The 30 stars in the bag are shown, not the lifetime sum of 90.
    EXPECT_EQ(label->text, "30");
    DB::Bag->Modify(PropID::Star, -12, "Test", "");
    DispatcherMgr::Emit("Update_SumStar");
    // 30 - 12 = 18. The label is right as soon as the event has been emitted, without a step, and
    // Update_Account below refreshes it in the same way.
    EXPECT_EQ(label->text, "18") << "spent stars lower it, the lifetime sum does not";
    DB::Bag->Modify(PropID::Star, 2, "Test", "");
    DispatcherMgr::Emit("Update_Account");
    EXPECT_EQ(label->text, "20");
}

}  // namespace
