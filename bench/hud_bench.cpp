// Cost of one frame of the level HUD during play, headless: the per-frame
// refresh of the combo bar and the timer over a running three-stage level
// (stage markers shown), in a steady frame and in a frame whose timer moved
// more than a second (the text is rebuilt). Target: under 20 us a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/bundle/pack.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/data/db.h"
#include "src/gameplay/game_manager.h"
#include "src/level_ui/game_play_layer.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"

namespace {

namespace fs = std::filesystem;
using namespace Orvel::Tessarine::GamePlay;

constexpr int kShelves = 6;
constexpr int kSlots = 5;
constexpr int kProductIds = 6;
constexpr int kGroupsPerId = 2;  // 100 groups, 300 products
constexpr double kDt = 1.0 / 60.0;

struct Host : engine::Component {};

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string ShelfSet() {
    std::string shelves;
    for (int i = 0; i < kShelves; ++i) {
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

// The level's world, built once per benchmark: a packed bundle of models,
// the level tables in memory, the player records, the UI layers.
class Bench {
public:
    bool Open() {
        engine::ResetEngine();
        engine::RunResets();
        dir_ = fs::temp_directory_path() / "hud_bench";
        fs::remove_all(dir_);
        engine::Application::SetPersistentDataPath(dir_.string());
        Write(dir_ / "content/res/models/shelves/Thirty.tree.json", ShelfSet());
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

        engine::PrefStore::SetShared(std::make_unique<engine::MemoryPrefStore>());
        if (!DB::Init()) return false;

        engine::GameObject* root = engine::GameObject::Create("Canvas");
        root->UseTransform<engine::RectTransform>();
        root->AddComponent<engine::Canvas>();
        auto* layers = root->AddComponent<Orvel::UI::Layer::LayerManager>();
        layers->AddLayerLoader(&SceneMgr::LayerLoader);
        for (int layer : {0, 1, 4, 6}) layers->CreateLayer(layer);
        layers->CreateLayer(3, std::make_unique<Orvel::UI::Layer::StackLayerController>());
        SceneMgr::SetBasicValues(&root->transform());

        std::string products;
        std::string stash;
        for (int id = 1; id <= kProductIds; ++id) {
            products += std::to_string(id) + ",P" + std::to_string(id) + ",1,res/models/products/Box,0,0\n";
            stash += std::string(id > 1 ? "|" : "") + std::to_string(id) + ":" + std::to_string(kGroupsPerId);
        }
        auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
        source->Set("config/tables/ProductData", products);
        std::string stages;
        for (int row = 1; row <= 3; ++row)
            stages += std::to_string(row) + ",1,,600," + stash + ",," + std::to_string(kProductIds * kGroupsPerId) +
                      ",,,,0,0,,,\n";
        source->Set("config/tables/LevelData", stages);
        source->Set("config/tables/LevelSceneData", "1,res/models/shelves/Thirty,res/models/rooms/Room\n");
        source->Set("config/tables/LevelFixed", "3,1|2|3,0|0|0\n");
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

    // From the request to play to the first frame in which the level plays;
    // false when it never came.
    bool BuildToFirstPlayingFrame() {
        GameManager* gm = GameManager::Instance();
        DB::User->MaxPassedLevel(2);  // level 3: the pause button, no tutorial
        DB::User->IsGuideStageIn(true);
        gm->NewLevel();
        for (int i = 0; i < 600 && !gm->Playing(); ++i) engine::Frame(kDt);
        return gm->Playing();
    }

    void Close() {
        engine::ResetEngine();
        engine::RunResets();
        fs::remove_all(dir_);
    }

private:
    fs::path dir_;
};

GamePlayLayer* Hud() {
    auto* controller = Orvel::UI::Layer::LayerManager::Existing()->GetLayerController(1);
    return controller ? dynamic_cast<GamePlayLayer*>(controller->CurrentContent()) : nullptr;
}

// rebuild: the timer jumps by 1.5 s each frame, so its text is made again.
void HudFrame(benchmark::State& state, bool rebuild) {
    Bench bench;
    if (!bench.Open() || !bench.BuildToFirstPlayingFrame()) {
        state.SkipWithError("the level did not start");
        return;
    }
    GameManager* gm = GameManager::Instance();
    for (int i = 0; i < 90; ++i) engine::Frame(kDt);  // past the door's opening
    GamePlayLayer* hud = Hud();
    if (!hud || gm->StageInfosCount() != 3 || hud->_allStageProgress.size() != 3) {
        state.SkipWithError("no HUD with three markers");
        return;
    }
    Game* game = gm->Game();
    game->SetComboCount(2);
    float timer = 600;
    for (auto _ : state) {
        timer = rebuild ? (timer < 10 ? 600 : timer - 1.5f) : (timer < 10 ? 600 : timer - static_cast<float>(kDt));
        game->SetTimer(timer);
        game->SetComboTimer(5);
        hud->Refresh();
        benchmark::DoNotOptimize(hud->_timerText->text.data());
    }
    state.counters["markers"] = static_cast<double>(hud->_allStageProgress.size());
    bench.Close();
}

void BM_HudFrame(benchmark::State& state) { HudFrame(state, false); }
void BM_HudFrameTimerRebuilt(benchmark::State& state) { HudFrame(state, true); }
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudFrameTimerRebuilt)->Unit(benchmark::kMicrosecond);

}  // namespace
