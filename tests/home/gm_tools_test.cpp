// The debug tools: each command's effect or its refusal of a typed value,
// the refresh after every command, the label overrides and the reload
// after a label change.
#include "src/home/gm_tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "src/config/user_label_getters.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/prop_id.h"
#include "src/core/storage_mgr.h"
#include "src/data/db.h"
#include "src/home/home_neighbours.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using shelftest::World;

// Takes the place of the real league activity and only records calls, so a test can see what a
// command passed on.
struct League : IHomeStarActivity {
    std::vector<int> aiPoints;
    int newIssues = 0;
    void AddAIPoint(int point) override { aiPoints.push_back(point); }
    void StartNewIssues() override { ++newIssues; }
};

class GmTools : public ::testing::Test {
protected:
    // The database has to be ready before a command reads or writes it. The listener collects the
    // type sent with GM_OnSelected, which shows how often a command asked for a refresh and for
    // which entry.
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        engine::Service<IHomeStarActivity>::Install(league);
        DispatcherMgr::On("GM_OnSelected", [this](int type) { selected.push_back(type); });
    }
    // Commands that take a single value leave the second one empty.
    void Run(GMType type, const std::string& a, const std::string& b = "") {
        GMController::Instance().SetDate(type, a, b);
    }

    // The world is declared first, so it is up before SetUp touches the database and is torn down
    // after the other members.
    World world;
    std::shared_ptr<League> league = std::make_shared<League>();
    std::vector<int> selected;
};

// The types run from 0 to 16. Since the table has 17 entries and each of these types is found,
// there are no gaps and no type appears twice.
TEST_F(GmTools, TheTableHoldsSeventeenCommandsEachFoundByItsType) {
    const auto& table = GMController::Instance().GameInfo;
    ASSERT_EQ(table.size(), 17u);
    EXPECT_EQ(table[1].gmType, GMType::BattlePassUnlockLevel);
    for (int t = 0; t < 17; ++t) {
        const GMInfo* info = GMController::Instance().Find(static_cast<GMType>(t));
        ASSERT_TRUE(info) << t;
        EXPECT_EQ(static_cast<int>(info->gmType), t);
    }
    EXPECT_EQ(GMController::Instance().Find(GMType::StarActivityChangePlayerRank)->Title, "修改星星联赛  玩家段位");
    EXPECT_FALSE(GMController::Instance().Find(GMType::DynamicDifficulty)->InputTitle2.has_value());
    EXPECT_NE(GMController::Instance().Find(GMType::SetUserLabel)->Des.find("region|System.String\n"),
              std::string::npos);
}

// Every integer goes through one parser: the same samples give the same
// answer for every command that reads a number.
TEST_F(GmTools, TypedNumbersAreWholeDecimalNumbersForEveryCommand) {
    struct Sample {
        const char* text;
        bool ok;
        int value;
    };
    // Spaces around a number are dropped and a minus sign is allowed. 99999999999 is refused
    // because it does not fit a 32-bit int, whose largest value is 2147483647, and "4.0" because
    // of its decimal point.
    const Sample samples[] = {{"abc", false, 0}, {"", false, 0}, {" 5 ", true, 5}, {"99999999999", false, 0},
                              {"-3", true, -3}, {"4.0", false, 0}};
    struct Command {
        GMType type;
        std::function<int()> read;
    };
    // The getters are wrapped in functions so that the value is read after the command has run,
    // not when the table is built.
    const Command commands[] = {
        {GMType::Level, [] { return DB::User->MaxPassedLevel(); }},
        {GMType::BattlePassUnlockLevel, [] { return DB::BattlePass->UnlockLevel(); }},
        {GMType::GoldBlockCount, [] { return DB::GoldBlock->GoldBlockCount(); }},
        {GMType::StarActivityChangePlayerPoint, [] { return DB::StarActivity->StarCount(); }},
    };
    for (const Command& c : commands) {
        for (const Sample& s : samples) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " '" + s.text + "'");
            // Sets a known starting value that no sample yields, so an unchanged 11 can be told
            // from a written one. Logs and events are cleared next, because this run leaves its
            // own.
            Run(c.type, "11");
            world.ClearLogs();
            selected.clear();
            Run(c.type, s.text);
            // The star point command differs from the rest: text it cannot read sets the count to
            // 0 and logs no error. The other three keep their 11 and log one.
            const bool pointFallback = c.type == GMType::StarActivityChangePlayerPoint;
            EXPECT_EQ(c.read(), s.ok ? s.value : (pointFallback ? 0 : 11));
            EXPECT_EQ(world.Logged(GMController::BadInput), !s.ok && !pointFallback);
            // There is exactly one refresh per command, after a refused value as well.
            EXPECT_EQ(selected, std::vector<int>{static_cast<int>(c.type)});
        }
    }
}

TEST_F(GmTools, PropCommandsAddStarsClearUnlimitedEnergyOrChangeTheBag) {
    int accounts = 0;
    DispatcherMgr::On("Update_Account", [&accounts] { ++accounts; });
    DB::User->SumStar(10);
    const int bagStars = DB::Bag->GetProp(PropID::Star);
    // Prop 1 goes to the player's star sum and not to the bag: 10 + 50 = 60, then 60 - 50 = 10.
    // The bag's own star count is compared with the value taken beforehand.
    Run(GMType::Prop, "1", "50");
    EXPECT_EQ(DB::User->SumStar(), 60);
    Run(GMType::Prop, "1", "-50");
    EXPECT_EQ(DB::User->SumStar(), 10);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Star), bagStars) << "the bag's stars stay";
    DB::Bag->EnergyUnlimitedUTCTime(123456);
    // For prop 23 the typed amount is not added; the stored time goes from 123456 to 0.
    Run(GMType::Prop, "23", "1");
    EXPECT_EQ(DB::Bag->EnergyUnlimitedUTCTime(), 0);
    const int gold = DB::Bag->GetProp(PropID::Money);
    Run(GMType::Prop, "0", "30");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 30);
    // Two star changes, the cleared time and the money make four account updates. The refused
    // "lots" below adds none.
    EXPECT_EQ(accounts, 4);
    world.ClearLogs();
    Run(GMType::Prop, "0", "lots");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), gold + 30);
    EXPECT_TRUE(world.Logged(GMController::BadInput));
    EXPECT_EQ(accounts, 4);
}

TEST_F(GmTools, CommandsWithTheirOwnFallbacksAndRanges) {
    struct Case {
        GMType type;
        const char* a;
        const char* b;
        std::function<bool()> check;
        bool error;
    };
    // The rows run in order and build on each other. Ad is set to free just before "abc", so
    // falling back to not free is a visible change, and gears 0 and 7 must leave the 6 set by the
    // row before them. For the rank, an unreadable second value becomes 1 and a first value of 0
    // keeps the 3. The Time rows look only at the log.
    const Case cases[] = {
        {GMType::Ad, "0", "", [] { return DB::User->AdFree(); }, false},
        {GMType::Ad, "1", "", [] { return !DB::User->AdFree(); }, false},
        {GMType::Ad, "0", "", [] { return DB::User->AdFree(); }, false},
        {GMType::Ad, "abc", "", [] { return !DB::User->AdFree(); }, false},
        {GMType::CostGear, "6", "", [] { return DB::GiftStalls->CurrentGrade() == 6; }, false},
        {GMType::CostGear, "0", "", [] { return DB::GiftStalls->CurrentGrade() == 6; }, true},
        {GMType::CostGear, "7", "", [] { return DB::GiftStalls->CurrentGrade() == 6; }, true},
        {GMType::StarActivityChangePlayerRank, "3", "x",
         [] { return DB::StarActivity->RankLevelBig() == 3 && DB::StarActivity->RankLevelSmall() == 1; }, false},
        {GMType::StarActivityChangePlayerRank, "0", "2",
         [] { return DB::StarActivity->RankLevelBig() == 3 && DB::StarActivity->RankLevelSmall() == 2; }, false},
        {GMType::Time, "-2", "", [] { return true; }, false},
        {GMType::Time, "two", "", [] { return true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " " + c.a);
        world.ClearLogs();
        Run(c.type, c.a, c.b);
        EXPECT_TRUE(c.check());
        EXPECT_EQ(world.Logged(GMController::BadInput), c.error);
    }
    Run(GMType::StarActivityAIAddPoint, "");
    Run(GMType::StarActivityAIAddPoint, "0");
    Run(GMType::StarActivityAIAddPoint, "4");
    // An empty value and 0 both count as one point; 4 is passed on as typed.
    EXPECT_EQ(league->aiPoints, (std::vector<int>{1, 1, 4}));
    Run(GMType::ResetStarActivityData, "");
    EXPECT_EQ(league->newIssues, 1);
}

TEST_F(GmTools, LevelCommandSetsBothCountersAndClearsFailuresEveryTime) {
    // In the second round the level is already 5, and the failures must be cleared all the same.
    for (int i = 0; i < 2; ++i) {
        DB::User->LevelFailCount(3);
        Run(GMType::Level, "5");
        EXPECT_EQ(DB::User->MaxPassedLevel(), 5);
        EXPECT_EQ(DB::User->MaxChallengedLevel(), 5);
        EXPECT_EQ(DB::User->LevelFailCount(), 0);
    }
}

TEST_F(GmTools, LabelOverridesOnlyForKnownLabelsAndClearRemovesEveryOne) {
    const auto& labels = GMUserLabelGetters::UserLabels();
    ASSERT_FALSE(labels.empty());
    EXPECT_FALSE(GMUserLabelGetters::SetGmUserLabel("no_such_label", "1"));
    // Overrides are stored under "GM_" plus the label name. Getting the default back shows that
    // the refused label wrote nothing.
    EXPECT_EQ(StorageMgr::GetString("GM_no_such_label", "none"), "none");
    for (const auto& [name, type] : labels) EXPECT_TRUE(GMUserLabelGetters::SetGmUserLabel(name, "7"));
    int value = 0;
    EXPECT_TRUE(GMUserLabelGetters::GetGmUserLabel(labels[0].first, value));
    EXPECT_EQ(value, 7);
    int changes = 0;
    DispatcherMgr::On("GM_OnUserLabelChange", [&changes] { ++changes; });
    Run(GMType::ClearSetUserLabel, "");
    for (const auto& [name, type] : labels) EXPECT_EQ(StorageMgr::GetString("GM_" + name, "none"), "none") << name;
    // With no override left the getter returns false and also sets its output to 0, so the earlier
    // 7 does not linger in the caller's variable.
    EXPECT_FALSE(GMUserLabelGetters::GetGmUserLabel(labels[0].first, value));
    EXPECT_EQ(value, 0);
    // Clearing announces one change for the whole set, not one per label.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selected, std::vector<int>{static_cast<int>(GMType::ClearSetUserLabel)});
}

// The dialog follows GM_OnSelected: sending it a type switches the entry, and the refresh after a
// command draws the same entry again with new values. A label edit is only remembered until the
// dialog closes.
TEST_F(GmTools, DialogShowsTheChosenCommandAndReloadsAfterALabelChange) {
    shelftest::Screens screens(world);
    DB::GiftStalls->CurrentGrade(2);
    auto* dialog = screens.Open<GMDialog>(GMDialog::Path, 3);
    ASSERT_TRUE(dialog);
    world.Step(4);
    EXPECT_EQ(dialog->_gmItemInfo.gmType, GMType::Prop) << "the first command starts selected";
    EXPECT_TRUE(dialog->_inputFile->activeSelf());
    DispatcherMgr::Emit("GM_OnSelected", static_cast<int>(GMType::CostGear));
    // A search from the back that may only match at position 0 is a test for the start of the
    // text.
    EXPECT_EQ(dialog->_des->text.rfind("当前消费档位：2", 0), 0u);
    EXPECT_FALSE(dialog->_inputFile->activeSelf());
    dialog->_input1->SetText("6");
    dialog->SetInfo();
    EXPECT_EQ(DB::GiftStalls->CurrentGrade(), 6);
    EXPECT_EQ(dialog->_des->text.rfind("当前消费档位：6", 0), 0u) << "shown again with the new grade";

    DispatcherMgr::Emit("GM_OnSelected", static_cast<int>(GMType::SetUserLabel));
    EXPECT_TRUE(dialog->_userLabelScroll->activeSelf());
    world.Step(2);
    auto* editor = dialog->_userLabelScroll->GetComponent<GMUserLabelScroll>();
    editor->SetUserLabel(GMUserLabelGetters::UserLabels()[0].first, "DE", false);
    EXPECT_TRUE(dialog->_userLabelChanged);
    // Closing after a label edit reloads the game, and the data classes are dropped along the way.
    // That empty table is the sign looked for below.
    dialog->CloseDialog();
    world.Step(2);
    EXPECT_TRUE(DB::Servlet().DictCls().empty()) << "the game reloads";
}

TEST_F(GmTools, ClearAccountWithoutTokenResetsLocallyAndClosesEveryPopup) {
    shelftest::Screens screens(world);
    screens.Open<GMDialog>(GMDialog::Path, 3);
    screens.Open<Orvel::UI::Layer::LayerContent>("Prefabs/MakeSureBox", 3);
    world.Step(2);
    // Both popups must really be open first, or the count of 0 after the command would prove
    // nothing.
    ASSERT_EQ(screens.layers()->GetLayerController(3)->ContentCount(), 2);
    Run(GMType::ClearAccount, "");
    EXPECT_EQ(screens.layers()->GetLayerController(3)->ContentCount(), 0);
    EXPECT_EQ(world.analytics().OfEvent("AcountDate_Clear").size(), 1u);
    EXPECT_EQ(selected, std::vector<int>{static_cast<int>(GMType::ClearAccount)});
}

// The counterpart of the label test: with no edit made, closing must leave the loaded data classes
// in place.
TEST_F(GmTools, ClosingWithoutALabelChangeKeepsTheGame) {
    shelftest::Screens screens(world);
    auto* dialog = screens.Open<GMDialog>(GMDialog::Path, 3);
    world.Step(4);
    dialog->CloseDialog();
    world.Step(2);
    EXPECT_FALSE(DB::Servlet().DictCls().empty());
}

}  // namespace
