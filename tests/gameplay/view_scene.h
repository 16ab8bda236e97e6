// The level's views on the test bench: a Board whose products have models
// from a small packed model set, the view constants loaded through the
// configuration manager, a routine runner, and a level view over the
// current stage.
//
//   ViewScene s;
//   s.Start({{.shelves = {{.size = 4}}, .stash = "AAABBB"}});
//   s.LoadViews();                       // fills the shelves, runs the load
//   s.V("A1")->CurrentState();           // ProductView::State::Front
//   s.b.Tap(0, 1);  s.Frames(8);
//
// Models (bundle "res/models/products"): "Box" a 0.4 × 0.5 × 0.4 box with
// two materials and a child "Cap" with one; "Tall" 0.5 × 2 × 0.5; "Card"
// 0.4 × 0.6 and flat; "Hollow" its mesh only in a child; "Bare" no
// renderer at all. Every letter uses
// "Box" unless modelRefs says otherwise. The star effect is packed too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/gameplay/views/level_view.h"
#include "src/gameplay/views/product_view.h"
#include "src/gameplay/views/shelf_view.h"
#include "tests/gameplay/board.h"

namespace gptest {

// Dyadic values, so sums of 1/64 s frames land exactly.
inline constexpr const char* kViewConst =
    "# view constants of the tests\n"
    "BackProductZ,0.25,\n"
    "ProductScale,1.5,\n"
    "ShelfHieght,0.5,\n"
    "ProductCollectingDuration,0.25,\n"
    "ProductDestroyDuration,0.125,\n"
    "ProductPushFrontDuration,0.125,\n"
    "ProductPullBackDuration,0.125,\n"
    "ProductReturningDuration,0.25,\n"
    "CollectedProductRotatingSpeed,30,\n";

inline constexpr const char* kProductBundle = "res/models/products";

// The game manager's part: routines run on it, and it advances the view
// tree once a frame with the frame's game-time delta.
struct RunnerHost : engine::Component {
    std::weak_ptr<ViewBase> root;
    void Update() override;
};

class ViewScene {
public:
    static constexpr double kFrame = 1.0 / 64.0;

    // Loads viewConst as the LevelViewConst file (null: no file at all).
    explicit ViewScene(const char* viewConst = kViewConst);
    ~ViewScene();

    void Start(const std::vector<StageSetup>& stages) { b.Start(stages); }
    // Fills the shelves, then loads the level view on the current stage's
    // placeholders and steps until the load has ended.
    void LoadViews(bool fill = true);
    // Runs a routine on the runner to its end (at most 200 frames).
    bool Run(engine::Routine routine);
    void Frames(int n = 1) { b.world.Step(n, kFrame); }

    std::shared_ptr<ProductView> V(const std::string& label) const { return ProductView::GetProductView(b.P(label)); }
    ShelfView* Shelf(int index) const { return level->ShelfViews().at(static_cast<size_t>(index)).get(); }
    // References the bundle manager holds of a bundle (0 when not loaded).
    int BundleRefs(const std::string& bundle) const;
    // Handlers registered for an event class.
    template <class T>
    static size_t Handlers() {
        return Orvel::EventSystem::EventDispatcher::HandlerCount(typeid(T));
    }

    Board b;
    Orvel::AssetBundles::AssetBundleManager* abm = nullptr;
    RunnerHost* runner = nullptr;
    std::shared_ptr<LevelView> level;
};

}  // namespace gptest
