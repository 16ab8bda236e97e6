/*
 * Builds a small but complete level from generated models and in-memory tables, then drives it
 * frame by frame through the game manager. The constructor packs the models, creates the UI
 * layers, opens the player records and subscribes to the level events; a test may edit the tables
 * before Load passes them to the configuration manager. The event handlers feed one trace that
 * merges typed events with analytics names, and the waiting methods step the world until the door
 * opens or building ends. The destructor takes the subscriptions down first, then the view.
 */
#include "tests/gameplay/level_road.h"

#include <filesystem>

#include "engine/bridge/analytics_bridge.h"
#include "engine/bundle/pack.h"
#include "engine/core/template.h"
#include "engine/scene3d/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/data/db.h"
#include "src/gameplay/autoplay_bot.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/touch_input_reader.h"
#include "src/gameplay/views/product_view.h"
#include "tests/support/config_fixture.h"
#include "tests/support/files.h"

namespace gptest {

namespace {

namespace fs = std::filesystem;

// Two shelves of three slots, each on a board, for the eye and the tap boxes.
const char* kShelves = R"({"children": [
  {"name": "ShelfB", "transform": {"position": [0.5, 0.4, 0]}, "components": [
     {"type": "ShelfPlaceHolder", "size": 3, "order": 1, "tileWidth": 0.5}], "children": [
     {"name": "Board", "transform": {"position": [0.75, -0.03, 0.1]}, "components": [
        {"type": "MeshFilter", "shape": "Box", "size": [1.6, 0.06, 0.8]},
        {"type": "MeshRenderer", "materials": [{"name": "Board", "shader": "Product", "colour": [0.6, 0.42, 0.26, 1]}]}]}]},
  {"name": "ShelfA", "transform": {"position": [-1.5, 0.4, 0]}, "components": [
     {"type": "ShelfPlaceHolder", "size": 3, "order": 0, "tileWidth": 0.5}], "children": [
     {"name": "Board", "transform": {"position": [0.75, -0.03, 0.1]}, "components": [
        {"type": "MeshFilter", "shape": "Box", "size": [1.6, 0.06, 0.8]},
        {"type": "MeshRenderer", "materials": [{"name": "Board", "shader": "Product", "colour": [0.6, 0.42, 0.26, 1]}]}]}]}]})";

const char* kRoom = R"({"components": [
    {"type": "MeshFilter", "shape": "Box", "size": [16, 20, 0.2]},
    {"type": "MeshRenderer", "materials": [{"name": "Wall", "shader": "Standard", "colour": [0.9, 0.85, 0.7, 1]}]}],
  "transform": {"position": [0, 1, 2]}, "children": [
    {"name": "Light", "transform": {"rotation": [50, -30, 0]}, "components": [{"type": "Light"}]}]})";

std::string Platform() {
    std::string points;
    // Seven collector points, half a unit apart from x = -1.5 to 1.5, all within the 3.8 wide
    // tray. The comma goes before each point but the first, which keeps the array valid JSON.
    for (int i = 0; i < 7; ++i)
        points += std::string(i ? "," : "") + "{\"name\": \"P" + std::to_string(i) +
                  "\", \"transform\": {\"position\": [" + std::to_string(-1.5 + 0.5 * i) +
                  ", 0.2, 0.8]}, \"components\": [{\"type\": \"CollectorPlacePoint\"}]}";
    return R"({"transform": {"position": [0, -1.5, -1]}, "components": [
        {"type": "MeshFilter", "shape": "Box", "size": [3.8, 0.12, 0.7]},
        {"type": "MeshRenderer", "materials": [{"name": "Tray", "shader": "Standard", "colour": [0.95, 0.95, 0.97, 1]}]}],
      "children": [)" + points + "]}";
}

// The centre is raised by half the height, so the box stands on its origin and does not sink into
// the shelf.
const char* kBox = R"({"components": [
    {"type": "MeshFilter", "shape": "Box", "size": [0.4, 0.4, 0.4], "center": [0, 0.2, 0]},
    {"type": "MeshRenderer", "materials": [{"name": "Body", "shader": "Product", "colour": [0.8, 0.3, 0.3, 1]}]}]})";

// The HUD stand-in: a full-screen touch area on layer 1. Registered by each
// road, over the game's own HUD, so these tests see the board alone.
void RegisterHudStandIn() {
    engine::TemplateRegistration(GameManager::GamePlayLayerPath, [](engine::GameObject& root) {
        auto& rt = root.UseTransform<engine::RectTransform>();
        // Anchors from 0 to 1 on both axes stretch the rectangle over its whole parent; the touch
        // area below does the same, so it covers the full layer.
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        root.AddComponent<Orvel::UI::Layer::LayerContent>();
        engine::GameObject* area = engine::GameObject::Create("TouchArea", &root);
        auto& art = area->UseTransform<engine::RectTransform>();
        art.SetAnchorMin({0, 0});
        art.SetAnchorMax({1, 1});
        auto* image = area->AddComponent<engine::Image>();
        // Fully transparent, yet still a raycast target: the board stays visible while touches
        // land on this image and reach the reader on the same object.
        image->color = {0, 0, 0, 0};
        image->raycastTarget = true;
        area->AddComponent<TouchInputReader>();
    });
}

}  // namespace

// The order matters: the files must be written before Pack reads them, and the package must exist
// before the bundle manager opens it. Both rooms share one model, so levels in RoomA and RoomB
// differ by path and not by look.
void PackLevelModels(const fs::path& dir) {
    shelftest::WriteText(dir / "content/res/scenes/shelves/TwoShelves.tree.json", kShelves);
    shelftest::WriteText(dir / "content/res/scenes/rooms/RoomA.tree.json", kRoom);
    shelftest::WriteText(dir / "content/res/scenes/rooms/RoomB.tree.json", kRoom);
    shelftest::WriteText(dir / "content/models/platforms/default/Platform.tree.json", Platform());
    shelftest::WriteText(dir / "content/res/models/products/Box.tree.json", kBox);
    engine::bundle::PackOptions o;
    o.source = dir / "content";
    o.output = dir / "package";
    EXPECT_TRUE(engine::bundle::Pack(o).ok);
    Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", (dir / "package").string());
}

void LevelRoad::UseHudStandIn() { RegisterHudStandIn(); }

LevelRoad::LevelRoad(int width, int height, bool hudStandIn) : screens(world, width, height) {
    if (hudStandIn) RegisterHudStandIn();
    // The world is declared before the screens, so its data directory is ready for use here.
    PackLevelModels(world.dataDir());

    for (int layer : {0, 1, 4}) screens.layers()->CreateLayer(layer);
    EXPECT_TRUE(DB::Init());
    Orvel::Logger::LogManager::RegisterAppender(log);
    subs.Subscribe<Game::GameEndResultEvent>([this](Game::GameEndResultEvent* e) { levelEnd->results.push_back(e->Won()); });

    // Analytics calls made since the last look are pulled in before the event's own name, which
    // keeps the trace in the order things happened.
    subs.Subscribe<GameLoadedEvent>([this](GameLoadedEvent*) {
        TraceAnalytics();
        trace.push_back("GameLoadedEvent");
    });
    subs.Subscribe<LevelDoorOpenEndEvent>([this](LevelDoorOpenEndEvent* e) {
        TraceAnalytics();
        trace.push_back(std::string("LevelDoorOpenEndEvent(") + (e->NewLevel() ? "new" : "repeat") + ")");
        ++doorOpenEvents;
    });

    // The model paths match the packed files without their content/ prefix and .tree.json ending.
    // Some rows are deliberately incomplete: level data 6 names scene 3, which has no scene row,
    // level data 7 has no products, and the 99 in LevelFixed matches no level data Id.
    tables = {
        {"config/tables/ProductData",
         "1,A,1,res/models/products/Box,0,0\n2,B,1,res/models/products/Box,0,0\n"
         "101,C,1,res/models/products/Box,0,0\n201,D,1,res/models/products/Box,0,0\n"
         "202,E,1,res/models/products/Box,0,0\n"},
        {"config/tables/ProductSet", "7,S,201|202\n"},
        // Id,SceneId,TypeLabels,Time,Products,ProductSets,TotalProductCount, then the dynamic and shelf columns.
        {"config/tables/LevelData",
         "1,1,,60,1:1,,1,,,,0,0,,,\n"
         "2,2,,90,2:1,,1,,,,0,0,,,\n"
         "5,1,,60,101:2,7:4,5,,,,0,0,,,\n"
         "6,3,,60,1:1,,1,,,,0,0,,,\n"
         "7,1,,60,,,0,,,,0,0,,,\n"
         "8,2,,45,1:1,,1,,,,0,0,,,\n"},
        {"config/tables/LevelSceneData",
         "1,res/scenes/shelves/TwoShelves,res/scenes/rooms/RoomA\n"
         "2,res/scenes/shelves/TwoShelves,res/scenes/rooms/RoomB\n"},
        {"config/tables/LevelFixed", "1,1|2,0|0\n2,5|99,0\n3,6,0\n4,7,0\n5,8,0\n6,99,0\n10,1,0\n"},
        {"config/const/LevelViewConst",
         "BackProductZ,0.25,\nProductScale,1,\nShelfHieght,0.5,\nProductCollectingDuration,0.25,\n"
         "ProductDestroyDuration,0.125,\nProductPushFrontDuration,0.125,\nProductPullBackDuration,0.125,\n"
         "ProductReturningDuration,0.25,\nCollectedProductRotatingSpeed,30,\n"},
    };
}

LevelRoad::~LevelRoad() {
    // The handlers capture this road, so they are disposed of first and nothing raised while the
    // view unloads can reach them.
    subs.Dispose();
    // Existing may answer null, in which case there is no view to unload. This runs while the
    // world is still alive, since members go after the body.
    if (GameManager* g = GameManager::Existing()) g->UnloadView();
    ProductView::ClearProductViewCache();
}

// Counts matching lines, not occurrences, and looks at the game's log alone, whereas Logged also
// searches the engine's.
int LevelRoad::CountLogged(const std::string& part) const {
    int n = 0;
    for (const std::string& line : log->lines) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

bool LevelRoad::Load() {
    std::map<std::string, std::string> files;
    for (const auto& [path, text] : tables)
        if (text != "-") files[path] = text;
    return shelftest::LoadConfigTexts(world, files);
}

// _seenCalls is a cursor into the bridge's list, so a call is looked at once; this relies on the
// list only growing. The handlers above are what advance it, so calls made after the last of those
// events are not in the trace yet.
void LevelRoad::TraceAnalytics() {
    const auto& calls = world.analytics().calls();
    for (; _seenCalls < calls.size(); ++_seenCalls) {
        const std::string& name = calls[_seenCalls].event;
        if (name.empty()) continue;
        // Direct repeats collapse: A A B A becomes A B A. The comparison is with the last trace
        // entry, so a typed event in between lets the same name appear again.
        if (trace.empty() || trace.back() != name) trace.push_back(name);
    }
}

std::string LevelRoad::TraceText() const {
    std::string out;
    for (const std::string& t : trace) out += (out.empty() ? "" : " ") + t;
    return out;
}

bool LevelRoad::UntilDoorOpen() {
    // Compared with the count at entry, so a door opened earlier does not satisfy this wait. 640
    // frames of 1/64 s make the limit of 10 s.
    const int before = doorOpenEvents;
    for (int i = 0; i < 640 && doorOpenEvents == before; ++i) Frames();
    return doorOpenEvents > before;
}

bool LevelRoad::UntilIdle() {
    // Steps no frame when nothing is being built, and the return value tells a finished build from
    // a wait that ran out.
    for (int i = 0; i < 640 && gm()->Building(); ++i) Frames();
    return !gm()->Building();
}

std::vector<Product*> LevelRoad::FrontProducts() const {
    std::vector<Product*> out;
    if (!gm()->Game()) return out;
    // Each shelf appends to the same vector, so the result follows the level's shelf order; with
    // no game it stays empty.
    for (ShelfBase* shelf : gm()->Game()->Level()->Shelves()) shelf->FrontProducts(out);
    return out;
}

bool LevelRoad::TapProduct(Product* p) {
    glm::vec2 at;
    // False means that no tap was sent, for a null product or one without a screen point. True
    // says the tap was sent, not that the product was collected.
    if (!p || !AutoplayBot::ScreenPointOf(*p, at)) return false;
    world.Tap(at.x, at.y);
    return true;
}

}  // namespace gptest
