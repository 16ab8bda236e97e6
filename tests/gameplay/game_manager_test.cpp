// The level's road through the game manager: building from the tables,
// entering with and without energy, the event and analytics order, the
// abandoned builds, run control, and a level played by screen taps.
#include <map>

#include <gtest/gtest.h>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/layers.h"
#include "engine/core/template.h"
#include "src/config/config_source.h"
#include "src/core/util_list.h"
#include "src/data/db.h"
#include "src/economy/energy_box.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/gameplay/dynamic_stash.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/touch_input_reader.h"
#include "src/ui/common_boxes.h"
#include "tests/config/config_test_support.h"
#include "tests/gameplay/level_road.h"

namespace gptest {
namespace {

using Orvel::UI::Layer::LayerManager;

// Leaves HasEnergy at false for good, so NewLevel takes its branch that opens the energy box.
// Consuming does nothing, as there is no count to lower.
struct NoEnergy : IEnergyManager {
    bool HasEnergy() const override { return false; }
    void ConsumeEnergy() override {}
};

// Draws 0 whatever the seed, so a shuffle made through ListExt has one fixed outcome that a test
// can write out as exact product counts.
struct ZeroSource : engine::RandomSource {
    uint32_t NextU32() override { return 0; }
    void Seed(uint32_t) override {}
};

// True when one of the lines contains the part; the whole line need not match, so a message may
// carry more text around it.
bool Has(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Counts the game's products by ID. An ID without products has no entry, not a zero, so comparing
// the whole map also shows that no other ID was made.
std::map<int, int> CountIds(Game& game) {
    std::map<int, int> counts;
    game.Products().ForEach([&counts](Product& p) { ++counts[p.ID()]; });
    return counts;
}

// Loads the road before each test body; when Load fails, the fatal assertion in SetUp keeps the
// body from running. Tests that need other tables from the start use their own LevelRoad and fill
// in its tables before Load.
class GameManagerRoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(road.Load()); }
    // Sets the stored progress that NewLevel reads. The level entered is passed + 1, and
    // challenged decides whether it is new: Passed(9, 10) enters level 10 as a repeat, Passed(9,
    // 9) enters it as new.
    void Passed(int passed, int challenged) {
        DB::User->MaxPassedLevel(passed);
        DB::User->MaxChallengedLevel(challenged);
    }
    LevelRoad road;
};

TEST_F(GameManagerRoad, AnAuthoredLevelIsBuiltWithItsStagesModelsTimeAndTrace) {
    // Both flags start with the opposite of the expected value, so a callback that does not run
    // fails the checks below.
    bool builtAtEnter = true;
    bool buildingAtEnter = false;
    road.gm()->NewLevel([&] {
        builtAtEnter = road.gm()->Game() != nullptr;
        buildingAtEnter = road.gm()->Building();
        road.trace.push_back("enter");
    });
    EXPECT_FALSE(builtAtEnter) << "the callback runs before the level is built";
    EXPECT_TRUE(buildingAtEnter) << "the build started in the same call";
    EXPECT_TRUE(road.gm()->CurrentGameLoading()) << "the door shows at once";
    // NewLevel returns with the build still running, so frames must pass before the finished game,
    // its models and its views can be checked.
    ASSERT_TRUE(road.UntilDoorOpen());

    Game* game = road.gm()->Game();
    ASSERT_TRUE(game);
    EXPECT_EQ(road.gm()->StageInfosCount(), 2);
    EXPECT_EQ(game->OriginalLevelID(), 1);
    EXPECT_EQ(game->CurrentLevel(), 1);
    EXPECT_EQ(DB::User->MaxChallengedLevel(), 1);
    EXPECT_TRUE(road.gm()->IsNewLevel());
    EXPECT_TRUE(road.gm()->Playing());

    const auto& models = *road.gm()->ShelfModels();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_TRUE(models[0]->activeSelf());
    EXPECT_FALSE(models[1]->activeSelf()) << "inactive until its stage";
    // The second model waits 20 units to the left. The stage slide later moves the shelf root to x
    // = 20, and -20 + 20 brings this model to the middle.
    EXPECT_FLOAT_EQ(models[1]->transform().localPosition().x, -20.0f);
    const auto& shelves = (*road.gm()->StageInfos())[0].Shelves;
    ASSERT_EQ(shelves.size(), 2u);
    EXPECT_EQ(shelves[0]->Order(), 0) << "sorted by Order";
    EXPECT_EQ(shelves[1]->Order(), 1);
    ASSERT_TRUE(road.gm()->GameRoom());
    EXPECT_EQ(road.gm()->AssetRoomRef()->AssetName(), "RoomA");
    ASSERT_TRUE(road.gm()->GameView());
    EXPECT_EQ(road.gm()->GameView()->CollectorView()->PlacePoints().size(), 7u);

    const std::string t = road.TraceText();
    const size_t enter = t.find("enter"), start = t.find("Level_Start"), loaded = t.find("GameLoadedEvent"),
                 generate = t.find("Level_generate"), door = t.find("LevelDoorOpenEndEvent(new)");
    // find answers npos, the greatest size_t, for a missing entry. A missing enter or loaded entry
    // therefore breaks the chain of comparisons below by itself.
    ASSERT_NE(start, std::string::npos) << t;
    ASSERT_NE(generate, std::string::npos) << t;
    EXPECT_TRUE(enter < start && start < loaded && loaded < generate && generate < door) << t;
    // Level_Start is 11 characters long. The search begins behind it, as its own first five
    // letters would match otherwise.
    EXPECT_NE(t.find("Level", start + 11), std::string::npos) << "the level array event follows: " << t;
    EXPECT_FALSE(road.world.analytics().OfEvent("Level_Start").empty());
}

TEST_F(GameManagerRoad, TheLevelTimeOfCommonStashesIsTheSumOfTheStageTimes) {
    road.gm()->NewLevel();
    // Built and not yet playing: the timer stands at the whole level time.
    for (int i = 0; i < 200 && !road.gm()->Game(); ++i) road.Frames();
    // The loop gives up after 200 rounds, so a build that does not finish fails here and does not
    // hang the test run.
    ASSERT_TRUE(road.gm()->Game());
    EXPECT_FLOAT_EQ(road.gm()->Game()->Timer(), 150.0f);
}

TEST_F(GameManagerRoad, ARepeatedLevelIsNotNewAndKeepsTheChallengedMaximum) {
    struct Case {
        int challenged;
        bool isNew;
        int challengedAfter;
        const char* door;
    };
    // Both cases enter level 10. With a maximum of 10 it was challenged before, so the maximum
    // stays; with 9 it is new and the maximum rises to 10.
    for (const Case& c : {Case{10, false, 10, "LevelDoorOpenEndEvent(repeat)"},
                          Case{9, true, 10, "LevelDoorOpenEndEvent(new)"}}) {
        SCOPED_TRACE(c.challenged);
        Passed(9, c.challenged);
        road.trace.clear();
        // The second case finds the game of the first still there and ends it before entering
        // again.
        if (road.gm()->Game()) road.gm()->EndingGame();
        // Drops the calls recorded for the previous case, so that starts[0] below belongs to this
        // one.
        road.world.analytics().ClearCalls();
        road.gm()->NewLevel();
        ASSERT_TRUE(road.UntilDoorOpen());
        EXPECT_EQ(road.gm()->CurrentLevel(), 10);
        EXPECT_EQ(road.gm()->IsNewLevel(), c.isNew);
        EXPECT_EQ(DB::User->MaxChallengedLevel(), c.challengedAfter);
        EXPECT_NE(road.TraceText().find(c.door), std::string::npos) << road.TraceText();
        const auto starts = road.world.analytics().OfEvent("Level_Start");
        ASSERT_FALSE(starts.empty());
        ASSERT_TRUE(starts[0]->payload);
        // Continue must be in the payload of a repeated level and absent from that of a new one;
        // comparing the two booleans checks both directions.
        EXPECT_EQ(starts[0]->payload->find("Continue") != std::string::npos, !c.isNew) << *starts[0]->payload;
    }
}

TEST_F(GameManagerRoad, AMissingStageRowIsSkippedAndTheStashIsToppedUpFromItsSets) {
    // The top-up shuffles its sets, so the random source has to be fixed before the build for the
    // counts at the end to be exact.
    ListExt::SetRandomSource(std::make_unique<ZeroSource>());
    configtest::ErrorCapture configErrors;
    Passed(1, 1);
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    EXPECT_TRUE(road.Logged(" levelFixed id:2,levelData not have level id:99"));
    EXPECT_TRUE(Has(configErrors.messages, "Can't get row data by key:99 Config:LevelData"))
        << "an authoring fault stays an error";
    ASSERT_TRUE(road.gm()->Game());
    EXPECT_EQ(road.gm()->StageInfosCount(), 1);
    // 101 twice, then 202, 201, 202 drawn from the set shuffled to 202, 201.
    EXPECT_EQ(CountIds(*road.gm()->Game()), (std::map<int, int>{{101, 6}, {201, 3}, {202, 6}}));
}

// A level past the authored ones is a loop level: not finding it among the
// fixed levels is the ordinary way there, not a fault to report.
TEST(GameManagerLoopLevel, ALoopLevelStartsWithoutAMissingRowError) {
    LevelRoad road;
    // Id, TypeLabels, LevelIds, GoldProductStage; then Id, LoopOrder,
    // LevelSets, LevelThreshold, DifficultCorrected, GoldProductExist, DifficultyCorrection.
    road.tables["config/tables/LevelStage"] = "40,2,8,0\n";
    road.tables["config/tables/LevelLoopStage"] = "1,1,2,31,0,0,0\n";
    ASSERT_TRUE(road.Load());
    // 30 passed levels make this level 31, which is the LevelThreshold of the loop row. The stage
    // row offers 8 as its one level ID, so the level played is 8 while the player's level counter
    // says 31.
    DB::User->MaxPassedLevel(30);
    configtest::ErrorCapture configErrors;
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    EXPECT_EQ(road.gm()->CurrentLevel(), 31);
    EXPECT_EQ(road.gm()->Game()->OriginalLevelID(), 8);
    EXPECT_FALSE(Has(configErrors.messages, "Can't get row data"));
}

TEST_F(GameManagerRoad, TheRoomStaysForTheSameAssetAndIsReplacedForAnother) {
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    // A Ref turns null when its object is destroyed. That lets the test compare the room while it
    // lives and later see that it is gone.
    engine::Ref<engine::GameObject> first(road.gm()->GameRoom());
    road.gm()->ReplayGame(false);  // level 1 again: RoomA
    ASSERT_TRUE(road.UntilDoorOpen());
    EXPECT_EQ(road.gm()->GameRoom(), first.get());

    Passed(4, 4);  // level 5: its first stage is in RoomB
    road.gm()->NextGame();
    ASSERT_TRUE(road.UntilDoorOpen());
    EXPECT_FALSE(first) << "the old room is destroyed";
    ASSERT_TRUE(road.gm()->GameRoom());
    EXPECT_EQ(road.gm()->AssetRoomRef()->AssetName(), "RoomB");
}

TEST_F(GameManagerRoad, WithoutEnergyTheBoxOpensAndOnlyItsCallbackBuilds) {
    engine::Service<IEnergyManager>::Install(std::make_shared<NoEnergy>());
    std::vector<std::string> order;
    // Records whether the build was already running when the callback came. The comparison with a
    // one-entry list below checks both that state and that the callback came once.
    road.gm()->NewLevel([&] { order.push_back(road.gm()->Building() ? "enter(building)" : "enter"); });
    EXPECT_FALSE(road.gm()->Building());
    EXPECT_FALSE(road.gm()->CurrentGameLoading());
    // The cast gives null both for an empty layer and for other content, so the next assertion
    // covers both.
    auto* box = dynamic_cast<EnergyBox*>(LayerManager::Instance()->GetLayerController(3)->CurrentContent());
    ASSERT_TRUE(box);
    road.Frames(30);
    EXPECT_FALSE(road.gm()->Building()) << "nothing builds while the box is open";
    ASSERT_TRUE(box->CallBack);
    // HasEnergy still answers false here, so the box's callback has to start the build without
    // being held back by that answer.
    box->CallBack();
    EXPECT_EQ(order, (std::vector<std::string>{"enter(building)"}));
    ASSERT_TRUE(road.UntilDoorOpen());
    EXPECT_TRUE(road.gm()->Game());
}

TEST_F(GameManagerRoad, ASecondBuildWhileOneRunsIsRefused) {
    road.gm()->NewLevel();
    int entered = 0;
    // The callback of the refused call is not run: entered is still 0 when NewLevel returns.
    road.gm()->NewLevel([&] { ++entered; });
    EXPECT_EQ(entered, 0);
    EXPECT_TRUE(road.Logged("a level is being built; the new level is refused"));
    ASSERT_TRUE(road.UntilDoorOpen());
    // A second build that was queued rather than refused could open its door in these extra frames
    // and raise the count to 2.
    road.Frames(64);
    EXPECT_EQ(road.doorOpenEvents, 1);
}

// The parameter holds the number of passed levels and the log text expected. The level tried is
// one more than the number; a negative number stands for the case without a usable LevelSceneData
// table, played from level 1.
class GameManagerAbort : public ::testing::TestWithParam<std::pair<int, std::string>> {};

TEST_P(GameManagerAbort, ALevelThatCannotBeBuiltSendsThePlayerHome) {
    LevelRoad road;
    const auto [passed, logged] = GetParam();
    if (passed < 0) road.tables["config/tables/LevelSceneData"] = "-";
    ASSERT_TRUE(road.Load());
    DB::User->MaxPassedLevel(passed < 0 ? 0 : passed);
    LayerManager::Instance()->SetLayerVisible(0, true);
    road.gm()->NewLevel();
    // The door does not open for an abandoned build, so the test waits for the manager to be idle.
    ASSERT_TRUE(road.UntilIdle());
    road.Frames(2);
    EXPECT_TRUE(road.Logged(logged));
    EXPECT_TRUE(road.Logged("the level could not be built; back to the home screen"));
    EXPECT_FALSE(road.gm()->Game());
    EXPECT_FALSE(road.gm()->CurrentGameLoading()) << "the door is taken away";
    EXPECT_EQ(LayerManager::Instance()->GetLayerController(4)->ContentCount(), 0);
    EXPECT_TRUE(LayerManager::Instance()->IsLayerVisible(0) || LayerManager::Instance()->GetLayer(0).Root->activeSelf());
    EXPECT_FALSE(road.gm()->Playing());
    EXPECT_EQ(road.doorOpenEvents, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameManagerAbort,
                         ::testing::Values(std::pair<int, std::string>{2, "scene 3 has no row"},            // level 3
                                           std::pair<int, std::string>{3, "has no products"},               // level 4
                                           std::pair<int, std::string>{5, "not have stageInfos"},           // level 6: 99 only
                                           std::pair<int, std::string>{-1, "a level table is not loaded"}));  // no LevelSceneData

// Dynamic difficulty times a level as its groups times the GroupDuration
// of the last stage it served; the first of several stages is served at
// InLevelFirstDifficulty (duration 4 here) and its duration does not count.
struct DynamicCase {
    int level;
    // Written to the user's DifficultyLevel before the build. It serves the one stage of level 7
    // and the second stage of level 8.
    int storedDifficulty;
    int stages;
    float time;
};

class GameManagerDynamic : public ::testing::TestWithParam<DynamicCase> {};

TEST_P(GameManagerDynamic, TheLevelTimeIsTheGroupsTimesTheLastServedDuration) {
    const DynamicCase c = GetParam();
    LevelRoad road;
    road.tables["config/const/DifficultyConst"] =
        "DifficultyDefaultLevel,1,\nDifficultyLevelControl,0,\nStartRecordDifficultyLevel,0,\nDifficultyMin,1,\n"
        "DifficultyMax,3,\nInLevelFirstDifficulty,2,\nDifficultyLoginFixOn,0,\nInLevelPurchaseDifficultyIsOn,0,\n";
    // Id,LevelIndex,GroupLimit,GroupDuration, then the weights.
    road.tables["config/tables/DifficultyLevel"] =
        "1,1,40,6,1,1,1,0,1,1,1,1,1,1\n2,2,40,4,1,1,1,0,1,1,1,1,1,1\n3,3,40,5,1,1,1,0,1,1,1,1,1,1\n";
    // The seventh value of a row is its number of groups: 12 for row 20, 10 for row 21 and 20 for
    // row 22. The fourth, 90, is the authored stage time, which stays out of a dynamic level's
    // time.
    road.tables["config/tables/LevelData"] +=
        "20,1,,90,,,12,1|2|101,,,0,0,,,\n21,1,,90,,,10,1|2,,,0,0,,,\n22,2,,90,,,20,1|2|101,,,0,0,,,\n";
    // Appended to the rows the road brings along: level 7 has the single stage 20, level 8 the
    // stages 21 and 22 in that order.
    road.tables["config/tables/LevelFixed"] += "7,20,0\n8,21|22,0|0\n";
    ASSERT_TRUE(road.Load());
    DB::User->MaxPassedLevel(c.level - 1);
    DB::User->MaxChallengedLevel(c.level);
    DB::User->DifficultyLevel(c.storedDifficulty);
    road.gm()->NewLevel();
    for (int i = 0; i < 200 && !road.gm()->Game(); ++i) road.Frames();
    ASSERT_TRUE(road.gm()->Game());
    EXPECT_EQ(road.gm()->StageInfosCount(), c.stages);
    for (const StageInfo& stage : *road.gm()->StageInfos())
        EXPECT_TRUE(std::dynamic_pointer_cast<DynamicStash>(stage.Stash)) << "dynamic stashes, not the authored ones";
    // Level 7 gives 12 * 6 = 72 seconds. Level 8 gives (10 + 20) * 5 = 150; adding stage by stage
    // would give 10 * 4 + 20 * 5 = 140, so the two ways can be told apart.
    EXPECT_FLOAT_EQ(road.gm()->Game()->Timer(), c.time);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameManagerDynamic,
                         ::testing::Values(DynamicCase{7, 1, 1, 12 * 6.0f},            // one stage
                                           DynamicCase{8, 3, 2, (10 + 20) * 5.0f}));  // 4 s of the first stage left out

TEST_F(GameManagerRoad, TheRunningGamePropertiesAnswerNeutralValuesWithoutALevel) {
    EXPECT_EQ(road.gm()->CurrentStage(), 0);
    EXPECT_EQ(road.gm()->CurrentLevel(), 0);
    EXPECT_EQ(road.gm()->Collector(), nullptr);
    EXPECT_EQ(road.gm()->Timer(), 0.0f);
    EXPECT_EQ(road.gm()->StarCount(), 0);
    // One log line for each of the five reads above, so a property that answered silently would
    // show in the count.
    EXPECT_EQ(road.CountLogged("no level exists"), 5);
}

TEST_F(GameManagerRoad, TheClearingRunsBeforeTheNextBuildBegins) {
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    engine::Ref<engine::GameObject> oldModel((*road.gm()->ShelfModels())[0].get());
    std::vector<std::string> atDoor;
    // Looks at the manager at the moment the loading door is put on its layer. By then the views,
    // models and stages of the old level must be gone, so that the new build cannot mix with them.
    LayerManager::Instance()->ContentAddedEvent.Add([&](Orvel::UI::Layer::LayerControllerBase*, Orvel::UI::Layer::LayerContent* c) {
        if (!dynamic_cast<GameLoading*>(c)) return;
        atDoor.push_back(road.gm()->GameView() ? "views" : "no views");
        atDoor.push_back(road.gm()->ShelfModels() ? "models" : "no models");
        atDoor.push_back(road.gm()->StageInfosCount() == 0 ? "no stages" : "stages");
    });
    road.gm()->NextGame();
    // Checked without a frame in between: NextGame has to clear and put up the door within its own
    // call.
    EXPECT_EQ(atDoor, (std::vector<std::string>{"no views", "no models", "no stages"}));
    road.Frames();
    EXPECT_FALSE(oldModel);
    ASSERT_TRUE(road.UntilDoorOpen());
}

TEST_F(GameManagerRoad, LevelDataIsTakenAgainAfterAConfigurationReload) {
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    // 30 + 90 gives 120 seconds, where the road's own table gives 150, so the timer tells which
    // table was used.
    road.tables["config/tables/LevelData"] = "1,1,,30,1:1,,1,,,,0,0,,,\n2,2,,90,2:1,,1,,,,0,0,,,\n";
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    for (const auto& [path, text] : road.tables) source->Set(path, text);
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    // Asks for the level data to be taken again on the next build; the flag is down again once
    // that build is through, as checked below.
    Global::SetNeedReloadConfig(true);
    float timerAtLoad = 0;
    // The timer is read as the level is loaded, before play starts and it counts down from the
    // whole level time.
    road.subs.Subscribe<GameLoadedEvent>([&](GameLoadedEvent*) { timerAtLoad = road.gm()->Timer(); });
    road.gm()->ReplayGame(false);
    ASSERT_TRUE(road.UntilDoorOpen());
    EXPECT_FALSE(Global::NeedReloadConfig());
    EXPECT_FLOAT_EQ(timerAtLoad, 120.0f);
}

TEST(TouchInput, WithoutAShelfLayerOnlyLayer31IsCastAgainst) {
    shelftest::World world;
    auto log = std::make_shared<LogCapture>();
    Orvel::Logger::LogManager::RegisterAppender(log);
    // The mask is the single bit of the layer named Shelf, number 8 here. The name is looked up
    // again on the next call, so removing it takes effect at once.
    EXPECT_EQ(TouchInputReader::ShelfLayerMask(), 1u << 8);
    engine::Layers::Define(8, "");
    EXPECT_EQ(TouchInputReader::ShelfLayerMask(), 1u << 31);
    EXPECT_TRUE(log->Has("no physics layer is named \"Shelf\""));
}

// The whole road: built from the tables, played by screen taps through the
// camera ray, the shelf's tap box and its slot, the stage slide, the win.
TEST_F(GameManagerRoad, ALevelIsPlayedByScreenTapsToItsWin) {
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    road.Frames(8);

    // A dialog over the level takes the tap.
    Global::CreateMsgBoxDialog("Covered", nullptr, false, "");
    road.Frames(30);
    std::vector<Product*> front = road.FrontProducts();
    ASSERT_EQ(front.size(), 3u);
    // A true result says that the tap was made, not that it reached the shelf: the tray is still
    // empty afterwards.
    ASSERT_TRUE(road.TapProduct(front[0]));
    EXPECT_TRUE(road.gm()->Game()->Collector()->Products().empty());
    LayerManager::Instance()->GetLayerController(3)->CloseAll();
    road.Frames(2);

    for (Product* p : front) {
        ASSERT_TRUE(road.TapProduct(p));
        road.Frames(2);
    }
    // The third tap completed the triple and emptied the first stage. Play stays off until the
    // second stage has slid in.
    EXPECT_FALSE(road.gm()->Playing()) << "the stage change has begun";
    EXPECT_EQ(road.gm()->Game()->CurrentStage(), 1);
    // A frame is 1/64 s, so 32 frames cover the pause and 16 more are 0.25 s of sliding. The root
    // must then be strictly between its two resting places, 0 and 20.
    road.Frames(32 + 16);  // 0.5 s pause, then a quarter into the slide
    const float mid = road.gm()->ShelfRoot()->localPosition().x;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 20.0f);
    EXPECT_TRUE((*road.gm()->ShelfModels())[1]->activeSelf());
    for (int i = 0; i < 200 && !road.gm()->Playing(); ++i) road.Frames();
    ASSERT_TRUE(road.gm()->Playing());
    EXPECT_FLOAT_EQ(road.gm()->ShelfRoot()->localPosition().x, 20.0f);
    EXPECT_FALSE((*road.gm()->ShelfModels())[0]->activeSelf());

    front = road.FrontProducts();
    ASSERT_EQ(front.size(), 3u);
    for (Product* p : front) {
        ASSERT_TRUE(road.TapProduct(p));
        road.Frames(2);
    }
    EXPECT_EQ(road.levelEnd->results, (std::vector<bool>{true}));
    EXPECT_FALSE(road.gm()->Playing());
}

// Restarting while the next stage slides in: the replayed level starts
// with its shelves in front of the eye and takes taps.
TEST_F(GameManagerRoad, ARestartDuringTheStageSlideReplaysFromTheFirstStage) {
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    road.Frames(8);
    // The list is made once, before the first tap, so the loop does not depend on the front row
    // changing under it.
    for (Product* p : road.FrontProducts()) {
        ASSERT_TRUE(road.TapProduct(p));
        road.Frames(2);
    }
    road.Frames(32 + 16);
    ASSERT_GT(road.gm()->ShelfRoot()->localPosition().x, 0.0f) << "the slide is under way";

    road.gm()->ReplayGame(true);
    ASSERT_TRUE(road.UntilDoorOpen());
    // A second of frames after the door: a slide left over from the abandoned run would have moved
    // the root away from 0 by then.
    road.Frames(64);
    EXPECT_EQ(road.gm()->ShelfRoot()->localPosition().x, 0.0f);
    EXPECT_EQ(road.gm()->Game()->CurrentStage(), 0);
    const std::vector<Product*> front = road.FrontProducts();
    ASSERT_FALSE(front.empty());
    // The tap has to find the product on the screen, so a collect shows that the shelves really
    // stand in front of the eye, which the root's position alone does not.
    ASSERT_TRUE(road.TapProduct(front[0]));
    road.Frames(2);
    EXPECT_EQ(road.gm()->Game()->Collector()->Products().size(), 1u);
}

}  // namespace
}  // namespace gptest
