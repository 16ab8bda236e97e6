/*
 * Forwards the calls of four module interfaces to the manager and controller singletons. One
 * Services object implements them all, holds no state of its own, and InstallServices registers it
 * under each interface.
 */
#include "src/liveops/battle_pass/battle_pass_services.h"

#include <memory>

#include "engine/core/service.h"
#include "src/economy/energy_manager.h"
#include "src/economy/shop_services.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/liveops/battle_pass/battle_pass_manager.h"

namespace BattlePass {

namespace {

BattlePassManager& Manager() { return BattlePassManager::Instance(); }
BattlePassController& Controller() { return BattlePassController::Instance(); }

class Services final : public IBattlePassController,
                       public Orvel::Tessarine::GamePlay::IBattlePassManager,
                       public IBattlePassPurchase,
                       public IBattlePassState {
public:
    // Start-up.
    void RefreshData() override { Controller().RefreshData(); }
    // Level end.
    void AddKey() override { Manager().AddKey(); }
    // Needs more time left than the configured limit, so it can be false while the pass is still
    // open for purchase.
    bool ShowBanner() const override { return Manager().ShowBanner(); }
    // This is the flag that AddKey sets for the last win, not the controller's LevelUp(), which
    // compares a cached level.
    bool IsLevelUp() const override { return Controller().IsLevelUp; }
    // Purchase.
    bool IsAvailableForPurchase() const override { return Manager().IsAvailableForPurchase(); }
    void BoughtBattlePass() override { Manager().BoughtBattlePass(); }
    int GetFirstLevelInList() const override { return Manager().GetFirstLevelInList(); }
    // The manager's true or false is dropped here, so the caller isn't told of a refusal;
    // BoughtBattlePass has to come first.
    void CollectCostReward(int level) override { Manager().CollectCostReward(level); }
    // Energy.
    bool IsActivityValid() const override { return Manager().IsActivityValid(); }
    bool IsBought() const override { return Manager().IsBought(); }
};

}  // namespace

void InstallServices() {
    // The four registrations share ownership of this object.
    auto services = std::make_shared<Services>();
    engine::Service<IBattlePassController>::Install(services);
    engine::Service<Orvel::Tessarine::GamePlay::IBattlePassManager>::Install(services);
    engine::Service<IBattlePassPurchase>::Install(services);
    engine::Service<IBattlePassState>::Install(services);
}

}  // namespace BattlePass
