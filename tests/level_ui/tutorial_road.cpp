#include "tests/level_ui/tutorial_road.h"

#include "engine/bundle/pack.h"
#include "engine/core/template.h"
#include "engine/scene3d/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/data/db.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/touch_input_reader.h"
#include "src/gameplay/views/product_view.h"
#include "src/gameplay/views/shelf_view.h"
#include "src/level_ui/gameplay_tutorial.h"
#include "tests/gameplay/level_road.h"
#include "tests/support/config_fixture.h"
#include "tests/support/files.h"

namespace lutest {

namespace {

// The HUD's part in the tutorial while no HUD is built: a full-screen touch
// area, and the tutorial added on every load of level 1.
struct HudStandIn : Orvel::UI::Layer::LayerContent {
    Orvel::EventSystem::EventSubscriber subs;
    void Awake() override {
        // The touch area is looked up on each load rather than kept, and the tutorial is added
        // only for level 1.
        subs.Subscribe<GameLoadedEvent>([](GameLoadedEvent*) {
            GameManager* gm = GameManager::Instance();
            if (gm->CurrentLevel() != 1) return;
            if (auto* area = engine::FindObject("TouchArea"))
                GamePlayTutorial::AddTo(area->GetComponent<TouchInputReader>());
        });
    }
    void OnDestroy() override { subs.Dispose(); }
};

void RegisterHudStandIn() {
    if (engine::Template::Find(GameManager::GamePlayLayerPath)) return;
    engine::TemplateRegistration(GameManager::GamePlayLayerPath, [](engine::GameObject& root) {
        auto& rt = root.UseTransform<engine::RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        root.AddComponent<HudStandIn>();
        engine::GameObject* area = engine::GameObject::Create("TouchArea", &root);
        auto& art = area->UseTransform<engine::RectTransform>();
        art.SetAnchorMin({0, 0});
        art.SetAnchorMax({1, 1});
        auto* image = area->AddComponent<engine::Image>();
        // The image is fully transparent but is still a raycast target, which is what lets touches
        // reach the reader on the same object.
        image->color = {0, 0, 0, 0};
        image->raycastTarget = true;
        area->AddComponent<TouchInputReader>();
    });
}

}  // namespace

TutorialRoad::TutorialRoad() {
    RegisterHudStandIn();
    gptest::PackLevelModels(world.dataDir());

    for (int layer : {0, 1, 4, 6}) screens.layers()->CreateLayer(layer);
    EXPECT_TRUE(DB::Init());

    engine::Camera* cam = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    cam->isMain = true;
    cam->fieldOfView = 50;
    cam->transform().SetPosition({0, 0.5f, -8});

    // The handler counts openings for UntilDoorOpen and refers to this object, so the destructor
    // disposes of it first.
    subs.Subscribe<LevelDoorOpenEndEvent>([this](LevelDoorOpenEndEvent*) { ++doorOpenEvents; });

    // LevelFixed pairs level 1 with LevelData row 11, which has the three kinds 3, 5 and 7. Every
    // path a level needs has a row here, so a test changes only the entry it cares about.
    tables = {
        {"config/tables/ProductData",
         "3,C,1,res/models/products/Box,0,0\n5,E,1,res/models/products/Box,0,0\n"
         "7,G,1,res/models/products/Box,0,0\n"},
        {"config/tables/LevelData", "11,1,,60,7:1|3:1|5:1,,3,,,,0,0,,,\n"},
        {"config/tables/LevelSceneData", "1,res/scenes/shelves/TwoShelves,res/scenes/rooms/RoomA\n"},
        {"config/tables/LevelFixed", "1,11,0\n"},
        {"config/const/LevelViewConst",
         "BackProductZ,0.25,\nProductScale,1,\nShelfHieght,0.5,\nProductCollectingDuration,0.25,\n"
         "ProductDestroyDuration,0.125,\nProductPushFrontDuration,0.125,\nProductPullBackDuration,0.125,\n"
         "ProductReturningDuration,0.25,\nCollectedProductRotatingSpeed,30,\n"},
    };
}

TutorialRoad::~TutorialRoad() {
    subs.Dispose();
    if (GameManager* g = GameManager::Existing()) g->UnloadView();
    ProductView::ClearProductViewCache();
}

bool TutorialRoad::Load() {
    std::map<std::string, std::string> files;
    for (const auto& [path, text] : tables)
        if (text != "-") files[path] = text;
    return shelftest::LoadConfigTexts(world, files);
}

bool TutorialRoad::UntilDoorOpen() {
    const int before = doorOpenEvents;
    // At most 640 frames are run, and only an opening after the call counts.
    for (int i = 0; i < 640 && doorOpenEvents == before; ++i) Frames();
    return doorOpenEvents > before;
}

std::vector<Product*> TutorialRoad::FrontProducts() const {
    std::vector<Product*> out;
    if (!gm()->Game()) return out;
    for (ShelfBase* shelf : gm()->Game()->Level()->Shelves()) shelf->FrontProducts(out);
    return out;
}

// False means the product has no view or no transform yet, and out is then left as it was. The
// point lies 1.3 units up in the product's own space, so it follows the product's scale and
// rotation.
bool TutorialRoad::ScreenOf(Product* p, glm::vec2& out) const {
    if (!ProductView::HasProductView(p)) return false;
    engine::Transform* tf = ProductView::GetProductView(p)->Transform();
    if (!tf) return false;
    const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint(tf->TransformPoint({0, 1.3f, 0}));
    out = {s.x, s.y};
    return true;
}

// True means that a touch was sent, not that the product took it. False means there is no product
// or view, or no built shelf that holds the product.
bool TutorialRoad::TapProduct(Product* p) {
    GameView* view = gm()->GameView();
    if (!p || !view || !view->LevelView()) return false;
    for (const std::shared_ptr<ShelfView>& shelf : view->LevelView()->ShelfViews()) {
        if (shelf->Shelf() != p->Shelf() || !shelf->SceneObject()) continue;
        // The place is worked out from the product's slot on the shelf, not from its view, so a
        // product still moving into place is tapped where it belongs. The small lift of 0.1 moves
        // the touch up from that slot position, and the shelf's transform then takes it into the
        // world.
        glm::vec3 local = shelf->GetProductLocalPosition(p->Index(), p->Size(), true);
        local.y += 0.1f;
        const glm::vec3 world3 = shelf->SceneObject()->transform().TransformPoint(local);
        const glm::vec3 screen = engine::Camera::main()->WorldToScreenPoint(world3);
        world.Tap(screen.x, screen.y);
        return true;
    }
    return false;
}

}  // namespace lutest
