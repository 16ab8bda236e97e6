// Render costs. Target: building the draw list of a 300-product scene (real
// meshes with labels) and a 300-node UI takes under 0.3 ms a frame, in at
// most 60 draw calls. The second case gives every product a cap as well.
// With the won level's effects (240 confetti bits on the UI, 120 sparks in
// the scene) a frame's simulation and draw list stay under 0.3 ms more, in
// 2 more calls.
#include <benchmark/benchmark.h>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/fx/particle_system.h"
#include "engine/render/draw_list.h"
#include "engine/screen/screen.h"
#include "tests/support/render_scenes.h"

namespace {

// state.range(0): 1 when every product also has a cap (630 meshes).
void BM_DrawListShelvesAndUi(benchmark::State& state) {
    engine::ResetEngine();
    engine::RunResets();
    engine::Screen::SetDevice(std::make_unique<engine::DesktopScreen>(engine::DesktopScreen::Options{540, 960, 160}));
    shelftest::BuildShelfWall(30, 10, true, state.range(0) != 0);
    shelftest::BuildCellUi(100);
    engine::Frame(1.0 / 60);
    engine::render::DrawList list;
    engine::render::Build(list);  // the first build makes every mesh
    for (auto _ : state) {
        engine::render::Build(list);
        benchmark::DoNotOptimize(list.uiIndices.data());
    }
    state.counters["draw_calls"] = static_cast<double>(list.drawCalls());
    state.counters["mesh_instances"] = static_cast<double>(list.meshInstances());
    state.counters["ui_vertices"] = static_cast<double>(list.uiVertices.size());
    engine::ResetEngine();
    engine::RunResets();
}
BENCHMARK(BM_DrawListShelvesAndUi)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

engine::ParticleSystem* Full(engine::GameObject* go, int count) {
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->main.startLifetime = 1000;
    ps->main.maxParticles = count;
    ps->main.startSpeed = engine::ParticleSystem::Range(0, 2);
    ps->main.rotationSpeed = engine::ParticleSystem::Range(-90, 90);
    ps->main.gravity = {0, -1, 0};
    ps->emission.rateOverTime = 1000;
    ps->renderer.sprites = {"confetti", "dot"};
    return ps;
}

void BM_FrameWithEffects(benchmark::State& state) {
    engine::ResetEngine();
    engine::RunResets();
    engine::Screen::SetDevice(std::make_unique<engine::DesktopScreen>(engine::DesktopScreen::Options{540, 960, 160}));
    shelftest::BuildShelfWall(30, 10);
    engine::GameObject* ui = shelftest::BuildCellUi(100);
    if (state.range(0)) {
        Full(shelftest::AddUiBox(ui, "Confetti", {540, 1900}, {0, 0}), 240);
        Full(engine::GameObject::Create("Sparks"), 120);
    }
    for (int i = 0; i < 60; ++i) engine::Frame(1.0 / 60);  // full
    engine::render::DrawList list;
    engine::render::Build(list);
    for (auto _ : state) {
        engine::Frame(1.0 / 60);
        engine::render::Build(list);
        benchmark::DoNotOptimize(list.quadIndices.data());
    }
    state.counters["draw_calls"] = static_cast<double>(list.drawCalls());
    state.counters["quad_vertices"] = static_cast<double>(list.quadVertices.size());
    engine::ResetEngine();
    engine::RunResets();
}
// Arg 0: the same frame without the effects, to tell their share.
BENCHMARK(BM_FrameWithEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
