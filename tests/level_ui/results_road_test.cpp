// A whole level through its result dialogs, headless: level 1 is lost by a
// full tray, revived by gold in the failure dialog, then won; the victory
// dialog's next builds level 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/bundle/pack.h"
#include "engine/core/template.h"
#include "engine/scene3d/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/data/db.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/shelf.h"
#include "src/gameplay/views/product_view.h"
#include "src/level_ui/failure_dialog.h"
#include "src/level_ui/revive_controller.h"
#include "src/level_ui/victory_dialog.h"
#include "tests/gameplay/level_road.h"
#include "tests/support/config_fixture.h"
#include "tests/support/files.h"
#include "tests/support/screens.h"

namespace lutest {
namespace {

namespace fs = std::filesystem;
using namespace Orvel::Tessarine::GamePlay;

// Members are declared in the order they depend on each other: screens is built on world, so world
// comes first and is destroyed last. The helpers ask gm() for the running game on every call, so
// after the victory dialog they follow the manager to level 2.
class ResultsRoad {
public:
    ResultsRoad() {
        gptest::PackLevelModels(world.dataDir());
        for (int layer : {0, 1, 4, 6}) screens.layers()->CreateLayer(layer);
        EXPECT_TRUE(DB::Init());
        // Code that asks for IReviveController gets the real controller, so the gold revive in
        // this test runs the same revive as the game.
        engine::Service<IReviveController>::Install(ReviveController::Service());
        // The level screen when the HUD's own is not linked in.
        if (!engine::Template::Find(GameManager::GamePlayLayerPath)) {
            engine::TemplateRegistration(GameManager::GamePlayLayerPath, [](engine::GameObject& root) {
                auto& rt = root.UseTransform<engine::RectTransform>();
                rt.SetAnchorMin({0, 0});
                rt.SetAnchorMax({1, 1});
                root.AddComponent<Orvel::UI::Layer::LayerContent>();
            });
        }
        engine::Camera* cam = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        cam->isMain = true;
        cam->transform().SetPosition({0, 0.5f, -8});
        // The handler only counts. UntilDoorOpen compares the count before and after its wait.
        subs.Subscribe<LevelDoorOpenEndEvent>([this](LevelDoorOpenEndEvent*) { ++doors; });
    }
    // The subscription goes first because its handler writes to this object. The view and the
    // cached product views are then let go while world and screens still exist, since members are
    // destroyed only after this body.
    ~ResultsRoad() {
        subs.Dispose();
        if (GameManager* g = GameManager::Existing()) g->UnloadView();
        ProductView::ClearProductViewCache();
    }

    // The numbers asserted in the test come from these rows: the revive costs 50 gold and returns
    // 3 products, and product 19 has a row because StarModelID names it. Level 1 lists six kinds,
    // enough to fill the tray without a triple.
    bool Load() {
        return shelftest::LoadConfigTexts(
            world,
            {{"config/tables/ProductData",
              "1,A,1,res/models/products/Box,0,0\n2,B,1,res/models/products/Box,0,0\n"
              "3,C,1,res/models/products/Box,0,0\n4,D,1,res/models/products/Box,0,0\n"
              "5,E,1,res/models/products/Box,0,0\n6,F,1,res/models/products/Box,0,0\n"
              "19,Star,1,res/models/products/Box,0,0\n"},
             {"config/tables/LevelData",
              "1,1,,60,1:1|2:1|3:1|4:1|5:1|6:1,,6,,,,0,0,,,\n"
              "2,1,,90,1:1|2:1,,2,,,,0,0,,,\n"},
             {"config/tables/LevelSceneData", "1,res/scenes/shelves/TwoShelves,res/scenes/rooms/RoomA\n"},
             {"config/tables/LevelFixed", "1,1,0\n2,2,0\n"},
             {"config/tables/Revive", "1,0,50,,,30,0\n"},
             {"config/const/CommonConst", "ReviveSendPropOpenLevel,1,\n"},
             {"config/const/LevelDataConst", "ReviveReturnProductCount,3,\nStarModelID,19,\n"},
             {"config/const/LevelViewConst",
              "BackProductZ,0.25,\nProductScale,1,\nShelfHieght,0.5,\nProductCollectingDuration,0.25,\n"
              "ProductDestroyDuration,0.125,\nProductPushFrontDuration,0.125,\nProductPullBackDuration,0.125,\n"
              "ProductReturningDuration,0.25,\nCollectedProductRotatingSpeed,30,\n"}});
    }

    GameManager* gm() const { return GameManager::Instance(); }
    void Frames(int n) { world.Step(n, 1.0 / 64.0); }
    // Waits at most 640 frames, 10 seconds of game time, for a door opening that comes after the
    // call. An opening that happened during earlier frames is already in the count and does not
    // end the wait.
    bool UntilDoorOpen() {
        const int before = doors;
        for (int i = 0; i < 640 && doors == before; ++i) Frames(1);
        return doors > before;
    }
    template <class T>
    T* UntilOpen(const char* name) {
        // It looks before it steps, so a screen that is already open is returned without a frame
        // passing. An object of that name without a T does not end the search; after 640 frames
        // the answer is null.
        for (int i = 0; i < 640; ++i) {
            if (engine::GameObject* go = engine::FindObject(name))
                if (T* t = go->GetComponent<T>()) return t;
            Frames(1);
        }
        return nullptr;
    }
    // A front product whose kind already lies n times in the tray; null for none.
    Product* FrontWithTrayCount(int n) {
        // FrontProducts adds to the vector it is given, so one vector gathers the fronts of every
        // shelf. Kinds are compared by ID, and the first match in shelf order is returned.
        Game* game = gm()->LevelGame();
        std::vector<Product*> front;
        for (ShelfBase* shelf : game->Level()->Shelves()) shelf->FrontProducts(front);
        for (Product* p : front) {
            int inTray = 0;
            for (Product* t : game->Collector()->Products()) inTray += t->ID() == p->ID() ? 1 : 0;
            if (inTray == n) return p;
        }
        return nullptr;
    }
    // A front product of the kind closest to a triple that tray and front
    // together can complete; else any front product.
    Product* Completing() {
        Game* game = gm()->LevelGame();
        std::vector<Product*> front;
        for (ShelfBase* shelf : game->Level()->Shelves()) shelf->FrontProducts(front);
        std::map<int, int> tray, shown;
        for (Product* t : game->Collector()->Products()) ++tray[t->ID()];
        for (Product* f : front) ++shown[f->ID()];
        Product* best = nullptr;
        // A kind qualifies when tray and front together hold three. Among those the one with most
        // in the tray wins: two in the tray and one in front beats none in the tray and three in
        // front. On a tie the earlier product stays.
        for (Product* f : front)
            if (tray[f->ID()] + shown[f->ID()] >= 3 && (!best || tray[f->ID()] > tray[best->ID()])) best = f;
        return best ? best : AnyFront();
    }
    Product* AnyFront() {
        std::vector<Product*> front;
        for (ShelfBase* shelf : gm()->LevelGame()->Level()->Shelves()) shelf->FrontProducts(front);
        return front.empty() ? nullptr : front.front();
    }
    // The hit goes straight to the shelf without a screen touch. Sixteen frames are 0.25 s, the
    // ProductCollectingDuration of the tables, so the next choice is made after the product has
    // had its flight time.
    void Tap(Product* p) {
        p->Shelf()->HitIndex(p->Index());
        Frames(16);
    }

    shelftest::World world;
    shelftest::Screens screens{world};
    Orvel::EventSystem::EventSubscriber subs;
    int doors = 0;
};

TEST(ResultsRoad, LostByAFullTrayRevivedByGoldWonAndOnToLevelTwo) {
    ResultsRoad road;
    ASSERT_TRUE(road.Load());
    // 80 gold pays for one revive at 50 and leaves 30, the balance checked after the revive and
    // again in level 2.
    DB::Bag->Modify(PropID::Money, 80, "Test", false, "");
    road.gm()->NewLevel();
    ASSERT_TRUE(road.UntilDoorOpen());
    std::shared_ptr<Game> level1 = road.gm()->LevelGameHandle();
    ASSERT_EQ(level1->CurrentLevel(), 1);

    // Never a third of a kind: the tray fills up.
    for (int i = 0; i < 12 && road.gm()->LevelPlaying(); ++i) {
        // New kinds come first. With six in the tray, or when no new kind is in front, a second of
        // a kind is taken, so six singles and one pair make the seven that fill it. Any front
        // product is the last resort, and the cap of 12 taps ends a run that gets stuck.
        Product* p = road.FrontWithTrayCount(0);
        if (!p || level1->Collector()->Products().size() >= 6) p = road.FrontWithTrayCount(1);
        if (!p) p = road.AnyFront();
        road.Tap(p);
    }
    ASSERT_TRUE(level1->Collector()->Full());
    auto* failure = road.UntilOpen<GameScene::FailureControl>("FailureDialog");
    ASSERT_NE(failure, nullptr);
    // 72 frames give the dialog 1.125 s before its texts and parts are read.
    road.Frames(72);
    EXPECT_EQ(road.screens.Text(failure, "GoldNumber"), "50");
    EXPECT_TRUE(road.screens.Active(failure, "CollectFull"));
    ASSERT_TRUE(road.world.Click(road.screens.Part(failure, "GoldReviveBtn")));
    road.Frames(64);
    EXPECT_EQ(engine::FindObject("FailureDialog"), nullptr);
    EXPECT_TRUE(road.gm()->LevelPlaying());
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 30);
    EXPECT_EQ(level1->Statistics()._reviveCount, 1);
    EXPECT_EQ(DB::User->LevelFailCount(), 1);
    // The full tray held 7, and ReviveReturnProductCount takes 3 back.
    EXPECT_EQ(level1->Collector()->Products().size(), 4u);  // three went back to the shelves

    // Now complete triples until the level is won.
    for (int i = 0; i < 60 && road.gm()->LevelPlaying(); ++i) {
        Product* p = road.Completing();
        ASSERT_NE(p, nullptr);
        road.Tap(p);
    }
    // The loop above also ends on a loss or after 60 taps, so the win has to be checked by itself.
    // The message shows which of these happened.
    ASSERT_TRUE(level1->IsWon()) << "tray " << level1->Collector()->Products().size() << " playing "
                                 << road.gm()->LevelPlaying() << " left " << level1->TotalProductCount();
    auto* victory = road.UntilOpen<VictoryControl>("VictoryDialog");
    ASSERT_NE(victory, nullptr);
    road.Frames(40);
    // The star count depends on how the run went, so it is read from the game; the dialog, the bag
    // and the user record must all agree with it.
    const int stars = level1->StarCount();
    EXPECT_EQ(road.screens.Text(victory, "StarText"), std::to_string(stars));
    EXPECT_EQ(DB::User->MaxPassedLevel(), 1);
    // The loss had raised this count to 1, and the win sets it back to 0.
    EXPECT_EQ(DB::User->LevelFailCount(), 0);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Star), stars);
    EXPECT_EQ(DB::User->SumStar(), stars);

    ASSERT_TRUE(road.world.Click(road.screens.Part(victory, "HasBgNextBtn")));
    // The wait starts after the click, so the opening of level 1 is not taken for that of level 2.
    ASSERT_TRUE(road.UntilDoorOpen());
    EXPECT_EQ(engine::FindObject("VictoryDialog"), nullptr);
    ASSERT_NE(road.gm()->LevelGame(), nullptr);
    EXPECT_EQ(road.gm()->LevelGame()->CurrentLevel(), 2);
    EXPECT_TRUE(road.gm()->LevelPlaying());
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 30);
}

}  // namespace
}  // namespace lutest
