// The gold block: the schedule and its issues, the credit of banked blocks
// along the box ladder (in order, then drawn), and golden products in a
// scripted level: quotas and chances, wear, hint collects, banking.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/liveops/gold_block/gold_block_services.h"
#include "src/liveops/gold_block/gold_product_manager.h"
#include "tests/gameplay/board.h"
#include "tests/support/config_fixture.h"
#include "tests/support/game_log.h"

namespace {

using gptest::Board;
using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;
using Orvel::Tessarine::GamePlay::Game;
using Orvel::Tessarine::GamePlay::ProductExtra;

// The engine's shared generator, answering from a script.
struct ScriptedRandom : engine::RandomSource {
    // Answers are taken from the front in the order the test queued them, so each test must queue
    // them in the order the code will draw.
    std::deque<uint32_t> next;
    // Counts every draw, even one the script did not plan, so a test can prove that no draw or an
    // exact number of draws was made.
    int draws = 0;
    uint32_t NextU32() override {
        ++draws;
        if (next.empty()) {
            ADD_FAILURE() << "a draw the script did not plan";
            return 0;
        }
        uint32_t v = next.front();
        next.pop_front();
        return v;
    }
    // Ignored, because a reseed must not disturb the planned answers.
    void Seed(uint32_t) override {}
    // What Random::Value() reads as v, and Random::Range(min, max) as min + k.
    void Value(float v) { next.push_back(static_cast<uint32_t>(v * 16777215.0f) << 8); }
    // k is queued raw, so it has to lie below the size of the range drawn from: for levels 1..4,
    // Index(3) gives level 4.
    void Index(uint32_t k) { next.push_back(k); }
};

// Weekly issues from 1 March 2026 00:00 (the world's clock says the 10th).
const std::string kSchedule =
    "# Id,Toggle,Name,UnlockLevel,StartTime,CoolTime,ContinuedTime,NameText\n"
    "1,1,GoldBlock,0,20260301000000,0,604800,x\n";

// One row per box: the blocks it needs, then its reward as prop:count pieces joined by a bar. Box
// 2 needs 12 blocks and pays one hint and 50 money. Five rows leave levels 1..4 for the random
// draw.
const std::string kLadder5 =
    "# Id,GoldBlockCount,Reward\n"
    "1,5,0:100\n"
    "2,12,10:1|0:50\n"
    "3,20,14:1\n"
    "4,30,0:300\n"
    "5,45,0:600\n";

// maxFixed is the last level reached in order; filling that box starts the random draws. groups
// lists count:chance pairs for stages without a quota of their own.
std::string Const(int maxFixed, const std::string& groups = "2:0.25|1:0.5") {
    return "# key,value,note\nGoldProductHitPoint,3,\nGoldProductRandomGroup," + groups +
           ",\nInitMeanwhileMaxCount,2,\nMaxFixedLevel," + std::to_string(maxFixed) + ",\n";
}

// Each test talks to the manager singleton through gold, while board supplies the world, its clock
// and the level. Load has to run first, since it installs the tables, the scripted generator and
// the services.
class GoldBlockTest : public ::testing::Test {
protected:
    // The ASSERTs in here leave only this function, not the calling test. The final check opens
    // the activity for the current date and also writes the issue into the record, so a test sets
    // its own counts and levels after Load.
    void Load(const std::string& ladder = kLadder5, int maxFixed = 3, const std::string& groups = "2:0.25|1:0.5") {
        ASSERT_TRUE(DB::GoldBlock || DB::Init());
        ASSERT_TRUE(shelftest::LoadConfigTexts(board.world, {{"config/tables/ActivityInfo", kSchedule},
                                                             {"config/tables/GoldBlockActivityLevel", ladder},
                                                             {"config/const/GoldBlockConst", Const(maxFixed, groups)}}));
        // The script takes the place of the shared generator, so the manager's draws for quotas,
        // chances and levels all use up its queue.
        engine::Service<engine::RandomSource, engine::Random>::Install(random);
        GoldBlock::InstallServices();
        ASSERT_TRUE(gold.CheckGoldBlockActivityIsOpening());
    }
    // Ends the level through the event the manager listens to, so banking is tested by the same
    // path and not by a direct call.
    static void End(bool won) { EventDispatcher::DispatchEvent(nullptr, Witness<Game::GameEndResultEvent>::_, won); }

    Board board;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    GoldProductManager& gold = GoldProductManager::Instance();
};

// ---- schedule and issues ----------------------------------------------------------

TEST_F(GoldBlockTest, AnyOtherIssueResetsTheRecordAndTheBoxPopsUpOncePerRecord) {
    Load();
    board.world.clock().SetUtcMs(shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0));
    DataCenter::GoldBlock& r = *DB::GoldBlock;
    // An issue lasts 604800 s, which is 7 days. From the 1st to the 10th at 04:00 are 9 days and 4
    // hours, so one whole issue has passed and the index, counted from 0, is 1.
    EXPECT_EQ(r.LastTimeOpenIssues(), 1) << "the 10th lies in the second week";
    // These three values differ from a fresh record, so the reset further down is visible in each
    // of them.
    r.GoldBlockCount(7);
    r.GoldBlockActivityLevel(3);
    r.GoldBlockLeveIsRandom(true);
    // The first call uses up the flag, which is why the second one answers false.
    EXPECT_TRUE(gold.IsFirstOpenActivity());
    EXPECT_FALSE(gold.IsFirstOpenActivity());
    // 432000 s less 14400 s leaves 417600 s.
    EXPECT_FLOAT_EQ(gold.GetRemainingTime(), 5 * 86400 - 4 * 3600) << "to the 15th 00:00";

    // A clock moved back into the first week is another issue, too.
    board.world.clock().SetUtcMs(shelftest::World::UtcMs(2026, 3, 7, 23, 59, 59));
    // The check does the reset. It compares issues for being different, not for being later, so
    // going from issue 1 back to issue 0 clears the record as well.
    ASSERT_TRUE(gold.CheckGoldBlockActivityIsOpening());
    EXPECT_FLOAT_EQ(gold.GetRemainingTime(), 1);
    EXPECT_EQ(r.LastTimeOpenIssues(), 0);
    EXPECT_EQ(r.GoldBlockCount(), 0);
    EXPECT_EQ(r.GoldBlockActivityLevel(), 1);
    EXPECT_FALSE(r.GoldBlockLeveIsRandom());
    EXPECT_FALSE(gold.IsFirstOpenActivity()) << "the box's own flag survives the issue";

    // One second before the start: the activity is closed, and the remaining time reads 0 instead
    // of counting towards the opening.
    board.world.clock().SetUtcMs(shelftest::World::UtcMs(2026, 2, 28, 23, 59, 59));
    EXPECT_FALSE(gold.CheckGoldBlockActivityIsOpening()) << "before the start";
    EXPECT_EQ(gold.GetRemainingTime(), 0);
}

// ---- the credit of banked blocks ------------------------------------------------------

TEST_F(GoldBlockTest, BankedBlocksFillTwoBoxesWithTheirRewardsThenCreditTheRest) {
    Load();
    // Rewards are measured against this amount, so the test does not depend on the money a new
    // player starts with.
    const int goldBefore = DB::Bag->GetProp(PropID::Money);
    // Box 1 already holds 2 of its 5 blocks, so it takes only 3 of the 19 banked ones.
    DB::GoldBlock->GoldBlockCountInActivity(2);
    DB::GoldBlock->GoldBlockCount(3 + 12 + 4);

    // One call deals with one box at most, so the caller can show each box filling in turn. Here
    // 19 - 3 leaves 16 in the bank.
    GoldProductManager::CreditStep s = gold.CreditBankedBlocks();
    ASSERT_TRUE(s.row);
    EXPECT_EQ(s.row->Id, 1);
    EXPECT_TRUE(s.completed);
    EXPECT_EQ(s.from, 2);
    EXPECT_EQ(s.to, 5);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), goldBefore + 100);
    EXPECT_EQ(DB::GoldBlock->GoldBlockActivityLevel(), 2);
    EXPECT_EQ(DB::GoldBlock->GoldBlockCount(), 16);

    // Box 2 starts empty and takes 12 of the 16 blocks, leaving 4.
    s = gold.CreditBankedBlocks();
    EXPECT_TRUE(s.completed) << "exactly what the box needs fills it";
    EXPECT_EQ(s.to, 12);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 1);
    EXPECT_EQ(DB::GoldBlock->GoldBlockCount(), 4);

    // Box 3 needs 20 and gets 4. The blocks leave the bank and stay as progress in the box, the
    // level does not move and no reward is paid.
    s = gold.CreditBankedBlocks();
    EXPECT_FALSE(s.completed);
    EXPECT_EQ(s.row->Id, 3);
    EXPECT_EQ(s.from, 0);
    EXPECT_EQ(s.to, 4);
    EXPECT_EQ(DB::GoldBlock->GoldBlockCountInActivity(), 4);
    EXPECT_EQ(DB::GoldBlock->GoldBlockCount(), 0);

    // With an empty bank the call changes nothing, so a caller can repeat it until from equals to.
    s = gold.CreditBankedBlocks();
    EXPECT_EQ(s.from, s.to) << "nothing left: the bar stops";
    EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 0);
}

TEST_F(GoldBlockTest, PastTheFixedLevelsEachFilledBoxDrawsAnotherLevelBelowTheLast) {
    // With the fixed levels ending at 3, filling box 3 is the first step that draws instead of
    // going on to the next row.
    Load(kLadder5, 3);
    DB::GoldBlock->GoldBlockActivityLevel(3);
    DB::GoldBlock->GoldBlockCount(20);
    // The draw adds the index to 1, so 2 gives level 3. A draw that repeats the current level is
    // thrown away and made again, which costs a second answer.
    random->Index(2);  // level 3: the current one, drawn again
    random->Index(3);  // level 4
    ASSERT_TRUE(gold.CreditBankedBlocks().completed);
    EXPECT_TRUE(DB::GoldBlock->GoldBlockLeveIsRandom());
    EXPECT_EQ(DB::GoldBlock->GoldBlockActivityLevel(), 4);
    EXPECT_EQ(DB::GoldBlock->GoldBlockCountInActivity(), 0);

    // Level 4 needs 30 blocks. The random mode set by the previous box stays on, so this one draws
    // too.
    DB::GoldBlock->GoldBlockCount(30);
    random->Index(3);  // 4 again
    random->Index(0);  // level 1
    ASSERT_TRUE(gold.CreditBankedBlocks().completed);
    EXPECT_EQ(DB::GoldBlock->GoldBlockActivityLevel(), 1);
    // Two fills took two draws each, the first of each pair being a repeat.
    EXPECT_EQ(random->draws, 4) << "draws come from 1..4; level 5 is never drawn";
}

TEST_F(GoldBlockTest, ALadderTooShortToDrawFromGoesBackToItsFirstBox) {
    auto logs = shelftest::GameLog::Install();
    // With two rows the draw could only choose from 1..1, which is the current level. Drawing
    // until another level came up would never end, so this case is decided without a draw.
    Load("# Id,GoldBlockCount,Reward\n1,5,0:10\n2,8,0:20\n", 1);
    DB::GoldBlock->GoldBlockCount(5);
    ASSERT_TRUE(gold.CreditBankedBlocks().completed);
    EXPECT_EQ(DB::GoldBlock->GoldBlockActivityLevel(), 1) << "the only level that 1..N-1 holds";
    EXPECT_TRUE(DB::GoldBlock->GoldBlockLeveIsRandom());
    // Nothing was queued either, so a single draw would already have failed the test.
    EXPECT_EQ(random->draws, 0);
    EXPECT_TRUE(logs->Has("leave no other level to draw"));
}

// ---- golden products in a level ---------------------------------------------------------

std::shared_ptr<const LevelData> Stage(int groups, float growth) {
    // Only the golden fields are filled in. A group stands for three products, so a stage with 2
    // groups plans 6 blocks.
    auto row = std::make_shared<LevelData>();
    row->GoldProductGroupCount = groups;
    row->GoldProductGrowthChance = growth;
    return row;
}

TEST_F(GoldBlockTest, QuotasAndChancesDrawFromTheSharedGeneratorAndCountLevelWide) {
    Load();
    // Queued before the call below, because the quotas are drawn while it runs. Index 1 picks the
    // second pair, one group with a chance of 0.5.
    random->Index(1);  // stage 2 has no quota of its own: the group "1:0.5"
    // Stage 0 brings its own 2 groups, stage 1 gets the drawn one, and the 3 groups of stage 2 are
    // left out because its flag is false.
    gold.SetGoldProductExist({Stage(2, 0.1f), Stage(0, 0), Stage(3, 0)}, true, {true, true, false});
    ASSERT_EQ(gold.StageGoldProductInfo().size(), 3u);
    EXPECT_EQ(gold.StageGoldProductInfo()[1].GoldProductCount, 1);
    EXPECT_FLOAT_EQ(gold.StageGoldProductInfo()[1].GrowthChance, 0.5f);
    EXPECT_EQ(gold.AllGoldBlockCount(), (2 + 1) * 3) << "a stage that is not open plans none";

    // The chance is the groups still to place over the ids left, 2 / 4 = 0.5, and a drawn 0.6 is
    // above it. The refusal still counts as a check for the growth.
    random->Value(0.6f);
    EXPECT_FALSE(gold.CanCreateGoldProduct(4, false, 0));
    EXPECT_FLOAT_EQ(gold.Chance(), 0.5f) << "2 groups over 4 ids";
    // Now 2 / 3 + 0.1 is about 0.77, and 0.55 lies below it, so the first group is placed.
    random->Value(0.55f);
    EXPECT_TRUE(gold.CanCreateGoldProduct(3, false, 0));
    EXPECT_FLOAT_EQ(gold.Chance(), 2.0f / 3 + 0.1f) << "one check since the last group adds the growth";
    // From here on nothing is queued, so each of these answers must come without a draw.
    EXPECT_TRUE(gold.CanCreateGoldProduct(0, false, 0)) << "the last id takes the rest without a draw";
    EXPECT_FALSE(gold.CanCreateGoldProduct(5, false, 0)) << "the stage's quota is met";
    // Two groups are placed by now, and stage 1 allows one. The counter is not kept per stage, so
    // the stage is already full.
    EXPECT_FALSE(gold.CanCreateGoldProduct(5, false, 1)) << "groups of stage 1 count against stage 2";
    EXPECT_FALSE(gold.CanCreateGoldProduct(5, false, 2));
    EXPECT_FALSE(gold.CanCreateGoldProduct(5, false, 3)) << "past the stage flags";

    // A new attempt draws its quotas again.
    random->Index(0);
    // Index 0 picks the pair with 2 groups, hence 2 * 3 = 6 blocks.
    gold.SetGoldProductExist({Stage(0, 0)}, true, {true});
    EXPECT_EQ(gold.AllGoldBlockCount(), 6);
    // With the second argument false the stage's own quota of 2 is ignored.
    gold.SetGoldProductExist({Stage(2, 0)}, false, {true});
    EXPECT_EQ(gold.AllGoldBlockCount(), 0) << "a level without golden stages";
}

TEST_F(GoldBlockTest, TheRandomGroupsReadTheirChancesInvariantlyOnADecimalCommaDevice) {
    // The device has to be in place before Load, since the groups are parsed there. Read by this
    // culture, 0.25 would not mean a quarter.
    auto device = std::make_unique<engine::FakeDevice>();
    device->culture = engine::text::Culture{',', '.'};
    engine::Device::SetCurrent(std::move(device));
    // Two of the seven pieces survive. The others have a count that is no number, no chance at
    // all, a chance with two points, a count written as 2.0, and a count above the largest 32-bit
    // int, 2147483647.
    Load(kLadder5, 3, "2:0.25|x:1|3|1:0.5.5|2.0:0.5|3000000000:0.1|4:0.75");
    ASSERT_EQ(gold.RandomInfos().size(), 2u) << "pieces that do not read, or whose count is no whole int, are skipped";
    EXPECT_EQ(gold.RandomInfos()[0].GoldProductCount, 2);
    EXPECT_FLOAT_EQ(gold.RandomInfos()[0].GrowthChance, 0.25f);
    EXPECT_FLOAT_EQ(gold.RandomInfos()[1].GrowthChance, 0.75f);
}

// A level with one golden group and known places, so each tap's effect on the hit points can be
// worked out by hand.
class GoldenLevel : public GoldBlockTest {
protected:
    // One shelf of three: G1 and A1 A2 in front, A3 G2 G3 behind.
    void StartLevel() {
        Load();
        // One group matches the three golden products registered below.
        gold.SetGoldProductExist({Stage(1, 0)}, true, {true});
        board.Start({{.shelves = {{.size = 3}}, .stash = "G A A A G G", .golden = "G"}});
        // Registered before the board fills, each with the 3 hit points from the constants.
        for (const char* g : {"G1", "G2", "G3"}) gold.AddGoldProduct(board.P(g));
        board.Fill();
        ASSERT_EQ(board.Rows(0), "G1 A1 A2|A3 G2 G3|-");
    }
    // A product that has turned plain reads 0.
    int Hp(const char* name) { return gold.GetProductHitPoint(board.P(name)); }
};

TEST_F(GoldenLevel, PlainCollectsWearOnlyTheFrontAndACollectWithHitPointsLeftCountsOneBlock) {
    StartLevel();
    board.Tap(0, 1);  // A1; A3 was behind it, G2 comes forward
    EXPECT_EQ(Hp("G1"), 2);
    EXPECT_EQ(Hp("G2"), 3) << "behind the shelf's front when the collect was made";
    // G2 stands in front by now, so this collect wears it as well as G1.
    board.Tap(0, 2);  // A2
    EXPECT_EQ(Hp("G1"), 1);
    board.Trace();
    board.Tap(0, 0);  // G1 with one hit point left
    // A golden product counts as one block, however many hit points it had left, and is plain
    // afterwards.
    EXPECT_EQ(gold.CollectCount(), 1);
    EXPECT_EQ(board.P("G1")->ProductExtra(), ProductExtra::None);
    EXPECT_EQ(Hp("G1"), 0);
    EXPECT_NE(board.Trace().find("gold"), std::string::npos) << "the HUD's flight is asked for";
}

TEST_F(GoldenLevel, TheLastHitPointTurnsAGoldenProductPlainAndHintCollectsWearNothing) {
    StartLevel();
    board.Tap(0, 1);
    board.Tap(0, 2);
    ASSERT_EQ(board.Rows(0), "G1 G2 G3|A3 . .|-");
    ASSERT_EQ(board.Hint().size(), 1u);  // A3, the third of its kind
    // The same values as before the hint: two plain taps took 2 from G1 and 1 from G2, and G3 only
    // came forward with the second.
    EXPECT_EQ(Hp("G1"), 1);
    EXPECT_EQ(Hp("G2"), 2) << "at the front from the second collect on";
    EXPECT_EQ(Hp("G3"), 3);
    EXPECT_EQ(gold.CollectCount(), 0);

    // A golden collect wears the rest of the front too: G1 goes from 1 to 0 and turns plain, G3
    // from 3 to 2.
    board.Tap(0, 1);  // G2, golden: counted, and the others worn
    EXPECT_EQ(gold.CollectCount(), 1);
    EXPECT_EQ(Hp("G1"), 0);
    EXPECT_EQ(board.P("G1")->ProductExtra(), ProductExtra::None) << "its third plain collect";
    EXPECT_EQ(Hp("G3"), 2);

    // The hint taking a golden product still counts it.
    EventDispatcher::DispatchEvent(nullptr, Witness<Orvel::Tessarine::GamePlay::Collector::ProductCollectedEvent>::_,
                                   board.P("G3"), 0, true);
    // The event goes straight to its listeners, with the hint flag as its last argument. The flag
    // spares the others from wear but does not stop the count.
    EXPECT_EQ(gold.CollectCount(), 2);
    // G1 lost its last hit point to wear, not to a collect, so it brings no block.
    board.Tap(0, 0);  // G1, plain by now
    EXPECT_EQ(gold.CollectCount(), 2);
}

TEST_F(GoldenLevel, OnlyAWonAttemptBanksItsBlocksAndTheNextAttemptStartsFromNothing) {
    StartLevel();
    board.Tap(0, 1);
    board.Tap(0, 0);
    ASSERT_EQ(gold.CollectCount(), 1);
    End(false);
    EXPECT_EQ(gold.GoldBlockCount(), 0) << "a lost level banks nothing";
    // The lost end neither banked nor cleared the collected block, so ending the same attempt as
    // won still finds it.
    End(true);
    EXPECT_EQ(gold.GoldBlockCount(), 1);
    // A new attempt clears the collected blocks but leaves the bank alone.
    gold.SetGoldProductExist({Stage(1, 0)}, true, {true});
    EXPECT_EQ(gold.CollectCount(), 0);
    EXPECT_EQ(gold.GoldBlockCount(), 1);
}

}  // namespace
