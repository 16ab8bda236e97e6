// pass_claim_driver: a process with the player records and the battle pass
// only, for the killed-process claim test. On fixed clocks (5 March 2026
// 12:00 UTC on the device and the service) it starts or continues one pass
// issue whose ladder has --levels levels of 100 gold each, one key a level,
// wins enough levels to unlock them all, then takes the free rewards one a
// frame from the ladder's own rows, as a player's tap does. Each claim
// waits a little between the gold and its commit, so a kill often lands
// inside a claim. It prints "state gold <g> claimed <c>" at the start and at
// the end, "claiming <level>" and "claimed <level>" around each claim, and
// exits 0 once every free reward is taken (3 when --seconds run out).
//
//   pass_claim_driver --data DIR --levels N [--seconds S]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "engine/ui/canvas.h"
#include "src/app/services.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/liveops/battle_pass/battle_pass_manager.h"
#include "src/liveops/battle_pass/battle_pass_ui.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"
#include "tests/support/config_fixture.h"
#include "tests/drivers/driver_args.h"

namespace {

constexpr double kDt = 1.0 / 64.0;

// The service's clock is the device's.
class DeviceServerTime final : public Orvel::Time::IServerTimeRequest {
public:
    void Send(engine::Delegate<void(const Orvel::Time::ServerTimeReply&)> done) override {
        done({true, Orvel::Time::TimeUtils::ToStringFull(Orvel::Time::TimeUtils::UtcNow())});
    }
};

int Claimed(int levels) {
    int n = 0;
    for (int level = 1; level <= levels; ++level) n += BattlePassManager::Instance().IsNormalRewardCollected(level);
    return n;
}

void State(int levels) {
    std::printf("state gold %d claimed %d\n", DB::Bag->GetProp(PropID::Money), Claimed(levels));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const drivers::Args args(argc, argv);
    const std::string data = args.Text("--data");
    const int levels = args.Int("--levels");
    const double seconds = args.Number("--seconds", 60);
    if (data.empty() || levels <= 0) {
        std::fprintf(stderr, "usage: pass_claim_driver --data DIR --levels N [--seconds S]\n");
        return 2;
    }
    drivers::StartQuietly();
    engine::Application::SetPersistentDataPath(data);
    App::InstallServices();
    engine::Service<engine::ClockSource>::Install(std::make_shared<engine::ManualClock>(
        engine::Clock::FromUtc(engine::CivilTime{2026, 3, 5, 12, 0, 0, 0}), "UTC"));
    engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<DeviceServerTime>());
    DB::Init();
    DB::Servlet().LoadLocalData();

    std::string ladder = "# Id,Level,Set,Condition,FreeReward,FreeBox,CostReward,CostBox\n1,0,1,0,,,,\n";
    for (int level = 1; level <= levels; ++level)
        ladder += std::to_string(level + 1) + "," + std::to_string(level) + ",1,1,0:100,,,\n";
    ladder += std::to_string(levels + 2) + "," + std::to_string(levels + 1) + ",1,0,,,0:500,\n";
    const bool loaded = shelftest::LoadConfigTextsWith(
        {{"config/const/CommonConst", "# key,value,note\nIsBattlePassOpen,1,\nBattlePassUnLockLevel,0,\n"},
         {"config/tables/ShortBattlePass", "# Id,StarTime,KeepDuration,CoolDown,RewardsId\n1,20260301,30,0,1\n"},
         {"config/tables/ShortBattlePassReward", ladder}},
        [] { engine::Frame(kDt); });
    if (!loaded) return 4;

    // The rewards dialog of each claim opens on a pop-up layer, as at home.
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->UseTransform<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    auto* layers = root->AddComponent<Orvel::UI::Layer::LayerManager>();
    layers->AddLayerLoader(&SceneMgr::LayerLoader);
    layers->CreateLayer(3, std::make_unique<Orvel::UI::Layer::StackLayerController>());
    engine::Canvas::UpdateRootCanvases();
    SceneMgr::SetBasicValues(&root->transform());

    Orvel::Time::TimeManager::Instance()->GetServerTime();
    BattlePassManager& pass = BattlePassManager::Instance();
    pass.TrySetNewIssue();
    if (!pass.IsActivityOpen()) return 5;
    State(levels);

    // Runs inside each claim's commit, after the gold and before the disk.
    DispatcherMgr::On("UpdateMoney", [](int, int) { std::this_thread::sleep_for(std::chrono::milliseconds(15)); });
    const engine::Template rowTemplate = engine::Template::Find("Prefabs/UI/Activity/BattlePass/BattlePassItem");
    if (!rowTemplate) return 6;

    auto start = std::chrono::steady_clock::now();
    for (uint64_t frame = 0;; ++frame) {
        if (pass.UnlockedLevel() < levels) {
            for (int i = 0; i < 20; ++i) pass.AddKey();  // won levels
        } else {
            int next = 0;
            for (int level = 1; level <= levels && !next; ++level)
                if (!pass.IsNormalRewardCollected(level)) next = level;
            if (!next) break;
            for (const auto& info : pass.BattlePassList()) {
                if (info.ScrollType != BattlePassManager::BattlePassScrollType::Item || !info.Reward ||
                    info.Reward->Level != next)
                    continue;
                engine::GameObject* rowObject = engine::Instantiate(rowTemplate, nullptr);
                auto* row = rowObject->GetComponent<BattlePassItem>();
                row->Init(info);
                std::printf("claiming %d\n", next);
                std::fflush(stdout);
                row->GetNormalReward();
                std::printf("claimed %d\n", next);
                std::fflush(stdout);
                engine::Destroy(rowObject);
                break;
            }
            if (frame % 16 == 0) layers->GetLayerController(3)->CloseAll();
        }
        engine::Frame(kDt);
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    State(levels);
    return 0;
}
