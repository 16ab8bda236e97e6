// The dynamic stash: its budget and count, bands and weights, the weighted
// choice of kind, the pools, its cache, the difficulty change it listens
// to, and rows it cannot serve.
#include "src/gameplay/dynamic_stash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "src/data/db.h"
#include "tests/gameplay/board.h"
#include "tests/support/config_fixture.h"

namespace gptest {
namespace {

using PopType = DynamicStash::PopProductType;

// The engine's shared generator answering the given fractions of [0, 1].
class ScriptedRandom : public engine::RandomSource {
public:
    explicit ScriptedRandom(std::deque<double> values) : _values(std::move(values)) {}
    uint32_t NextU32() override {
        const double v = _values.empty() ? 0.0 : _values.front();
        if (!_values.empty()) _values.pop_front();
        // The fraction fills the top 24 bits and the low 8 stay zero: 0 gives 0, 0.5 gives
        // 0x80000000 and 1 gives 0xFFFFFF00. Once the script is used up, each further draw answers
        // 0.
        return static_cast<uint32_t>(v * ((1u << 24) - 1) + 0.5) << 8;
    }
    // Seeding is ignored, so a reseed cannot disturb the scripted order.
    void Seed(uint32_t) override {}

private:
    std::deque<double> _values;
};

// The weight lists are indexed by band, so each needs as many entries as the band text has
// numbers; one test passes shorter lists on purpose.
std::shared_ptr<DifficultyLevel> Row(const std::string& bands, IntList doubles, IntList singles, IntList news) {
    auto row = std::make_shared<DifficultyLevel>();
    row->Id = 1;
    row->LevelIndex = 1;
    row->GroupLimit = 100;
    // With new and single equal and double at 0, a draw of 1 in the opening fill still lands on
    // single.
    row->InitNewWeight = 1;
    row->InitSingleWeight = 1;
    row->InitDoubleWeight = 0;
    size_t start = 0;
    // Splits text such as "70|40|0" into 70, 40, 0. Empty text skips the loop and leaves no bands.
    // A trailing bar would make std::stoi throw on an empty piece.
    while (start <= bands.size() && !bands.empty()) {
        size_t bar = bands.find('|', start);
        // For the last number bar is npos, and substr cuts the oversized length at the end of the
        // text.
        row->RemainingGroupPercents.push_back(std::stoi(bands.substr(start, bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    row->DoubleWeights = doubles;
    row->SingleWeights = singles;
    row->NewWeights = news;
    // Constant 1, 2 and 3 in each band make the single-push weights read "1|2|3" whichever band is
    // picked, and tell them apart from the normal lists.
    row->SinglePushDoubleWeights = IntList(doubles.size(), 1);
    row->SinglePushSingleWeights = IntList(singles.size(), 2);
    row->SinglePushNewWeights = IntList(news.size(), 3);
    return row;
}

std::shared_ptr<LevelData> Stage(int groups, IntList products = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    auto row = std::make_shared<LevelData>();
    // The id carries the group count, so a stage of 0 groups is LevelData 500, which the refusal
    // message is checked for.
    row->Id = 500 + groups;
    row->TotalProductCount = groups;
    row->DynamicProducts = std::move(products);
    return row;
}

// Products 1..12 and 20 of width 1, 21 and 22 of width 2; sets 7 and 8;
// product 30 unlocks after level 5.
std::map<std::string, std::string> Tables() {
    std::string products;
    for (int id = 1; id <= 12; ++id) products += std::to_string(id) + ",P,1,,0,0\n";
    products += "20,P,1,,0,0\n21,W,2,,0,0\n22,W,2,,0,0\n30,New,1,,0,0\n";
    // Set 7 repeats 3 and holds the locked 30, and set 8 shares 1 and 3 with other pools; the pool
    // test needs these overlaps.
    return {{"config/tables/ProductData", products},
            {"config/tables/ProductSet", "7,S,2|3|3|30|4\n8,T,1|3|5\n"},
            {"config/tables/ProductUnlock", "1,5,30\n"},
            {"config/const/LevelDataConst", "PopProductFluctuationCoefficient,0.5,\n"}};
}

// Each test makes a stash, hands it to Start with the shelves it needs, then drives it through the
// shelf or directly. Tests about pools, refusal or the difficulty change can do without a game.
class DynamicStashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        // Passing only level 3 keeps product 30 locked, as its unlock row asks for level 5.
        DB::User->MaxPassedLevel(3);
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, Tables()));
        // The capture joins last, so it holds what the test itself logs and not lines from loading
        // the tables.
        Orvel::Logger::LogManager::RegisterAppender(log);
    }
    void TearDown() override {
        game.reset();
        // The random source is a process-wide service, so a scripted one left installed would feed
        // the tests that follow.
        engine::Service<engine::RandomSource, engine::Random>::Install(nullptr);
    }

    // One stage: its row for the game (the share's base), the stash, the shelves.
    void Start(std::shared_ptr<const LevelData> gameRow, std::shared_ptr<StashBase> stash,
               const std::vector<ShelfPlaceHolder::Fields>& shelves) {
        StageInfo info;
        info.LevelData = std::move(gameRow);
        info.Stash = std::move(stash);
        engine::GameObject* model = engine::GameObject::Create("Stage");
        for (const ShelfPlaceHolder::Fields& f : shelves)
            info.Shelves.emplace_back(engine::GameObject::Create("Shelf", model)->AddComponent<ShelfPlaceHolder>(f));
        auto infos = std::make_shared<std::vector<StageInfo>>();
        infos->push_back(std::move(info));
        // On a second call the new game is built before the fixture lets go of the old one, so a
        // test can call Start in a loop.
        game = Game::Create(infos, std::make_unique<ProductArena>());
    }
    ShelfBase* S(int i) const { return game->Level()->Shelves().at(static_cast<size_t>(i)); }

    shelftest::World world;
    std::shared_ptr<LogCapture> log = std::make_shared<LogCapture>();
    std::shared_ptr<Game> game;
};

TEST_F(DynamicStashTest, AFreshStashCountsItsBudgetAndEachNewGroupLeavesTwoBehind) {
    auto stash = DynamicStash::Create(Stage(10), Row("0", {20}, {30}, {50}), 0);
    ASSERT_TRUE(stash);
    Start(Stage(10), stash, {{.size = 1}});
    EXPECT_EQ(stash->Count(), 30);
    EXPECT_EQ(game->TotalProductCount(), 30);
    ASSERT_TRUE(S(0)->RequestNextPush(1, true));
    // One group is opened: nine unopened groups make 27, and the two cached products of the opened
    // one bring it to 29.
    EXPECT_EQ(stash->Count(), 29);
    EXPECT_EQ(stash->CreateProductCount(), 1);
    EXPECT_EQ(stash->AllProducts().size(), 2u);
    EXPECT_EQ(game->TotalProductCount(), 30);  // one more on the board
    EXPECT_TRUE(log->Has("CreateProductWithId new product size1"));
}

TEST_F(DynamicStashTest, BandsOfTheRemainingShareAndTheWeightText) {
    // The game's row makes 300 products the whole; the stash holds n groups.
    struct Case {
        int groups;
        const char* weights;
    };
    // A share has to exceed a threshold to be in its band: 71 is above 70 and takes the first
    // entry, while exactly 70 takes the second and exactly 40 the third. A share of 0 exceeds none
    // of them and falls back to the first entry.
    const Case cases[] = {{100, "20|30|50"}, {71, "20|30|50"}, {70, "21|31|51"}, {41, "21|31|51"},
                          {40, "22|32|52"},  {1, "22|32|52"},  {0, "20|30|50"}};
    for (const Case& c : cases) {
        // Built with the constructor because Create refuses the case with 0 groups. The weight
        // text reads double, single, new.
        auto stash = std::make_shared<DynamicStash>(Stage(c.groups),
                                                    Row("70|40|0", {20, 21, 22}, {30, 31, 32}, {50, 51, 52}), 0);
        Start(Stage(100), stash, {{.size = 3}});
        EXPECT_EQ(stash->GetWeights(false), c.weights) << c.groups << "%";
        EXPECT_EQ(stash->GetWeights(true), "1|2|3") << c.groups;
    }
    // A list too short for the band: an error and weight 0.
    auto stash = std::make_shared<DynamicStash>(Stage(10), Row("70|40|0", {20}, {30}, {50}), 0);
    // Ten groups of 100 are a 10% share, which picks index 2, while each list has a single entry.
    Start(Stage(100), stash, {{.size = 3}});
    EXPECT_EQ(stash->GetWeights(false), "0|0|0");
    EXPECT_TRUE(log->Has(" weightIndex2 is big than NewWeights count1"));
}

TEST_F(DynamicStashTest, TheChoiceLeansTowardKindsHandedOutLessOften) {
    // Fill: a new group, its pair, then two new groups; board X X Y Z.
    // Play: six new groups, two doubles, two singles (counts 6, 2, 2), then
    // the draw 0.5 of the real weights 0.45, 0.35, 0.2 (cumulative 0.45,
    // 0.8, 1.0) is a single; without the correction it would be new.
    engine::Service<engine::RandomSource, engine::Random>::Install(
        std::make_unique<ScriptedRandom>(std::deque<double>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0.6, 0.6, 0.5}));
    // Each product takes one scripted value, read as new, then single, then double. The base
    // weights are 0.5, 0.3 and 0.2, and the shares handed out in play reach 0.6, 0.2 and 0.2. Half
    // of each gap, the coefficient in the constants table, gives the corrected weights: 0.5 - 0.05
    // = 0.45, 0.3 + 0.05 = 0.35, and 0.2 unchanged.
    auto stash = DynamicStash::Create(Stage(20), Row("0", {20}, {30}, {50}), 0);
    Start(Stage(20), stash, {{.size = 2}});
    game->Level()->FillAllShelves();
    std::vector<Product*> board;
    S(0)->AllProducts(board);
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(board[0]->ID(), board[1]->ID());
    // The flag selects the fill's counts, which are kept apart from those of play; the three new
    // groups here do not add to the six counted below.
    EXPECT_EQ(stash->PopTypeTimes(PopType::PopNew, true), 3);
    EXPECT_EQ(stash->PopTypeTimes(PopType::PopSingle, true), 1);

    for (int i = 0; i < 10; ++i) ASSERT_TRUE(stash->PopProduct(S(0), 1, false)) << i;
    EXPECT_EQ(stash->PopTypeTimes(PopType::PopNew, false), 6);
    EXPECT_EQ(stash->PopTypeTimes(PopType::PopDouble, false), 2);
    EXPECT_EQ(stash->PopTypeTimes(PopType::PopSingle, false), 2);
    ASSERT_TRUE(stash->PopProduct(S(0), 1, false));
    EXPECT_EQ(stash->PopTypeTimes(PopType::PopSingle, false), 3);
    EXPECT_EQ(stash->PopTypeTimes(PopType::PopNew, false), 6);
    // Only new groups create: three in the fill and six in play. Singles and doubles draw on
    // groups already opened.
    EXPECT_EQ(stash->CreateProductCount(), 9);
}

TEST_F(DynamicStashTest, PoolsKeepUnlockedIdsOnceAcrossPools) {
    auto data = Stage(5, {1, 2, 30});
    data->DynamicProductSets = {7};
    data->SupplementProductSets = {8, 99};
    auto stash = DynamicStash::Create(data, Row("0", {1}, {1}, {1}), 0);
    ASSERT_TRUE(stash);
    // The locked 30 is dropped.
    EXPECT_EQ(stash->ProductCreateIds(0), (IntList{1, 2}));
    // Product 2 is already in the first pool and 30 is locked, but the repeated 3 stays, since
    // duplicates are removed between pools and not within one.
    EXPECT_EQ(stash->ProductCreateIds(1), (IntList{3, 3, 4}));
    // Products 1 and 3 belong to earlier pools, and the unknown set 99 adds nothing.
    EXPECT_EQ(stash->ProductCreateIds(2), (IntList{5}));

    // A new group takes from the first pool that has an id off the board,
    // even when none of them fits.
    auto wide = Stage(5, {21, 22});
    wide->DynamicProductSets = {7};
    auto stuck = DynamicStash::Create(wide, Row("0", {1}, {1}, {1}), 0);
    Start(Stage(5), stuck, {{.size = 1}});
    // Set 7 has products of width 1, yet the first pool's 21 and 22 are off the board, so the
    // search stops there and finds no fit.
    EXPECT_FALSE(S(0)->RequestNextPush(1, true));
    EXPECT_FALSE(S(0)->RequestNextPush(1, false));
    EXPECT_TRUE(log->Has("CreateProduct not have new product size1"));
    EXPECT_EQ(std::count_if(log->lines.begin(), log->lines.end(),
                            [](const std::string& l) {
                                return l.find("handed out nothing for a size of 1 with 15 products to come") !=
                                       std::string::npos;
                            }),
              1);  // once per stage
    // The refusals used up none of the budget, and the same stash still serves a request of width
    // 2.
    EXPECT_TRUE(S(0)->RequestNextPush(2, true));
}

TEST_F(DynamicStashTest, CacheMovesForTheHintAndTheRevive) {
    auto stash = DynamicStash::Create(Stage(4), Row("0", {1}, {1}, {1}), 0);
    Start(Stage(4), stash, {{.size = 1}});
    ASSERT_TRUE(S(0)->RequestNextPush(1, true));
    const int id = S(0)->NextPush()->ID();
    std::vector<Product*> got;
    // Only two are cached, so asking for three fails as a whole: nothing is handed over and both
    // stay in the cache.
    EXPECT_FALSE(stash->PopProductsWithId(id, 3, got));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(stash->PopProductsWithId(99, 0, got));  // never cached
    const std::vector<Product*> cached = stash->AllProducts();
    ASSERT_EQ(cached.size(), 2u);
    EXPECT_TRUE(stash->PopProductsWithId(id, 2, got));
    EXPECT_EQ(got, (std::vector<Product*>{cached[1], cached[0]}));  // the last first
    EXPECT_TRUE(stash->PopProductsWithId(id, 0, got));              // an empty list still counts
    // Of 12 products, one went to the shelf and two were popped, which leaves the three unopened
    // groups.
    EXPECT_EQ(stash->Count(), 9);

    // The revive changes cached products; UpdateProducts files them anew.
    stash->AddProduct(got[0]);
    stash->AddProduct(got[1]);
    auto star = ConfigManager::Instance().GetConfig<ProductDataConfig>()->GetRowData(20);
    // The product now has id 20 but is still filed under its old id until UpdateProducts runs.
    got[0]->ChangeConfig(star);
    stash->UpdateProducts();
    std::vector<Product*> stars;
    EXPECT_TRUE(stash->PopProductsWithId(20, 1, stars));
    EXPECT_EQ(stars, (std::vector<Product*>{got[0]}));
    // The pop above already took this product out, so the removal finds nothing and only logs.
    stash->RemoveProductInCache(got[0]);
    EXPECT_TRUE(log->Has(" stash not have productId20"));
}

TEST_F(DynamicStashTest, RevivedStarProductsComeFirstOnlyInPlay) {
    struct Revive : IReviveController {
        std::shared_ptr<const ::ProductData> star;
        std::shared_ptr<const ::ProductData> ProductData() const override { return star; }
    };
    auto revive = std::make_shared<Revive>();
    revive->star = ConfigManager::Instance().GetConfig<ProductDataConfig>()->GetRowData(20);
    engine::Service<IReviveController>::Install(revive);
    auto stash = DynamicStash::Create(Stage(4), Row("0", {1}, {1}, {1}), 0);
    Start(Stage(4), stash, {{.size = 1}});
    ProductArena arena;
    Product* a = arena.Create(revive->star, ProductExtra::None);
    Product* b = arena.Create(revive->star, ProductExtra::None);
    stash->AddProduct(a);
    stash->AddProduct(b);
    // In the fill the two cached star products are passed over.
    Product* first = stash->PopProduct(S(0), 1, true);
    ASSERT_TRUE(first);
    EXPECT_NE(first->ID(), 20);
    // In play the star added last comes out first.
    EXPECT_EQ(stash->PopProduct(S(0), 1, false), b);
    // Handing out a star counts as none of the four kinds, so it does not shift later weights.
    EXPECT_EQ(stash->PopTypeTimes(PopType::PopCache, false) + stash->PopTypeTimes(PopType::PopNew, false) +
                  stash->PopTypeTimes(PopType::PopSingle, false) + stash->PopTypeTimes(PopType::PopDouble, false),
              0);
}

TEST_F(DynamicStashTest, TheStashMadeLastTakesADifferentRowAndAGoneStashHearsNothing) {
    auto& ddm = DynamicDifficultyManager::Instance();
    auto rowA = Row("0", {1}, {1}, {1});
    auto rowB = Row("0", {2}, {2}, {2});
    auto rowC = Row("0", {3}, {3}, {3});
    auto first = DynamicStash::Create(Stage(3), rowA, 0);
    // The builder chooses the next stage's row before making its stash: the
    // change reaches the stash made before.
    ddm.SetDifficultyLevel(rowB);
    EXPECT_EQ(first->DifficultyLevel(), rowB);
    auto second = DynamicStash::Create(Stage(3), rowB, 1);
    ddm.SetDifficultyLevel(rowC);
    // Making the second stash moved the listening to it, so the first keeps the row it had.
    EXPECT_EQ(first->DifficultyLevel(), rowB);
    EXPECT_EQ(second->DifficultyLevel(), rowC);
    ddm.SetDifficultyLevel(nullptr);
    EXPECT_EQ(second->DifficultyLevel(), rowC);  // none is ignored

    // This is the last reference, so the stash is destroyed and its handler goes with it;
    // listening does not return to the first stash.
    second.reset();
    ddm.SetDifficultyLevel(rowA);  // nobody listens now
    EXPECT_EQ(first->DifficultyLevel(), rowB);
    EXPECT_EQ(Orvel::EventSystem::EventDispatcher::HandlerCount(typeid(DynamicDifficultyManager::ChangeLevelEvent)),
              0u);
}

TEST_F(DynamicStashTest, ARowWithoutGroupsIsRefused) {
    EXPECT_FALSE(DynamicStash::Create(Stage(0), Row("0", {1}, {1}, {1}), 2));
    EXPECT_TRUE(log->Has("DynamicStash: stage 2 cannot have a dynamic stash (LevelData 500, 0 product groups"));
    EXPECT_FALSE(DynamicStash::Create(Stage(3), nullptr, 0));
    EXPECT_FALSE(DynamicStash::Create(nullptr, Row("0", {1}, {1}, {1}), 0));

    // Made all the same, it hands out nothing and bands without dividing.
    auto stash = std::make_shared<DynamicStash>(Stage(0), Row("70|0", {1, 2}, {1, 2}, {1, 2}), 0);
    Start(Stage(0), stash, {{.size = 2}});
    // The whole is 0 products here, so the share counts as 0 and the first entry of each list is
    // used.
    EXPECT_EQ(stash->GetWeights(false), "1|1|1");
    EXPECT_FALSE(S(0)->RequestNextPush(2, true));
    EXPECT_EQ(stash->Count(), 0);
}

}  // namespace
}  // namespace gptest
