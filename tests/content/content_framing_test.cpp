// The shipped levels as the game's camera frames them under the game's own
// HUD: every authored level and ten loop levels, each product on the
// shelves and each item in a full tray inside the window, between the HUD's
// top bar and its prop buttons, and apart from its neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "engine/screen/screen.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "src/config/config_tables.h"
#include "src/config/data_cfg.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/views/collector_view.h"
#include "src/gameplay/views/game_view.h"
#include "src/gameplay/views/product_view.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Tessarine::GamePlay::Product;
using Orvel::Tessarine::GamePlay::ProductView;
using Orvel::Tessarine::GamePlay::ShelfBase;

// Levels played past the last row of the authored table. With 30 authored rows the test would run
// levels 1 to 40.
constexpr int kLoopLevels = 10;
// A power of two, so the steps add up without rounding: 32 of them make exactly one second.
constexpr double kDt = 1.0 / 32;

// Starts inside out, so the first point taken in sets all four sides. A box that never got a point
// keeps negative sides and has area 0.
struct ScreenBox {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // Each side is clamped by itself; without that, two negative sides would multiply to a
    // positive area.
    float area() const { return std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0); }
};

// Meshes as the main camera projects them.
ScreenBox Projected(const std::vector<engine::MeshRenderer*>& renderers) {
    ScreenBox s;
    const engine::Camera* cam = engine::Camera::main();
    for (engine::MeshRenderer* r : renderers) {
        const engine::Bounds b = r->bounds();
        // The three low bits of i choose max or min per axis, which visits all eight corners: i =
        // 5 is max x, min y, max z. All eight are needed because a tilted or perspective view can
        // put any of them outermost.
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 c(i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y, i & 4 ? b.max().z : b.min().z);
            const glm::vec3 p = cam->WorldToScreenPoint(c);
            s.x0 = std::min(s.x0, p.x);
            s.y0 = std::min(s.y0, p.y);
            s.x1 = std::max(s.x1, p.x);
            s.y1 = std::max(s.y1, p.y);
        }
    }
    return s;
}

ScreenBox Projected(engine::GameObject* model) { return Projected(model->GetComponentsInChildren<engine::MeshRenderer>()); }

// The share of the smaller box that the other one covers, so a small item hidden by a big one
// scores 1. Boxes of 100x100 and 50x50 that share a 10x50 strip give 500 / 2500 = 0.2. If either
// box is empty the result is 0.
float Overlap(const ScreenBox& a, const ScreenBox& b) {
    // For boxes that don't meet, this comes out inside out and area() makes it 0.
    ScreenBox o{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    const float smaller = std::min(a.area(), b.area());
    return smaller > 0 ? o.area() / smaller : 0.0f;
}

class ContentFraming : public ::testing::Test {
protected:
    void SetUp() override {
        // HudBand looks the HUD up on layer 1, so the layers have to be there before Play starts a
        // level.
        for (int layer : {0, 1, 4, 6}) screens.layers()->CreateLayer(layer);
        ASSERT_TRUE(DB::Init());
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        ASSERT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
        // Play waits on this counter, so the subscription must be in place before the first level
        // starts.
        subs.Subscribe<Orvel::Tessarine::GamePlay::LevelDoorOpenEndEvent>(
            [this](Orvel::Tessarine::GamePlay::LevelDoorOpenEndEvent*) { ++doorOpen; });
    }
    void TearDown() override {
        subs.Dispose();
        if (GameManager* gm = GameManager::Existing()) gm->UnloadView();
    }

    // Enters the level after the passed one: Play(0) starts level 1. Returns false if the door
    // never reports open or the game isn't playing afterwards, so callers must check it before
    // measuring.
    bool Play(int passed) {
        DB::User->MaxPassedLevel(passed);
        DB::User->MaxChallengedLevel(passed);
        DB::Bag->SetProp("Energy", 5);  // enough to enter
        doorOpen = 0;
        GameManager::Instance()->NewLevel();
        // Gives the door at most 640 steps, 20 seconds at kDt, and stops at the first event.
        for (int i = 0; i < 640 && doorOpen == 0; ++i) world.Step(1, kDt);
        world.Step(8, kDt);
        return doorOpen > 0 && GameManager::Instance()->Playing();
    }

    // The HUD's lowest element of its top bar and the top of its prop
    // buttons, in screen pixels from the bottom: the graphics under a node
    // pinned to the screen's top or bottom edge.
    void HudBand(float& top, float& bottom) {
        // A failed assertion here leaves only this function. The caller then still has 0 and 0,
        // and its own check of the free middle ends the test.
        auto* controller = screens.layers()->GetLayerController(1);
        auto* hud = controller ? controller->CurrentContent() : nullptr;
        ASSERT_TRUE(hud) << "the HUD is open";
        // Both limits start at the screen's edges, so a side without pinned graphics leaves the
        // band open to that edge.
        top = static_cast<float>(engine::Screen::height());
        bottom = 0;
        for (engine::Graphic* g : hud->gameObject()->GetComponentsInChildren<engine::Graphic>()) {
            float edge = -1;  // the anchor row of the nearest pinned node
            // Climbs from the graphic towards the HUD's root and stops at the first pinned node;
            // the root itself is not asked.
            for (engine::GameObject* go = g->gameObject(); go && go != hud->gameObject() && edge < 0; go = go->parent()) {
                const auto* rt = dynamic_cast<const engine::RectTransform*>(&go->transform());
                // Equal anchors mean the node sits on one row; one stretched from 0 to 1 is
                // skipped, so a full-height backdrop doesn't close the band.
                if (rt && rt->anchorMin().y == rt->anchorMax().y && (rt->anchorMin().y == 0 || rt->anchorMin().y == 1))
                    edge = rt->anchorMin().y;
            }
            const engine::Rect r = g->rectTransform().GetScreenRect();
            // Keeps the lowest bottom edge of the top group and, below, the highest top edge of
            // the bottom group. A graphic with edge still -1 counts for neither.
            if (edge == 1) top = std::min(top, r.y);
            if (edge == 0) bottom = std::max(bottom, r.yMax());
        }
    }

    // Declared before screens, which is built from it and must be destroyed first.
    shelftest::World world;
    shelftest::Screens screens{world, 1080, 1920};
    Orvel::EventSystem::EventSubscriber subs;
    int doorOpen = 0;
};

TEST_F(ContentFraming, ProductsAndTrayItemsLieBetweenTheHudBarsAndApart) {
    const int authored = static_cast<int>(ConfigManager::Instance().GetConfig<LevelFixedConfig>()->Rows().size());
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    for (int level = 1; level <= authored + kLoopLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_TRUE(Play(level - 1));
        GameManager* gm = GameManager::Instance();
        ASSERT_EQ(gm->CurrentLevel(), level);
        float hudTop = 0, hudBottom = 0;
        HudBand(hudTop, hudBottom);
        // On a screen 1920 high this asks for more than 768 free pixels.
        ASSERT_GT(hudTop, hudBottom + h * 0.4f) << "the HUD leaves the middle free: " << hudBottom << ".." << hudTop;
        auto inBand = [&](const ScreenBox& s, const std::string& what) {
            EXPECT_TRUE(s.x0 >= 0 && s.x1 <= w) << what << " is cut at the window's side: " << s.x0 << ".." << s.x1;
            EXPECT_GE(s.y0, hudBottom) << what << " runs into the prop buttons";
            EXPECT_LE(s.y1, hudTop) << what << " runs under the HUD's top bar";
        };
        // Compares each pair once and lets boxes share up to a tenth of the smaller one, since a
        // projected box is roomier than the shape in it.
        auto apart = [](const std::vector<ScreenBox>& boxes, const std::string& what) {
            for (size_t i = 0; i < boxes.size(); ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j)
                    EXPECT_LE(Overlap(boxes[i], boxes[j]), 0.1f)
                        << what << " " << i << " and " << j << " overlap: " << boxes[i].x0 << ".." << boxes[i].x1 << ","
                        << boxes[i].y0 << ".." << boxes[i].y1 << " and " << boxes[j].x0 << ".." << boxes[j].x1 << ","
                        << boxes[j].y0 << ".." << boxes[j].y1;
        };

        std::vector<Product*> front;
        std::vector<ScreenBox> boxes;
        for (ShelfBase* shelf : gm->Game()->Level()->Shelves()) {
            std::vector<Product*> all;
            shelf->AllProducts(all);
            for (Product* p : all) inBand(Projected(ProductView::GetProductView(p)->SceneObject()), "a product");
            shelf->FrontProducts(front);
        }
        // Products behind the front row peek over it by design; the front row stands apart.
        for (Product* p : front) boxes.push_back(Projected(ProductView::GetProductView(p)->SceneObject()));
        apart(boxes, "front products");

        // The tray filled with products of as many kinds as there are, widest first.
        std::sort(front.begin(), front.end(), [](Product* a, Product* b) { return a->Size() > b->Size(); });
        // Insertion fails for a kind already taken, so the tray gets at most seven products and no
        // kind twice.
        std::set<int> kinds;
        int collected = 0;
        for (Product* p : front) {
            if (collected == 7 || !kinds.insert(p->ID()).second) continue;
            // Looks the product up among the current front rows again, because earlier hits may
            // have changed them.
            for (ShelfBase* shelf : gm->Game()->Level()->Shelves()) {
                std::vector<Product*> mine;
                shelf->FrontProducts(mine);
                if (std::find(mine.begin(), mine.end(), p) != mine.end()) shelf->HitIndex(p->Index());
            }
            ++collected;
        }
        // Three quarters of a second for the items to reach the tray before they are measured.
        world.Step(24, kDt);
        const auto& items = gm->Game()->Collector()->Products();
        ASSERT_FALSE(items.empty());
        boxes.clear();
        engine::GameObject* platform = gm->GameView()->CollectorView()->SceneObject();
        // Only the platform's own mesh is the tray; meshes on its child nodes would widen the box.
        const ScreenBox tray = Projected({platform->GetComponent<engine::MeshRenderer>()});
        for (Product* p : items) {
            const ScreenBox s = Projected(ProductView::GetProductView(p)->SceneObject());
            inBand(s, "a tray item");
            // One pixel of slack at each end absorbs rounding in the projection.
            EXPECT_TRUE(s.x0 >= tray.x0 - 1 && s.x1 <= tray.x1 + 1) << "a tray item spills over the tray's end";
            boxes.push_back(s);
        }
        apart(boxes, "tray items");
        // Stops at the first level that fails, so the log isn't flooded by the same fault on later
        // levels.
        if (HasFailure()) return;
    }
}

}  // namespace
