/*
 * Runs the revive's star products on small boards: which products ChangeProducts turns into stars,
 * how the burst is flown to them, and how the show starts and ends. A test loads its tables,
 * starts a board, calls ChangeProducts and steps frames, while each GameReviveEvent adds "T" for a
 * show begun or "F" for one ended. Tests that need a burst pack an effect bundle before loading
 * the tables. The last test covers the separate display of the seconds a revive adds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/bundle/node_tree.h"
#include "engine/bundle/pack.h"
#include "engine/core/template.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/game_object_pool.h"
#include "src/gameplay/level.h"
#include "src/gameplay/shelf.h"
#include "src/level_ui/revive_controller.h"
#include "src/ui/common_boxes.h"
#include "src/ui/scene_mgr.h"
#include "tests/level_ui/results_fixture.h"
#include "tests/support/config_fixture.h"
#include "tests/support/files.h"

namespace lutest {
namespace {

// Board letters stand for product IDs by their place in the alphabet, so S is 19. Load writes a
// product row for this ID alone.
constexpr int kStar = 19;  // 'S'

// The burst the effect bundle carries in these tests: it records the stars
// it was given and ends as the real one does.
struct RecordingBurst : StarSpawnBase {
    // Static, because the burst is created from the bundle and the test holds no pointer to it.
    // SetUp empties the list so that counts do not carry over between tests.
    static inline std::vector<int> spawned;
    void SpawnStars(const std::vector<Product*>& stars) override {
        spawned.push_back(static_cast<int>(stars.size()));
        if (GameManager* gm = GameManager::Existing()) gm->ChangePauseState(false);
        // This call tells the controller that the burst is over, which is what lets the show end.
        ReviveController::Instance().AnimationFinish();
    }
};

// The name must equal the type written into StarSpawn.tree.json by WithBurst, as the prefab finds
// its component through it.
const engine::ComponentRegistration burst("TestsRecordingBurst", [](engine::ComponentReader& r) {
    r.node().AddComponent<RecordingBurst>();
});

struct StarProducts : ::testing::Test {
    ResultsFixture f;
    Orvel::EventSystem::EventSubscriber subs;
    std::string shows;

    void SetUp() override {
        RecordingBurst::spawned.clear();
        subs.Subscribe<ReviveController::GameReviveEvent>(
            [this](ReviveController::GameReviveEvent* e) { shows += e->IsShow() ? "T" : "F"; });
    }
    // The handler appends to shows, which is destroyed before subs because it is declared after
    // it. Unsubscribing here keeps an event sent during teardown from reaching a string that is
    // gone.
    void TearDown() override { subs.Dispose(); }
    // Passing an ID other than 19 makes StarModelID point at a product that has no row.
    bool Load(int starModel = kStar) {
        return shelftest::LoadConfigTexts(
            f.board.world, {{"config/tables/ProductData", "19,Star,1,,0,0\n"},
                            {"config/const/LevelDataConst", "StarModelID," + std::to_string(starModel) + ",\n"}});
    }
    void WithBurst() {
        // The prefabs are written as source files, packed, and the asset manager is then pointed
        // at the package. It has to run before Load, since loading the tables is when the star
        // item bundle gets held.
        const std::filesystem::path dir = f.board.world.dataDir();
        // A node tree, as the game's effect bundle carries it: its copies
        // live only while the bundle is held.
        shelftest::WriteText(dir / "content/res/effect/prefabs/starspawn/StarSpawn.tree.json",
                             R"({"components": [{"type": "TestsRecordingBurst"}]})");
        shelftest::WriteText(dir / "content/res/effect/prefabs/staritem/StarItem.tree.json", R"({"name": "StarItem"})");
        engine::bundle::PackOptions o;
        o.source = dir / "content";
        o.output = dir / "package";
        ASSERT_TRUE(engine::bundle::Pack(o).ok);
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", (dir / "package").string());
    }
    // Changed products by their original letter.
    std::map<char, int> Changed() {
        std::map<char, int> out;
        for (Product* p : ReviveController::Instance().ProductChoose()) ++out[f.board.Name(p)[0]];
        return out;
    }
    Level& level() { return *f.game().Level(); }
};

// Ten groups are asked for but only two exist. Five A give one triple and leave two over, three B
// give another, two C are too few and the golden G are left out, so 6 products turn into stars.
TEST_F(StarProducts, WholeTriplesOfOrdinaryProductsOnly) {
    ASSERT_TRUE(Load());
    f.Start({{.shelves = {{.size = 3}, {.size = 3}}, .stash = "AAAAABBBCCGGG", .golden = "G"}});
    ReviveController::Instance().ChangeProducts(10, level());
    EXPECT_EQ(Changed(), (std::map<char, int>{{'A', 3}, {'B', 3}}));
    int stars = 0;
    for (Product* p : ReviveController::Instance().ProductChoose()) stars += p->ID() == kStar ? 1 : 0;
    EXPECT_EQ(stars, 6);
    EXPECT_EQ(shows, "T");
}

// The check asks for three products of a single kind and does not fix which kind. The shelf shows
// three products, so one changed triple fills the whole front.
TEST_F(StarProducts, OneGroupTakesTheFirstIdsTriple) {
    ASSERT_TRUE(Load());
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAABBBCCC"}});
    ReviveController::Instance().ChangeProducts(1, level());
    const std::map<char, int> changed = Changed();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed.begin()->second, 3);
    // Star products are served first: every front product is a star.
    for (Product* p : ReviveController::Instance().FrontProducts()) EXPECT_EQ(p->ID(), kStar);
    EXPECT_FALSE(ReviveController::Instance().FrontStarProducts().empty());
}

TEST_F(StarProducts, WithoutABurstTheShowStillEnds) {
    ASSERT_TRUE(Load());
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAABBB"}});
    ReviveController::Instance().ChangeProducts(1, level());
    EXPECT_EQ(shows, "T");
    // 40 frames are 0.625 s, enough for the controller to end the show by itself when no burst can
    // be created.
    f.Frames(40);
    EXPECT_EQ(shows, "TF");
    EXPECT_FALSE(f.gm().Pausing());

    // The end keeps what the open screens decide: a pop-up still pauses.
    ASSERT_NE(SceneMgr::AddTopNode<MsgBoxDialog>("Prefabs/UI/MsgBoxDialog"), nullptr);
    ReviveController::Instance().ChangeProducts(1, level());
    f.Frames(40);
    EXPECT_EQ(shows, "TFTF");
    EXPECT_TRUE(f.gm().Pausing());
}

TEST_F(StarProducts, TheBurstFliesToTheFrontStarsAndEndsTheShow) {
    WithBurst();
    ASSERT_TRUE(Load());
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAABBB"}});
    ReviveController::Instance().ChangeProducts(1, level());
    // The burst is delayed: after 20 frames (0.3125 s) it has not flown yet, after 40 (0.625 s) it
    // has.
    f.Frames(20);
    EXPECT_TRUE(RecordingBurst::spawned.empty());
    f.Frames(20);
    ASSERT_EQ(RecordingBurst::spawned.size(), 1u);
    EXPECT_EQ(RecordingBurst::spawned[0], static_cast<int>(ReviveController::Instance().FrontStarProducts().size()));
    EXPECT_EQ(shows, "TF");

    // The next revive of the level flies the same burst again.
    f.Frames(60);
    ReviveController::Instance().ChangeProducts(1, level());
    f.Frames(40);
    EXPECT_EQ(RecordingBurst::spawned.size(), 2u);
    // Two flights but one component under the room root: the second revive reuses the first burst
    // object instead of adding another.
    EXPECT_EQ(f.gm().RoomRoot()->gameObject()->GetComponentsInChildren<RecordingBurst>(true).size(), 1u);
    EXPECT_EQ(shows, "TFTF");
}

// Loading the tables takes a hold on the star item bundle. A second load must neither add a hold,
// which would read 2, nor drop the one there.
TEST_F(StarProducts, ThePooledStarsKeepOneHoldOfTheirBundle) {
    WithBurst();
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Load());  // the tables load again
    const auto* held =
        Orvel::AssetBundles::AssetBundleManager::Instance()->FindCache(ReviveController::StarItemBundle);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->referenceCount(), 1);
    engine::Ref<engine::GameObject> star(GameObjectPool::Instance()->Get(ReviveController::StarItemName));
    // The frames give a lost hold time to show: without the bundle the pooled copy would be
    // destroyed and the reference would turn empty.
    f.Frames(2);
    EXPECT_TRUE(star);
}

// StarModelID is 77, which has no product row. The show begins and ends inside the call, with no
// frame stepped, so callers waiting for its end are not left hanging.
TEST_F(StarProducts, AMissingStarRowChangesNothingButEndsTheShow) {
    ASSERT_TRUE(Load(77));
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAABBB"}});
    f.gm().ChangePauseState(true);
    ReviveController::Instance().ChangeProducts(2, level());
    EXPECT_EQ(shows, "TF");
    EXPECT_TRUE(ReviveController::Instance().ProductChoose().empty());
    EXPECT_FALSE(f.gm().Pausing());  // no pop-up is open
}

TEST_F(StarProducts, TheDelayedBurstLeavesALevelThatWasReplaced) {
    WithBurst();
    ASSERT_TRUE(Load());
    f.Start({{.shelves = {{.size = 3}}, .stash = "AAABBB"}});
    ReviveController::Instance().ChangeProducts(1, level());
    // The level goes away while the burst is still waiting out its delay. The show must still end,
    // but the burst must not fly, and the pause set on the next line belongs to whoever comes
    // after and must stay.
    f.gm().SetLevelGame(nullptr);
    f.gm().ChangePauseState(true);
    f.Frames(40);
    EXPECT_TRUE(RecordingBurst::spawned.empty());
    EXPECT_TRUE(f.gm().Pausing());
    EXPECT_EQ(shows, "TF");
}

TEST_F(StarProducts, TheDisplayShowsTheAnnouncedSecondsForThreeSeconds) {
    engine::GameObject* screen = engine::GameObject::Create("Screen");
    screen->UseTransform<engine::RectTransform>();
    engine::GameObject* timer = engine::GameObject::Create("Timer", screen);
    timer->UseTransform<engine::RectTransform>().SetAnchoredPosition({-300, 800});
    ReviveGetPropController* display = ReviveGetPropController::Attach(*screen, &timer->transform(), nullptr, nullptr);
    int closes = 0;
    DispatcherMgr::On("AddTimeIconAnimationClose", [&closes] { ++closes; });

    auto row = std::make_shared<::Revive>();
    row->AddTimes = 30;
    DispatcherMgr::Emit("ReviveShowAddTime", std::shared_ptr<const ::Revive>(row));
    ASSERT_EQ(display->Items().size(), 1u);
    RevivePropItem* item = display->Items()[0].get();
    EXPECT_EQ(item->_count->text, "30s");
    EXPECT_EQ(item->_icon->sprite, "Sprites/Icon/prop13");
    EXPECT_EQ(item->_propId, 13);
    // After 1.25 s the item has reached the timer and the close call has come once.
    f.Frames(80);
    EXPECT_EQ(closes, 1);
    EXPECT_NEAR(item->transform().position().x, timer->transform().position().x, 0.01);
    f.Frames(120);
    // At 200 frames, 3.125 s in all, the item is destroyed but its entry remains in the list as an
    // empty reference. The next announcement clears it.
    EXPECT_FALSE(display->Items()[0]);

    auto none = std::make_shared<::Revive>();
    DispatcherMgr::Emit("ReviveShowAddTime", std::shared_ptr<const ::Revive>(none));
    EXPECT_TRUE(display->Items().empty());
}

}  // namespace
}  // namespace lutest
