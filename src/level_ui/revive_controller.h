// ReviveController: the star products of a revive. It names the star
// product (the product row of LevelDataConst.StarModelID), turns whole
// triples of stash products into it, refills the shelves, hides the front
// products and, 0.5 s later, lets the star burst fly a star to each front
// star product. GameReviveEvent brackets the show: true at its start, false
// when the burst ends (also when there is no star row, no burst template,
// or the level was left meanwhile).
//
//   engine::Service<IReviveController>::Install(ReviveController::Service());   // at start-up
//   ReviveController::Instance().ChangeProducts(2, *game->Level());
//
// ReviveGetPropController on the level screen answers "ReviveShowAddTime"
// with an item showing the announced seconds that flies to the timer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "engine/core/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/assets/bundle_lease.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/event_system.h"
#include "src/core/singleton.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/gameplay/neighbours.h"

namespace engine {
class HorizontalLayoutGroup;
}
namespace Orvel::Tessarine::GamePlay {
class Game;
class Level;
class Product;
}  // namespace Orvel::Tessarine::GamePlay

// What the revive needs of the star burst component on the "StarSpawn"
// template: fly one star to each product, show every front product again,
// end the level's burst pause and call ReviveController::AnimationFinish.
class StarSpawnBase : public engine::Component {
public:
    virtual void SpawnStars(const std::vector<Orvel::Tessarine::GamePlay::Product*>& starProducts) = 0;
};

class ReviveController : public Orvel::Singleton::Singleton<ReviveController>,
                         public Orvel::EventSystem::IEventSender {
public:
    using GameReviveEvent = Orvel::Tessarine::GamePlay::GameReviveEvent;
    using Product = Orvel::Tessarine::GamePlay::Product;

    static constexpr const char* StarItemName = "StarItem";
    static constexpr const char* StarItemBundle = "res/effect/prefabs/staritem";

    // The level's slot for this controller.
    static std::shared_ptr<Orvel::Tessarine::GamePlay::IReviveController> Service();

    void InitData();
    void ChangeProducts(int starGroups, Orvel::Tessarine::GamePlay::Level& level);
    void AnimationFinish();

    std::shared_ptr<const ::LevelDataConst> LevelDataConst() const { return _levelDataConst; }
    std::shared_ptr<const ::ProductData> ProductData() const { return _productData; }
    const std::vector<Product*>& FrontProducts() const { return _frontProducts; }
    const std::vector<Product*>& FrontStarProducts() const { return _frontStarProducts; }
    const std::vector<Product*>& ProductChoose() const { return _productChoose; }

private:
    void DoAnimation(Orvel::Tessarine::GamePlay::Level& level);
    void SpawnAfterDelay(std::weak_ptr<Orvel::Tessarine::GamePlay::Game> game);
    // The burst's end without a burst: front products shown, the HUD's pause
    // decision back, the bracket closed.
    void FinishWithoutBurst();
    void SetFrontVisible(bool visible);

    std::shared_ptr<const ::LevelDataConst> _levelDataConst;
    std::shared_ptr<const ::ProductData> _productData;
    engine::OrderedMap<int, std::vector<Product*>> _stashProductsCache;
    std::vector<Product*> _productChoose;
    std::string _starSpawnPath = "res/effect/prefabs/starspawn";
    std::string _starSpawnName = "StarSpawn";
    engine::Ref<StarSpawnBase> _starSpawnItem;
    // Holds the burst's bundle for as long as the burst exists.
    std::shared_ptr<AssetRef> _starSpawnRef;
    Orvel::AssetBundles::BundleLease _starItemBundle;
    std::vector<Product*> _frontStarProducts;
    std::vector<Product*> _frontProducts;
};

class RevivePropItem : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Revive/RevivePropItem";

    engine::Ref<engine::Image> _icon;
    engine::Ref<engine::Text> _count;
    engine::Ref<engine::Transform> _transform;
    int _propId = 0;

    void SetTimeInfo(float seconds, engine::Transform* target);
    void SetInfo(int propId, int count, engine::Transform* target);
    void PlayAnimation();

protected:
    void OnDestroy() override;

private:
    engine::Sequence _sequence;
};

class ReviveGetPropController : public engine::Component {
public:
    engine::Ref<engine::Transform> _propRoot;
    engine::Ref<engine::Transform> _timeRoot;
    engine::Ref<engine::Transform> _hintRoot;
    engine::Ref<engine::Transform> _backRoot;
    engine::Template _itemTemplate;

    // The display on a level screen: the item row under parent, the
    // controller on it, flying to the given targets.
    static ReviveGetPropController* Attach(engine::GameObject& parent, engine::Transform* timeRoot,
                                           engine::Transform* hintRoot, engine::Transform* backRoot);

    void PlayerAnimation(std::shared_ptr<const ::Revive> row);
    engine::Transform* GetTransformByPropID(int propId) const;
    const std::vector<engine::Ref<RevivePropItem>>& Items() const { return _revivePropItemList; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::HorizontalLayoutGroup> _horizontalLayoutGroup;
    std::vector<engine::Ref<RevivePropItem>> _revivePropItemList;
};
