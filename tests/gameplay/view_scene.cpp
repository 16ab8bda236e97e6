/*
 * Builds a complete small game for the view tests: it writes model and effect trees to the test
 * world's data folder, packs them into bundles, and loads the view constants from memory. The
 * order in the constructor matters: the bundles have to be packed before the bundle manager is
 * pointed at them, and the runner has to exist before the configuration load can run on it. After
 * that a routine is driven by stepping the world, and the runner passes the same frames on to the
 * view tree.
 */
#include "tests/gameplay/view_scene.h"

#include <filesystem>

#include "engine/bundle/pack.h"
#include "engine/core/game_object.h"
#include "engine/time/time.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "tests/support/files.h"

namespace gptest {

namespace {

namespace fs = std::filesystem;

// Two renderers with three materials between them, of which just Body has a texture, so tests can
// tell materials with and without one apart.
const char* kBox = R"({"components": [
    {"type": "MeshFilter", "shape": "Box", "size": [0.4, 0.5, 0.4]},
    {"type": "MeshRenderer", "materials": [
        {"name": "Body", "shader": "Product", "colour": [0.8, 0.6, 0.4, 1], "textures": {"_BumpMap": "box_n"}},
        {"name": "Label", "shader": "Product", "colour": [1, 1, 1, 1]}]}],
  "children": [{"name": "Cap", "transform": {"position": [0, 0.3, 0]}, "components": [
    {"type": "MeshFilter", "shape": "Box", "size": [0.2, 0.1, 0.2]},
    {"type": "MeshRenderer", "materials": [{"name": "Cap", "shader": "Product", "colour": [0.2, 0.4, 0.6, 1]}]}]}]})";

const char* kTall = R"({"components": [
    {"type": "MeshFilter", "shape": "Bottle", "size": [0.5, 2, 0.5]},
    {"type": "MeshRenderer", "materials": [{"name": "Glass", "shader": "Product", "colour": [0.5, 1, 0.5, 1]}]}]})";

// No components on the root, so code that looks for a renderer there alone finds nothing.
const char* kHollow = R"({"children": [{"name": "Body", "components": [
    {"type": "MeshFilter", "shape": "Box", "size": [0.4, 0.4, 0.4]},
    {"type": "MeshRenderer", "materials": [{"name": "Body", "shader": "Product"}]}]}]})";

const char* kCard = R"({"components": [
    {"type": "MeshFilter", "shape": "Card", "size": [0.4, 0.6, 0]},
    {"type": "MeshRenderer", "materials": [{"name": "Card", "shader": "Product"}]}]})";

const char* kBare = R"({"children": [{"name": "Marker"}]})";

// Does not start on its own: it stays silent until something plays it.
const char* kStarEffect = R"({"components": [{"type": "ParticleSystem", "loop": true, "playOnAwake": false}]})";

}  // namespace

void RunnerHost::Update() {
    // The pointer is weak, so the runner never keeps a level alive. Before LoadViews and after the
    // level is gone the lock fails and the frame passes without an update.
    if (auto r = root.lock()) r->Update(static_cast<float>(engine::Time::deltaTime()));
}

ViewScene::ViewScene(const char* viewConst) {
    const fs::path dir = b.world.dataDir();
    const fs::path models = dir / "content" / kProductBundle;
    shelftest::WriteText(models / "Box.tree.json", kBox);
    shelftest::WriteText(models / "Tall.tree.json", kTall);
    shelftest::WriteText(models / "Hollow.tree.json", kHollow);
    shelftest::WriteText(models / "Card.tree.json", kCard);
    shelftest::WriteText(models / "Bare.tree.json", kBare);
    // The name is put together from the constants of ProductView, so the packed file follows if
    // they change.
    shelftest::WriteText(dir / "content" / ProductView::StarEffectPath / (std::string(ProductView::StarEffectName) + ".tree.json"),
                         kStarEffect);
    engine::bundle::PackOptions o;
    o.source = dir / "content";
    o.output = dir / "package";
    // A fatal assertion cannot be used in a constructor, so a failed pack is reported and the
    // setup goes on.
    EXPECT_TRUE(engine::bundle::Pack(o).ok);
    abm = Orvel::AssetBundles::AssetBundleManager::Instance();
    abm->Init("publish/vc", "", (dir / "package").string());

    runner = engine::GameObject::Create("GameManager")->AddComponent<RunnerHost>();
    ViewBase::SetRoutineRunner(runner);

    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    if (viewConst) source->Set("config/const/LevelViewConst", viewConst);
    // Has to be the current source before the load below reads from it.
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    EXPECT_TRUE(Run(ConfigManager::Instance().LoadConfigs()));

    for (char c = 'A'; c <= 'Z'; ++c) b.modelRefs[c] = std::string(kProductBundle) + "/Box";
}

ViewScene::~ViewScene() {
    // Done here while the board and its world still exist, as the members are destroyed after this
    // body. The level is null in tests that never called LoadViews.
    if (level) level->Destroy();
    level.reset();
    // The cache is shared by all scenes; left full, it would hand views of this test to the next
    // one.
    ProductView::ClearProductViewCache();
}

bool ViewScene::Run(engine::Routine routine) {
    engine::RoutineHandle h = runner->StartRoutine(std::move(routine));
    // Steps in frames of 1/64 s, so 200 of them are 3.125 s of game time. A routine that ends
    // before its first wait costs no frame. One that is still running at the limit is not stopped;
    // the result is just false.
    for (int i = 0; i < 200 && h.Running(); ++i) b.world.Step(1, kFrame);
    return !h.Running();
}

void ViewScene::LoadViews(bool fill) {
    if (fill) b.Fill();
    level = std::make_shared<LevelView>(b.game->Level());
    // Set before the load, so the views are already updated in the frames the load takes.
    runner->root = level;
    const auto& stage = (*b.game->StageInfos())[static_cast<size_t>(b.game->CurrentStage())];
    EXPECT_TRUE(Run(level->Load(stage.Shelves)));
}

int ViewScene::BundleRefs(const std::string& bundle) const {
    const auto* e = abm->FindCache(bundle);
    return e ? e->referenceCount() : 0;
}

}  // namespace gptest
