// Cost of one frame of the level HUD during play, headless: the per-frame
// refresh of the combo bar and the timer over a running three-stage level
// (stage markers shown), then what drawing the frame asks of it: the
// layouts caught up and every shown graphic's mesh brought up to date. In
// a steady frame and in a frame whose timer moved more than a second (its
// text is laid out and meshed again). Target: under 20 us a frame.
#include <benchmark/benchmark.h>

#include "bench/level_fixture.h"
#include "engine/core/kernel.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_frame.h"
#include "src/data/db.h"
#include "src/gameplay/game_manager.h"
#include "src/level_ui/game_play_layer.h"
#include "src/ui/layer_manager.h"

namespace {

using namespace Orvel::Tessarine::GamePlay;
using bench_level::kDt;

GamePlayLayer* Hud() {
    auto* controller = Orvel::UI::Layer::LayerManager::Existing()->GetLayerController(1);
    return controller ? dynamic_cast<GamePlayLayer*>(controller->CurrentContent()) : nullptr;
}

// rebuild: the timer jumps by 1.5 s each frame, so its text is made again.
void HudFrame(benchmark::State& state, bool rebuild) {
    bench_level::LevelFixture bench;
    // Level 3 of three stages: the pause button and the stage markers, no tutorial.
    bench_level::LevelShape shape;
    shape.dirName = "hud_bench";
    shape.level = 3;
    shape.stages = 3;
    shape.layers = {0, 1, 4, 6};
    if (!bench.Open(shape)) {
        state.SkipWithError("the level did not start");
        return;
    }
    DB::User->MaxPassedLevel(2);
    DB::User->IsGuideStageIn(true);
    if (!bench.BuildToFirstPlayingFrame()) {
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
    // What a renderer reads each frame; a text is rebuilt only when asked.
    std::vector<engine::Ref<engine::Graphic>> graphics;
    for (engine::Graphic* g : hud->gameObject()->GetComponentsInChildren<engine::Graphic>()) graphics.emplace_back(g);
    const uint64_t timerMeshes = hud->_timerText->meshVersion();
    float timer = 600;
    for (auto _ : state) {
        timer = rebuild ? (timer < 10 ? 600 : timer - 1.5f) : (timer < 10 ? 600 : timer - static_cast<float>(kDt));
        game->SetTimer(timer);
        game->SetComboTimer(5);
        hud->Refresh();
        engine::ui::Refresh();
        for (auto& g : graphics)
            if (engine::Graphic* live = g.get()) benchmark::DoNotOptimize(live->GetMesh());
    }
    state.counters["markers"] = static_cast<double>(hud->_allStageProgress.size());
    state.counters["graphics"] = static_cast<double>(graphics.size());
    state.counters["timer_rebuilds"] = static_cast<double>(hud->_timerText->meshVersion() - timerMeshes);
    bench.Close();
}

void BM_HudFrame(benchmark::State& state) { HudFrame(state, false); }
void BM_HudFrameTimerRebuilt(benchmark::State& state) { HudFrame(state, true); }
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudFrameTimerRebuilt)->Unit(benchmark::kMicrosecond);

}  // namespace
