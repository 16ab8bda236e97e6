#include "bench/level_fixture.h"

#include <fstream>
#include <memory>

#include "engine/bundle/pack.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/data/db.h"
#include "src/gameplay/game_manager.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"

namespace bench_level {
namespace {

namespace fs = std::filesystem;

constexpr int kSlots = 5;
constexpr int kGroupsPerId = 2;

struct Host : engine::Component {};

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string ShelfSet(int count) {
    std::string shelves;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % 3) * 3.0f - 4.5f;
        const float y = static_cast<float>(i / 3) * 1.1f;
        shelves += std::string(i ? "," : "") + R"({"name": "Shelf)" + std::to_string(i) +
                   R"(", "layer": "Shelf", "transform": {"position": [)" + std::to_string(x) + ", " +
                   std::to_string(y) + R"(, 0]}, "components": [{"type": "ShelfPlaceHolder", "size": )" +
                   std::to_string(kSlots) + R"(, "order": )" + std::to_string(i) +
                   R"(, "tileWidth": 0.5}, {"type": "BoxCollider", "center": [1.25, 0.25, 0], "size": [2.5, 0.5, 1]}],
          "children": [{"name": "Board", "components": [{"type": "MeshFilter", "shape": "Box", "size": [2.6, 0.06, 0.8]},
            {"type": "MeshRenderer", "materials": [{"name": "Board", "colour": [0.6, 0.4, 0.3, 1]}]}]}]})";
    }
    return R"({"children": [)" + shelves + "]}";
}

std::string Platform() {
    std::string points;
    for (int i = 0; i < 7; ++i)
        points += std::string(i ? "," : "") + R"({"name": "Slot)" + std::to_string(i) +
                  R"(", "transform": {"position": [)" + std::to_string(-1.5 + 0.5 * i) +
                  R"(, 0.1, 0]}, "components": [{"type": "CollectorPlacePoint"}]})";
    return R"({"transform": {"position": [0, -1.6, -1.5]}, "children": [)" + points + "]}";
}

// "level,1|2|..,0|0|..": the level's stages in order, none of them hard.
std::string LevelFixedRow(int level, int stages) {
    std::string ids;
    std::string zeros;
    for (int s = 1; s <= stages; ++s) {
        ids += std::string(s > 1 ? "|" : "") + std::to_string(s);
        zeros += std::string(s > 1 ? "|" : "") + "0";
    }
    return std::to_string(level) + "," + ids + "," + zeros + "\n";
}

}  // namespace

bool LevelFixture::Open(const LevelShape& shape) {
    engine::ResetEngine();
    engine::RunResets();
    dir_ = fs::temp_directory_path() / shape.dirName;
    fs::remove_all(dir_);
    engine::Application::SetPersistentDataPath(dir_.string());
    Write(dir_ / "content/res/models/shelves/Thirty.tree.json", ShelfSet(shape.shelves));
    Write(dir_ / "content/res/models/rooms/Room.tree.json", R"({"components": [
            {"type": "MeshFilter", "shape": "Box", "size": [16, 20, 0.2]},
            {"type": "MeshRenderer", "materials": [{"name": "Wall", "colour": [0.9, 0.85, 0.7, 1]}]}],
          "transform": {"position": [0, 2, 1.2]}})");
    Write(dir_ / "content/models/platforms/default/Platform.tree.json", Platform());
    Write(dir_ / "content/res/models/products/Box.tree.json", R"({"components": [
            {"type": "MeshFilter", "shape": "Box", "size": [0.4, 0.45, 0.4]},
            {"type": "MeshRenderer", "materials": [{"name": "Body", "colour": [0.8, 0.3, 0.3, 1]}]}],
          "children": [{"name": "Cap", "components": [{"type": "MeshFilter", "size": [0.2, 0.1, 0.2]},
            {"type": "MeshRenderer", "materials": [{"name": "Cap"}]}]}]})");
    engine::bundle::PackOptions o;
    o.source = dir_ / "content";
    o.output = dir_ / "package";
    if (!engine::bundle::Pack(o).ok) return false;
    Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", (dir_ / "package").string());

    engine::Service<engine::PrefStore>::Install(std::make_shared<engine::MemoryPrefStore>());
    if (!DB::Init()) return false;

    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->UseTransform<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    auto* layers = root->AddComponent<Orvel::UI::Layer::LayerManager>();
    layers->AddLayerLoader(&SceneMgr::LayerLoader);
    for (int layer : shape.layers) layers->CreateLayer(layer);
    layers->CreateLayer(3, std::make_unique<Orvel::UI::Layer::StackLayerController>());
    SceneMgr::SetBasicValues(&root->transform());

    std::string products;
    std::string stash;
    for (int id = 1; id <= shape.productIds; ++id) {
        products += std::to_string(id) + ",P" + std::to_string(id) + ",1,res/models/products/Box,0,0\n";
        stash += std::string(id > 1 ? "|" : "") + std::to_string(id) + ":" + std::to_string(kGroupsPerId);
    }
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    source->Set("config/tables/ProductData", products);
    std::string stages;
    for (int row = 1; row <= shape.stages; ++row)
        stages += std::to_string(row) + ",1,,600," + stash + ",," + std::to_string(shape.productIds * kGroupsPerId) +
                  ",,,,0,0,,,\n";
    source->Set("config/tables/LevelData", stages);
    source->Set("config/tables/LevelSceneData", "1,res/models/shelves/Thirty,res/models/rooms/Room\n");
    source->Set("config/tables/LevelFixed", LevelFixedRow(shape.level, shape.stages));
    source->Set("config/const/LevelViewConst",
                "BackProductZ,0.3,\nProductScale,1,\nShelfHieght,0.5,\nProductCollectingDuration,0.3,\n"
                "ProductDestroyDuration,0.2,\nProductPushFrontDuration,0.2,\nProductPullBackDuration,0.2,\n"
                "ProductReturningDuration,0.3,\nCollectedProductRotatingSpeed,30,\n");
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    Host* host = engine::GameObject::Create("ConfigHost")->AddComponent<Host>();
    engine::RoutineHandle load = host->StartRoutine(ConfigManager::Instance().LoadConfigs());
    for (int i = 0; i < 2000 && load.Running(); ++i) engine::Frame(kDt);
    return ConfigManager::Instance().Loaded();
}

bool LevelFixture::BuildToFirstPlayingFrame() {
    auto* gm = Orvel::Tessarine::GamePlay::GameManager::Instance();
    gm->NewLevel();
    for (int i = 0; i < 600 && !gm->Playing(); ++i) engine::Frame(kDt);
    return gm->Playing();
}

void LevelFixture::Close() {
    engine::ResetEngine();
    engine::RunResets();
    fs::remove_all(dir_);
}

}  // namespace bench_level
