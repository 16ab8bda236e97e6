// The ad gates and the rewards dialog, headless, over the recording ads
// bridge. Targets: an interstitial gate's decision under 2 us; opening the
// rewards dialog until its buttons show under 2 ms of CPU.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "src/data/db.h"
#include "src/economy/ad_manager.h"
#include "src/economy/economy_services.h"
#include "src/economy/global.h"
#include "src/economy/rewards_dialog.h"
#include "src/service/advertising_proxy.h"
#include "tests/support/config_fixture.h"
#include "tests/support/fake_ads.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

struct FixedLevel : IAdLevelFacts {
    int CurrentLevel() const override { return 5; }
};

// The level-end gate of a player past its unlock level with an ad ready but
// the cool-down running: every condition is asked before the answer "fail".
void BM_LevelInterstitialDecision(benchmark::State& state) {
    shelftest::World world;
    shelftest::Screens screens{world};
    shelftest::FakeAds ads;
    if (!DB::Init() ||
        !shelftest::LoadConfigTexts(world, {{"config/const/AdsConst",
                                             "InterstitialUnlockLv,3,\nInterstitialIntervalTime,30,\n"}})) {
        state.SkipWithError("no records or configuration");
        return;
    }
    engine::Service<IAdLevelFacts>::Install(std::make_shared<FixedLevel>());
    AdvertisingProxy::Initialize("Admob");
    AdManager::Initialize();
    Global::ResetLevelInterstitialCD();
    int fails = 0;
    long n = 0;
    for (auto _ : state) {
        Global::ShowLvInterstitial([&fails](const std::string& r) { fails += r == "fail"; });
        // The recording bridge keeps every call; keep its list short.
        if ((++n & 1023) == 0) ads.bridge().ClearCalls();
    }
    if (fails != n) state.SkipWithError("the gate did not answer fail");
    if (!ads.shows.empty()) state.SkipWithError("an ad was shown");
}
BENCHMARK(BM_LevelInterstitialDecision)->Unit(benchmark::kNanosecond);

// The dialog over three rewards at the level box double, from the call
// until its ad pair shows; closing it is not timed.
void BM_RewardsDialogOpen(benchmark::State& state) {
    shelftest::World world;
    shelftest::Screens screens{world};
    shelftest::FakeAds ads;
    if (!DB::Init()) {
        state.SkipWithError("no records");
        return;
    }
    screens.layers()->CreateLayer(6);
    const RewardGrid rews = {{0, 50}, {3, 1}, {4, 2}};
    long frames = 0;
    for (auto _ : state) {
        RewardsDialog* d = Global::CreateRewardDialog(rews, "Bench", [](bool) {}, RewardType::None, "",
                                                      REWARD_PLACE::AdLevelBoxDouble, false);
        if (!d) {
            state.SkipWithError("no dialog");
            return;
        }
        for (int i = 0; i < 64 && !screens.Active(d, "AdBtn"); ++i) {
            world.Step();
            ++frames;
        }
        if (!screens.Active(d, "AdBtn")) {
            state.SkipWithError("the buttons did not show");
            return;
        }
        state.PauseTiming();
        d->Close();
        world.Step(4);
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RewardsDialogOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
