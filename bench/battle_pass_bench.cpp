// The battle pass. Targets: under 0.3 ms per frame while the dialog's
// reward list of 50 levels is scrolled through (20 units a frame, one frame
// per iteration, starting over at the end); under 20 µs for a won level's
// key (the record's key count stored, the level-up test made).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/ui/scroll_rect.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/liveops/battle_pass/battle_pass_manager.h"
#include "src/liveops/battle_pass/battle_pass_ui.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

class DeviceServerTime final : public Orvel::Time::IServerTimeRequest {
public:
    void Send(engine::Delegate<void(const Orvel::Time::ServerTimeReply&)> done) override {
        done({true, Orvel::Time::TimeUtils::ToStringFull(Orvel::Time::TimeUtils::UtcNow())});
    }
};

// 50 item levels and the ultimate row, each level `condition` keys.
std::string Ladder(int condition) {
    std::string t = "# Id,Level,Set,Condition,FreeReward,FreeBox,CostReward,CostBox\n";
    for (int level = 0; level <= 50; ++level)
        t += std::to_string(level + 1) + "," + std::to_string(level) + ",1," + std::to_string(level ? condition : 0) +
             ",0:" + std::to_string(10 + level) + "|10:1," + (level % 5 == 4 ? "BoxWood" : "") + ",0:" +
             std::to_string(20 + level) + "|21:2," + (level % 5 == 4 ? "BoxSilver" : "") + "\n";
    return t;
}

bool StartPass(shelftest::World& world, int condition) {
    if (!DB::Init()) return false;
    DB::User->MaxPassedLevel(20);
    if (!shelftest::LoadConfigTexts(
            world, {{"config/const/CommonConst", "IsBattlePassOpen,1,\nBattlePassUnLockLevel,3,\n"},
                    {"config/tables/ShortBattlePass", "1,default,30,0,1\n"},
                    {"config/tables/ShortBattlePassReward", Ladder(condition)}}))
        return false;
    engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<DeviceServerTime>());
    Orvel::Time::TimeManager::Instance()->GetServerTime();
    return BattlePassManager::Instance().TrySetNewIssue();
}

void BM_RewardListOf50LevelsScrolled(benchmark::State& state) {
    shelftest::World world;
    shelftest::Screens screens{world, 540, 960};
    if (!StartPass(world, 3)) {
        state.SkipWithError("no battle pass issue");
        return;
    }
    DB::BattlePass->UnlockLevel(20);
    BattlePassController::Instance().RefreshData();
    auto* dialog = screens.Open<BattlePassDialog>(BattlePassController::BattlePassDialogPath, 3);
    if (!dialog) {
        state.SkipWithError("no dialog");
        return;
    }
    world.Step(30);
    BattlePassScrollView* list = dialog->_battlePassScrollView.get();
    engine::ScrollRect* scroll = list->gameObject()->GetComponent<engine::ScrollRect>();
    auto* view = dynamic_cast<engine::RectTransform*>(&list->transform());
    const float range = list->contentSize() - (view ? view->rect().height : 0.0f);
    float offset = 0;
    for (auto _ : state) {
        offset += 20;
        if (offset > range) offset = 0;
        scroll->SetNormalizedPosition({0, 1 - offset / range});
        engine::Frame(1.0 / 64.0);
    }
    state.counters["entries"] = list->count();
    state.counters["frames/pass"] = range / 20;
}
BENCHMARK(BM_RewardListOf50LevelsScrolled)->Unit(benchmark::kMicrosecond);

void BM_WonLevelKey(benchmark::State& state) {
    shelftest::World world;
    if (!StartPass(world, 1 << 30)) {
        state.SkipWithError("no battle pass issue");
        return;
    }
    BattlePassManager& pass = BattlePassManager::Instance();
    for (auto _ : state) pass.AddKey();
    if (pass.KeyCount() <= 0) state.SkipWithError("no key counted");
}
BENCHMARK(BM_WonLevelKey)->Unit(benchmark::kMicrosecond);

}  // namespace
