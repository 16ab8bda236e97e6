/*
 * Registers an ITreasureChainPurchase service that passes ReceivedIndexReward on to the
 * TreasureChainManager singleton, looked up again on each call, so callers need to know just the
 * interface.
 */
#include "src/liveops/treasure_chain/treasure_chain_services.h"

#include <memory>

#include "engine/core/service.h"
#include "src/economy/shop_services.h"
#include "src/liveops/treasure_chain/treasure_chain_manager.h"

namespace TreasureChainServices {

namespace {

class Purchase final : public ITreasureChainPurchase {
public:
    void ReceivedIndexReward() override { TreasureChainManager::Instance().ReceivedIndexReward(); }
};

}  // namespace

void InstallServices() { engine::Service<ITreasureChainPurchase>::Install(std::make_shared<Purchase>()); }

}  // namespace TreasureChainServices
