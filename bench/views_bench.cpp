// Cost of the level's view tree: a stage of 30 shelves (5 slots, two rows)
// holding 300 products, each with its loaded product view and model, and
// one frame of the tree's walk with 20 of them moving between the rows.
// Target: under 0.1 ms per frame, and no heap allocation per frame once
// the level is loaded.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include "engine/bundle/pack.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "src/gameplay/game.h"
#include "src/gameplay/views/level_view.h"
#include "src/gameplay/views/product_view.h"

// Counts heap allocations so the frame's own can be reported.
static std::atomic<long> g_allocs{0};
// Replaces the program-wide allocator, so allocations from the engine and the standard library
// count too, not just those made here. malloc(0) may return null, which would look like running
// out of memory, so a zero-byte request asks for one byte.
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Has to release with free, because operator new above takes its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using namespace Orvel::Tessarine::GamePlay;

// Shelves times slots times two rows gives the 300 products: 30 * 5 * 2.
constexpr int kShelves = 30;
constexpr int kSlots = 5;
// Must not exceed kShelves, since Build takes one moving view from each of the first kMoving
// shelves.
constexpr int kMoving = 20;

// Gives Scene a component on which it can start routines.
struct Host : engine::Component {};

void Write(const fs::path& path, const char* text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Holds one loaded level for the benchmark. Build must return true before KeepMoving or the
// level's Update is used; the destructor also copes with a Build that stopped halfway.
struct Scene {
    fs::path dir;
    Host* host = nullptr;
    std::shared_ptr<Game> game;
    engine::GameObject* stage = nullptr;
    std::shared_ptr<LevelView> level;
    std::vector<std::shared_ptr<ProductView>> moving;

    // Steps engine frames until the routine ends, for at most 2000 frames, about 33 seconds of
    // game time. False means it was still running at that limit. host must be set first.
    bool Run(engine::Routine routine) {
        engine::RoutineHandle h = host->StartRoutine(std::move(routine));
        for (int i = 0; i < 2000 && h.Running(); ++i) engine::Frame(1.0 / 60.0);
        return !h.Running();
    }

    // The steps depend on each other: the package is built before the bundle manager is pointed at
    // it, and the host and configs exist before the level loads. The first step that reports
    // failure ends the build with false.
    bool Build() {
        engine::ResetEngine();
        engine::RunResets();
        dir = fs::temp_directory_path() / "views_bench";
        // Clears what an earlier run left, so that only the files written below are packed.
        fs::remove_all(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        Write(dir / "content/res/models/products/Box.tree.json", R"({"components": [
            {"type": "MeshFilter", "size": [0.4, 0.5, 0.4]},
            {"type": "MeshRenderer", "materials": [{"name": "Body", "colour": [0.8, 0.6, 0.4, 1]},
                                                   {"name": "Label"}]}],
          "children": [{"name": "Cap", "components": [{"type": "MeshFilter", "size": [0.2, 0.1, 0.2]},
            {"type": "MeshRenderer", "materials": [{"name": "Cap"}]}]}]})");
        engine::bundle::PackOptions o;
        o.source = dir / "content";
        o.output = dir / "package";
        if (!engine::bundle::Pack(o).ok) return false;
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", (dir / "package").string());

        host = engine::GameObject::Create("GameManager")->AddComponent<Host>();
        ViewBase::SetRoutineRunner(host);
        auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
        // Moves of half a second: a row move lasts 30 frames.
        source->Set("config/const/LevelViewConst",
                    "BackProductZ,0.25,\nProductScale,1.5,\nShelfHieght,0.5,\nProductPushFrontDuration,0.5,\n"
                    "ProductPullBackDuration,0.5,\n");
        // Made current before LoadConfigs starts, so that the load works from these in-memory
        // constants.
        Orvel::CSVConfig::ConfigSource::SetCurrent(source);
        if (!Run(ConfigManager::Instance().LoadConfigs())) return false;

        auto arena = std::make_unique<ProductArena>();
        std::vector<Product*> products;
        // 30 * 5 * 2 / 3 gives 100 groups of three products sharing one row, which fills all 300
        // places. Ids run from 1 to 40 and repeat: ids 1 to 20 get three groups (9 products), the
        // others two (6 products).
        for (int g = 0; g < kShelves * kSlots * 2 / 3; ++g) {
            auto row = std::make_shared<ProductData>();
            row->Id = g % 40 + 1;
            row->Size = 1;
            row->Model = AssetRef::Parse("res/models/products/Box");
            for (int i = 0; i < 3; ++i) products.push_back(arena->Create(row, ProductExtra::None));
        }
        auto data = std::make_shared<LevelData>();
        data->Id = 1;
        data->TotalProductCount = static_cast<int>(products.size()) / 3;
        StageInfo info;
        info.LevelData = data;
        info.Stash = std::make_shared<CommonStash>(products);
        stage = engine::GameObject::Create("Stage");
        for (int i = 0; i < kShelves; ++i) {
            ShelfPlaceHolder::Fields f;
            f.order = i;
            f.size = kSlots;
            f.zRandom = i % 2 ? 0.1f : 0.0f;
            engine::GameObject* go = engine::GameObject::Create("Shelf", stage);
            // Lays the shelves out in five columns 3 units apart and six rows 1 unit apart; shelf
            // 7 lands at (6, 1).
            go->transform().SetLocalPosition({static_cast<float>(i % 5) * 3.0f, static_cast<float>(i / 5), 0});
            info.Shelves.emplace_back(go->AddComponent<ShelfPlaceHolder>(f));
        }
        auto infos = std::make_shared<std::vector<StageInfo>>();
        // The list gets a copy, so info.Shelves is still available here for the level's Load.
        infos->push_back(info);
        // Moving the unique_ptr hands over the same arena object, so the raw product pointers
        // already put in the stash keep their addresses.
        game = Game::Create(infos, std::move(arena));
        game->Level()->FillAllShelves();
        level = std::make_shared<LevelView>(game->Level());
        if (!Run(level->Load(info.Shelves))) return false;

        // A level with missing views would give a flattering time, so anything but 300 views
        // counts as a failed build.
        size_t views = 0;
        for (const auto& shelf : level->ShelfViews()) views += shelf->ChildViews().size();
        if (views != static_cast<size_t>(kShelves * kSlots * 2)) return false;
        // One product on each of the first 20 shelves keeps moving between its rows.
        for (size_t s = 0; s < kMoving; ++s)
            moving.push_back(std::static_pointer_cast<ProductView>(level->ShelfViews()[s]->ChildViews()[3]));
        // Even entries start towards the back and odd ones towards the front, so both kinds of
        // move are under way from the first frame.
        for (size_t i = 0; i < moving.size(); ++i)
            moving[i]->SetState(i % 2 ? ProductView::State::MovingFront : ProductView::State::MovingBack);
        return moving.size() == kMoving;
    }

    // What the model's events would do: a finished move starts the other.
    void KeepMoving() {
        // Views still in a move match neither branch and are left alone, so a move is not
        // restarted before it has finished.
        for (const auto& v : moving) {
            const ProductView::State s = v->CurrentState();
            if (s == ProductView::State::Front) v->SetState(ProductView::State::MovingBack);
            else if (s == ProductView::State::Back) v->SetState(ProductView::State::MovingFront);
        }
    }

    // The views go first, then the product view cache, then the game they show, and the engine is
    // reset last. level is null when Build stopped early.
    ~Scene() {
        if (level) level->Destroy();
        level.reset();
        moving.clear();
        ProductView::ClearProductViewCache();
        game.reset();
        engine::ResetEngine();
        engine::RunResets();
        std::error_code ec;
        // The error_code overload reports failure without throwing a filesystem error, which must
        // not escape a destructor.
        fs::remove_all(dir, ec);
    }
};

void BM_ViewTreeFrame(benchmark::State& state) {
    auto scene = std::make_unique<Scene>();
    if (!scene->Build()) {
        state.SkipWithError("the level did not load as intended");
        return;
    }
    // One round of every move first, so every material copy exists.
    for (int i = 0; i < 70; ++i) {
        // 70 frames cover two moves of 30 frames, there and back, with 10 to spare.
        scene->KeepMoving();
        scene->level->Update(1.0f / 60.0f);
    }
    long allocs = 0;
    for (auto _ : state) {
        // The counter is read right around the frame's own work, so allocations made by the
        // benchmark loop itself stay out of the sum.
        const long before = g_allocs.load(std::memory_order_relaxed);
        scene->KeepMoving();
        scene->level->Update(1.0f / 60.0f);
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
    }
    // Gives the mean per frame, so a rare allocation shows up as a small fraction rather than as
    // zero.
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.counters["views"] = 300;
    state.counters["moving"] = kMoving;
}
BENCHMARK(BM_ViewTreeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
