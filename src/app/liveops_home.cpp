// The home page's faces of the gold block and the treasure chain: their
// schedules, the bar's collect animation and the chain's own pop-up.
#include <functional>
#include <memory>

#include "engine/core/service.h"
#include "src/app/services.h"
#include "src/home/home_neighbours.h"
#include "src/home/skin_system_manager.h"
#include "src/liveops/gold_block/gold_block_screens.h"
#include "src/liveops/gold_block/gold_block_services.h"
#include "src/liveops/gold_block/gold_product_manager.h"
#include "src/liveops/treasure_chain/treasure_chain_manager.h"
#include "src/liveops/treasure_chain/treasure_chain_screens.h"
#include "src/liveops/treasure_chain/treasure_chain_services.h"

namespace App {

namespace {

class HomeGoldBlock final : public IHomeGoldBlock {
public:
    bool CheckGoldBlockActivityIsOpening() const override {
        return GoldProductManager::Instance().CheckGoldBlockActivityIsOpening();
    }
    bool HasCollectAnimation() const override { return GoldBlockProgressBar::HasCollectAnimation(); }
    bool IsFirstOpenActivity() override { return GoldProductManager::Instance().IsFirstOpenActivity(); }
    void PlayProgressAnimation(std::function<void()> done) override {
        if (GoldBlockProgressBar* bar = GoldBlockProgressBar::Current()) {
            bar->PlayProgressAnimation(std::move(done));
        } else if (done) {
            done();
        }
    }
};

class HomeTreasureChain final : public IHomeTreasureChain, public ITreasureChainSkin {
public:
    std::optional<engine::bundle::Asset> RewardIcon() const override {
        return SkinSystemManager::Instance().GetTreasureChainRewardIcon();
    }
    bool CheckIsOpening() const override { return TreasureChainManager::Instance().CheckIsOpening(); }
    void TryPopupTreasureChainDialog() override { TreasureChainManager::Instance().TryPopupTreasureChainDialog(); }
};

}  // namespace

void InstallGoldBlockAndTreasureChain() {
    GoldBlock::InstallServices();
    TreasureChainServices::InstallServices();
    engine::Service<IHomeGoldBlock>::Install(std::make_shared<HomeGoldBlock>());
    auto chain = std::make_shared<HomeTreasureChain>();
    engine::Service<IHomeTreasureChain>::Install(chain);
    engine::Service<ITreasureChainSkin>::Install(chain);
}

}  // namespace App
