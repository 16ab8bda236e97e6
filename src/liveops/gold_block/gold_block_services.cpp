/*
 * Bridges other modules to the gold block through three service interfaces, all implemented by one
 * object that holds no state. Calls about the level and the look pass straight to the
 * GoldProductManager singleton, while the collect layer calls work on a component of the HUD layer
 * they are given. InstallServices has to run before other code asks engine::Service for these
 * interfaces, and Attach has to run on a layer before AddAnimation can start a flight there.
 */
#include "src/liveops/gold_block/gold_block_services.h"

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "src/gameplay/neighbours.h"
#include "src/level_ui/star_effects.h"
#include "src/liveops/gold_block/gold_block_screens.h"
#include "src/liveops/gold_block/gold_product_manager.h"
#include "src/service/log_event_neighbours.h"

namespace GoldBlock {

namespace {

GoldProductManager& Manager() { return GoldProductManager::Instance(); }

class Services final : public Orvel::Tessarine::GamePlay::IGoldProductManager,
                       public IGoldBlockFacts,
                       public IGoldBlockCollectLayer {
public:
    // The level and its views.
    int CollectCount() const override { return Manager().CollectCount(); }
    int AllGoldBlockCount() const override { return Manager().AllGoldBlockCount(); }
    // The method is const, yet the check behind it can begin a new issue and reset the player's
    // record.
    bool IsGoldBlockOpen() const override { return Manager().CheckGoldBlockActivityIsOpening(); }
    bool CanPopGoldProduct(bool isInit) override { return Manager().CanPopGoldProduct(isInit); }
    // In the manager remainingGroups becomes the divisor of the chance, and isInit switches on the
    // cap set by InitMeanwhileMaxCount.
    bool CanCreateGoldProduct(int remainingGroups, bool isInit, int stageIndex) override {
        return Manager().CanCreateGoldProduct(remainingGroups, isInit, stageIndex);
    }
    void AddGoldProduct(Orvel::Tessarine::GamePlay::Product* product) override { Manager().AddGoldProduct(product); }
    void SetGoldProductExist(const std::vector<std::shared_ptr<const ::LevelData>>& stages, bool open,
                             const std::vector<bool>& goldenStages) override {
        Manager().SetGoldProductExist(stages, open, goldenStages);
    }
    int GoldProductHitPoint() const override { return Manager().GoldProductHitPoint(); }
    std::shared_ptr<engine::Material> GetGoldMaterial() override { return Manager().GetGoldMaterial(); }
    std::string GetGoldMaterialTexture(int hitPoint) override { return Manager().GetGoldMaterialTexture(hitPoint); }
    engine::GameObject* PopGoldBreakEff(const glm::vec3& position) override { return Manager().PopGoldBreakEff(position); }
    void BackGoldBreakEff(engine::GameObject* effect) override { Manager().BackGoldBreakEff(effect); }
    engine::GameObject* PopGoldLightEffect(engine::Transform* parent) override {
        return Manager().PopGoldLightEffect(parent);
    }
    void BackGoldLightEffect(engine::GameObject* effect) override { Manager().BackGoldLightEffect(effect); }

    // The HUD's flights.
    void Attach(engine::GameObject& layer, const engine::Template& image) override {
        auto* collect = layer.AddComponent<GoldBlockCollectLayer>();
        collect->_goldBlockPrefab = image;
        // Quick out, easing in on the counter.
        collect->animationCurve = engine::AnimationCurve({{0, 0, 0, 2}, {1, 1, 0.5f, 0}});
    }
    void AddAnimation(engine::GameObject& layer, glm::vec2 start, glm::vec2 end, glm::vec2 offset,
                      int pathMagnification) override {
        // On a layer without the component that Attach adds, the flight is dropped without an
        // error.
        if (auto* collect = layer.GetComponent<GoldBlockCollectLayer>())
            collect->AddAnimation(start, end, offset, pathMagnification);
    }
};

}  // namespace

void InstallServices() {
    // One object is registered under all three interfaces, so a new interface needs both a base
    // class above and an Install line here.
    auto services = std::make_shared<Services>();
    engine::Service<Orvel::Tessarine::GamePlay::IGoldProductManager>::Install(services);
    engine::Service<IGoldBlockFacts>::Install(services);
    engine::Service<IGoldBlockCollectLayer>::Install(services);
}

}  // namespace GoldBlock
