/*
 * Adapts the streak manager to an interface that lower modules can call without including the
 * manager. The adapter holds no state: each call, and the chest name lambda too, looks the manager
 * up again through I().
 */
#include "src/liveops/victories/victories_services.h"

#include <memory>

#include "engine/core/service.h"
#include "src/economy/rewards_dialog.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/liveops/victories/victories_activity_mgr.h"

namespace Victories {

namespace {

VictoriesActivityMgr& Mgr() { return VictoriesActivityMgr::I(); }

class Services final : public Orvel::Tessarine::GamePlay::IVictoriesActivityMgr {
public:
    void SetData(bool isWin) override { Mgr().SetData(isWin); }
    int JudgeAutoEject() override { return Mgr().JudgeAutoEject(); }
    void RefreshActivityStatus() override { Mgr().RefreshActivityStatus(); }
    // The enum crosses as its plain number, so renumbering its values changes what callers
    // receive.
    int ActivityStatus() const override { return static_cast<int>(Mgr().CurrentStatus()); }
};

}  // namespace

void InstallServices() {
    engine::Service<Orvel::Tessarine::GamePlay::IVictoriesActivityMgr>::Install(std::make_shared<Services>());
    RewardsDialog::VictoriesBoxName() = [] { return Mgr().RewardBoxName(); };
}

}  // namespace Victories
