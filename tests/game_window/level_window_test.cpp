// Levels drawn in the window through the game manager's camera: a level
// built from small tables and played with the mouse, and level 1 and a
// three-stage level of the shipped content. Each writes its picture under
// the build folder's "screenshots" for a person to look at.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/kernel.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/window/window.h"
#include "tests/game_window/window_pixels.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/bundle_config_source.h"
#include "src/config/config_manager.h"
#include "src/config/data_cfg.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/views/product_view.h"
#include "tests/gameplay/level_road.h"
#include "tests/support/config_fixture.h"

namespace {

namespace fs = std::filesystem;
using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;
using gptest::GameManager;
using gptest::LevelRoad;
using gptest::Product;

constexpr double kDt = 1.0 / 64;

int Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

void Save(engine::window::SdlWindow& window, const std::string& name) {
    const fs::path dir = fs::current_path() / "screenshots";
    fs::create_directories(dir);
    std::string error;
    EXPECT_TRUE(window.Screenshot((dir / name).string(), error)) << error;
}

glm::vec2 ScreenOf(const glm::vec3& world) {
    const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
}

// Where a product's view stands on screen.
glm::vec2 ScreenOf(Product* p) {
    const std::shared_ptr<gptest::ProductView> view = gptest::ProductView::GetProductView(p);
    return ScreenOf(view->SceneObject()->transform().position());
}

void Click(engine::window::SdlWindow& window, const glm::vec2& screen) {
    const glm::ivec2 at = window.ToWindow(screen);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = at.x;
        e.button.y = at.y;
        e.button.clicks = 1;
        e.button.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window.sdlWindow()));
        SDL_PushEvent(&e);
    }
    gwtest::Frames(window, 2);
}

// A small level, built from tables and played with the mouse: each click
// goes from the window's input through the touch area and the camera's ray
// to a shelf slot, until the first stage is cleared.
TEST(LevelWindow, ABuiltLevelIsDrawnAndPlayedWithTheMouse) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    {
        LevelRoad road(540, 960);
        ASSERT_TRUE(road.Load());
        auto window = gwtest::OpenWindow();
        ASSERT_TRUE(window);
        road.gm()->NewLevel();
        ASSERT_TRUE(road.UntilDoorOpen());
        gwtest::Frames(*window, 8);
        ASSERT_EQ(engine::Camera::main(), road.gm()->LevelCamera());

        // A bar of the HUD's canvas over the top of the scene.
        engine::GameObject* bar = engine::GameObject::Create("Bar", road.screens.layers()->GetLayer(1).Root.get());
        auto& rt = bar->UseTransform<engine::RectTransform>();
        rt.SetAnchorMin({0, 1});
        rt.SetAnchorMax({1, 1});
        rt.SetPivot({0.5f, 1});
        rt.SetSizeDelta({0, 160});
        bar->AddComponent<engine::Image>()->color = {0.2f, 0.6f, 0.9f, 1.0f};
        gwtest::Frames(*window, 2);

        std::vector<Product*> front = road.FrontProducts();
        ASSERT_EQ(front.size(), 3u);
        engine::window::Pixels shot = window->Capture();
        const Rgb top = At(shot, {270, 940});
        EXPECT_TRUE(top.b > 180 && top.r < 90) << "the UI bar is drawn over the scene";
        Save(*window, "level_built.png");
        // A product stands out from the wall beside it, and the tray is light.
        const glm::vec2 product = ScreenOf(front[0]);
        const Rgb wall = At(shot, product + glm::vec2(0, 120));
        EXPECT_GT(Distance(At(shot, product), wall), 60) << "the product shows against the wall";
        engine::GameObject* platform = road.gm()->CollectorRoot()->gameObject()->child(0);
        ASSERT_TRUE(platform);
        // The middle of the tray's top face, which faces the light.
        glm::vec3 lo(0.0f), hi(0.0f);
        bool any = false;
        for (engine::MeshRenderer* r : platform->GetComponentsInChildren<engine::MeshRenderer>(true)) {
            const engine::Bounds b = r->bounds();
            lo = any ? glm::min(lo, b.min()) : b.min();
            hi = any ? glm::max(hi, b.max()) : b.max();
            any = true;
        }
        ASSERT_TRUE(any) << "the tray has a mesh";
        const glm::vec2 tray = ScreenOf(glm::vec3((lo.x + hi.x) * 0.5f, hi.y, (lo.z + hi.z) * 0.5f));
        EXPECT_GT(Distance(At(shot, tray), wall), 60) << "the collector's tray shows against the wall";
        EXPECT_GT(At(shot, tray).Sum(), wall.Sum()) << "the tray is lighter than the wall";

        Click(*window, product);
        EXPECT_EQ(road.gm()->Game()->Collector()->Products().size(), 1u) << "the click reached the shelf";
        Click(*window, ScreenOf(front[1]));
        gwtest::Frames(*window, 16);  // the two fly to the tray
        Save(*window, "level_built_two_collected.png");
        Click(*window, ScreenOf(front[2]));
        for (int i = 0; i < 200 && !road.gm()->Playing(); ++i) gwtest::Frames(*window, 1);
        EXPECT_EQ(road.gm()->Game()->CurrentStage(), 1) << "the stage was cleared by three clicks";
        Save(*window, "level_built_stage2.png");
    }
    engine::ResetEngine();
}

// The shipped package: its configuration and bundles through the real
// loaders, a level built by the game manager for the player's progress.
class ContentLevel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
        LevelRoad::UseHudStandIn();
        for (int layer : {0, 1, 4}) screens.layers()->CreateLayer(layer);
        ASSERT_TRUE(DB::Init());
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        ASSERT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        gwtest::LoadPictures();
        subs.Subscribe<Orvel::Tessarine::GamePlay::LevelDoorOpenEndEvent>(
            [this](Orvel::Tessarine::GamePlay::LevelDoorOpenEndEvent*) { ++doorOpen; });
        window = gwtest::OpenWindow();
    }
    void TearDown() override {
        subs.Dispose();
        if (GameManager* gm = GameManager::Existing()) gm->UnloadView();
        window.reset();
    }
    // Builds the level after `passed` passed levels; false when the door
    // never opened.
    bool Play(int passed) {
        DB::User->MaxPassedLevel(passed);
        DB::Bag->SetProp("Energy", 5);  // enough to enter
        DB::User->MaxChallengedLevel(passed);
        GameManager::Instance()->NewLevel();
        for (int i = 0; i < 640 && doorOpen == 0; ++i) gwtest::Frames(*window, 1);
        gwtest::Frames(*window, 8);
        return doorOpen > 0;
    }
    // Every product on the shelves is drawn inside the window, and one
    // stands out from the wall.
    void ExpectShelvesInFrame(const engine::window::Pixels& shot) {
        GameManager* gm = GameManager::Instance();
        int seen = 0;
        for (gptest::ShelfBase* shelf : gm->Game()->Level()->Shelves()) {
            std::vector<Product*> products;
            shelf->AllProducts(products);
            for (Product* p : products) {
                const glm::vec2 s = ScreenOf(p);
                EXPECT_TRUE(s.x > 0 && s.x < shot.width && s.y > 0 && s.y < shot.height)
                    << "product " << p->ID() << " at " << s.x << "," << s.y << " is cut off";
                ++seen;
            }
        }
        EXPECT_GT(seen, 0);
        const auto& points = gm->GameView()->CollectorView()->PlacePoints();
        ASSERT_EQ(points.size(), 7u);
        for (const auto& point : {points.front(), points.back()}) {
            ASSERT_TRUE(point);
            const glm::vec2 s = ScreenOf(point->transform().position());
            EXPECT_TRUE(s.x > 0 && s.x < shot.width && s.y > 0) << "the collector is cut off";
        }
    }

    shelftest::World world;
    shelftest::Screens screens{world, 540, 960};
    std::unique_ptr<engine::window::SdlWindow> window;
    Orvel::EventSystem::EventSubscriber subs;
    int doorOpen = 0;
};

TEST_F(ContentLevel, LevelOneIsDrawnWholeWithItsCollector) {
    ASSERT_TRUE(Play(0));
    ASSERT_EQ(GameManager::Instance()->CurrentLevel(), 1);
    engine::window::Pixels shot = window->Capture();
    Save(*window, "content_level1.png");
    ExpectShelvesInFrame(shot);

    // Two products clicked into the tray.
    GameManager* gm = GameManager::Instance();
    std::vector<Product*> front;
    for (gptest::ShelfBase* shelf : gm->Game()->Level()->Shelves()) shelf->FrontProducts(front);
    ASSERT_GE(front.size(), 2u);
    Click(*window, ScreenOf(front[0]));
    Click(*window, ScreenOf(front[1]));
    gwtest::Frames(*window, 32);
    EXPECT_EQ(gm->Game()->Collector()->Products().size(), 2u);
    Save(*window, "content_level1_two_collected.png");
}

TEST_F(ContentLevel, AThreeStageLevelIsDrawnWholeWithItsCollector) {
    ASSERT_TRUE(Play(23));
    ASSERT_EQ(GameManager::Instance()->CurrentLevel(), 24);
    ASSERT_EQ(GameManager::Instance()->StageInfosCount(), 3);
    engine::window::Pixels shot = window->Capture();
    Save(*window, "content_level24_stage1.png");
    ExpectShelvesInFrame(shot);

    // Cleared by hints: each next stage's shelves slide into the same frame.
    GameManager* gm = GameManager::Instance();
    DB::Bag->SetProp("Hint", 40);
    for (int stage = 1; stage <= 2; ++stage) {
        for (int i = 0; i < 12 && gm->Game()->CurrentStage() < stage; ++i) {
            ASSERT_TRUE(gm->UseProp(PropID::Hint, false));
            gwtest::Frames(*window, 24);
        }
        ASSERT_EQ(gm->Game()->CurrentStage(), stage);
        for (int i = 0; i < 300 && !gm->Playing(); ++i) gwtest::Frames(*window, 1);
        ASSERT_TRUE(gm->Playing());
        gwtest::Frames(*window, 16);
        shot = window->Capture();
        Save(*window, "content_level24_stage" + std::to_string(stage + 1) + ".png");
        ExpectShelvesInFrame(shot);
    }
}

}  // namespace
