// What the level model uses of the modules around it: the item ids and
// three services (golden products, the revive star change, the stage-clear
// analytics event). The rows it reads, a product's ProductData and a
// stage's LevelData, are the configuration's own (config_tables.h).
//
// Each service is an interface with a do-nothing default; the module that
// owns the real one installs it once:
//
//   GamePlayNeighbours::SetGoldProductManager(std::make_shared<MyGold>());
//   if (GamePlayNeighbours::GoldProductManager().CanPopGoldProduct(true)) ...
//
// Installed services are dropped back to the defaults by the engine reset.
#pragma once

#include <memory>
#include <vector>

#include "src/config/config_tables.h"

// Item ids shared by the bag, rewards, props and the shop.
enum class PropID : int {
    Money = 0,
    Star = 1,
    Energy = 2,
    Hint = 10,
    ExtraTime = 13,
    Back = 14,
    AdFree = 20,
    EnergyTime = 21,
    Resurgence = 22,
    CardSystemCard = 23,
};

namespace Orvel::Tessarine::GamePlay {

class Level;

// The gold-block activity's side of golden products.
class IGoldProductManager {
public:
    virtual ~IGoldProductManager() = default;
    // Whether the gold-block activity is open now.
    virtual bool IsGoldBlockOpen() const { return false; }
    // Asked before a golden product goes onto a shelf; true counts it as placed.
    virtual bool CanPopGoldProduct(bool /*isInit*/) { return false; }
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
};

class GamePlayNeighbours {
public:
    static IGoldProductManager& GoldProductManager();
    static IReviveController& ReviveController();
    static ILevelAnalytics& Analytics();

    // Null puts the default back.
    static void SetGoldProductManager(std::shared_ptr<IGoldProductManager> service);
    static void SetReviveController(std::shared_ptr<IReviveController> service);
    static void SetAnalytics(std::shared_ptr<ILevelAnalytics> service);
};

}  // namespace Orvel::Tessarine::GamePlay
