// What the level model, its views and the game manager use of the modules
// above gameplay: golden products with their look, the revive star change,
// the level's analytics and the start-up steps a configuration reload
// reruns. The rows it reads, a product's ProductData and a
// stage's LevelData, are the configuration's own (config_tables.h).
//
// Each service is an interface with a do-nothing default, held by the
// engine's service slots; the module that owns the real one installs it:
//
//   engine::Service<IGoldProductManager>::Install(std::make_shared<MyGold>());
//   if (engine::Service<IGoldProductManager>::Get().CanPopGoldProduct(true)) ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/routine.h"
#include "engine/core/service.h"
#include "src/config/config_tables.h"
#include "src/core/prop_id.h"

namespace engine {
class GameObject;
class Material;
class Transform;
}  // namespace engine

namespace Orvel::Tessarine::GamePlay {

class Level;
class Product;

// The gold-block activity's side of golden products.
class IGoldProductManager {
public:
    virtual ~IGoldProductManager() = default;
    // Gold blocks collected in this level attempt, and placed in the running level.
    virtual int CollectCount() const { return 0; }
    virtual int AllGoldBlockCount() const { return 0; }
    // Whether the gold-block activity is open now.
    virtual bool IsGoldBlockOpen() const { return false; }
    // Asked before a golden product goes onto a shelf; true counts it as placed.
    virtual bool CanPopGoldProduct(bool /*isInit*/) { return false; }
    // Asked by a dynamic stash for each new group before it is made:
    // remainingGroups is the count still to make, this one included.
    virtual bool CanCreateGoldProduct(int /*remainingGroups*/, bool /*isInit*/, int /*stageIndex*/) { return false; }
    // Registers a product made golden.
    virtual void AddGoldProduct(Product* /*product*/) {}
    // Told by the level builder before any stash is made: the stage rows,
    // whether golden products are open for the level, and one flag per
    // stage (the i-th belongs to stage i).
    virtual void SetGoldProductExist(const std::vector<std::shared_ptr<const ::LevelData>>& /*stages*/,
                                     bool /*open*/, const std::vector<bool>& /*goldenStages*/) {}

    // What the product views draw a golden product with. Without the
    // activity there is no gold material, no mask texture and no effect.
    // The hit points a golden product starts with.
    virtual int GoldProductHitPoint() const { return 0; }
    // The overlay material every golden product's renderer copies; null for none.
    virtual std::shared_ptr<engine::Material> GetGoldMaterial() { return nullptr; }
    // The overlay's texture for that many hit points; empty for none.
    virtual std::string GetGoldMaterialTexture(int /*hitPoint*/) { return {}; }
    // A break effect placed at the world position (one unit up and one
    // forward), inactive; null for none.
    virtual engine::GameObject* PopGoldBreakEff(const glm::vec3& /*position*/) { return nullptr; }
    virtual void BackGoldBreakEff(engine::GameObject* /*effect*/) {}
    // A glow effect under parent at zero local placement and unit scale,
    // active; null for none.
    virtual engine::GameObject* PopGoldLightEffect(engine::Transform* /*parent*/) { return nullptr; }
    // Deactivated, taken off its parent and pooled.
    virtual void BackGoldLightEffect(engine::GameObject* /*effect*/) {}
};

// The revive controller's star change.
class IReviveController {
public:
    virtual ~IReviveController() = default;
    // The star product row; null when none is configured.
    virtual std::shared_ptr<const ::ProductData> ProductData() const { return nullptr; }
    // Turns starGroups triples of the current stash into star products and
    // refills the boards.
    virtual void ChangeProducts(int /*starGroups*/, Level& /*level*/) {}
};

// The analytics events the level model sends.
class ILevelAnalytics {
public:
    virtual ~ILevelAnalytics() = default;
    // isAll: the whole level was won (false: a stage other than the last).
    virtual void Level_Victory(bool /*isAll*/) {}
    // Sets a user property of the player.
    virtual void UserSet(const std::string& /*property*/, int /*value*/) {}
};

// The start-up steps that a configuration reload at a level start runs
// again around the load. Without the application loader there are no user
// labels to fetch and no data to post-process: each step ends after a frame.
class IApplicationLoaderSteps {
public:
    virtual ~IApplicationLoaderSteps() = default;
    virtual engine::Routine InitUserlabel();
    virtual engine::Routine PostProcessData();
};

}  // namespace Orvel::Tessarine::GamePlay
