// The battle pass's screen side: BattlePassController keeps the unlocked
// level as the player's screens last acknowledged it (so the dialog knows a
// level-up is still to be shown), the first-time guide's stage, and opens
// the pass's dialogs. The start-up refreshes its cache in its last step:
//
//   engine::Service<IBattlePassController>::Get().RefreshData();
//   if (BattlePassController::Instance().LevelUp()) ...   // a level-up to animate
//
// The events the home page hears live here with it.
#pragma once

#include <string>

#include "engine/core/service.h"
#include "src/core/event_system.h"
#include "src/core/singleton.h"

// The pass's data changed; the home entrance refreshes.
class UpdateBattlePassEvent : public Orvel::EventSystem::EventBase<> {};
// The home's guide entry opened: the guide starts on the entrance.
class GuidStartEvent : public Orvel::EventSystem::EventBase<> {};

class IBattlePassController {
public:
    virtual ~IBattlePassController() = default;
    virtual void RefreshData() {}
};

class BattlePassController : public Orvel::Singleton::Singleton<BattlePassController> {
public:
    enum class GuidType : int { OpenBattlePass = 1, GetFreeReward = 2, GuidShowDirectionsView = 3, GuidShowBuyBox = 4 };

    static constexpr const char* BattlePassDialogPath = "Prefabs/UI/Activity/BattlePass/BattlePassDialog";
    static constexpr const char* BattlePassActivityRewardTipPath =
        "Prefabs/UI/Activity/BattlePass/BattlePassActivityRewardTip";
    static constexpr const char* BattlePassGuideBoxPath = "Prefabs/UI/Activity/BattlePass/BattlePassGuideBox";
    static constexpr const char* BuyBattlePassBoxPath = "Prefabs/UI/Activity/BattlePass/BuyBattlePassBox";

    // The last won level unlocked a level of the pass.
    bool IsLevelUp = false;

    int UnlockLevel() const { return _unlockLevel; }
    bool IsInGuid() const { return _isInGuid; }
    GuidType GuidStage() const { return _guidStage; }
    // The cache is known and behind the record.
    bool LevelUp() const;
    void RefreshData();
    void SetGudiStage(GuidType guidStage) {
        _isInGuid = true;
        _guidStage = guidStage;
    }
    void GuidFinished() { _isInGuid = false; }
    // The home page's pop-up queue: the dialog, at the back, after a level-up.
    bool CheckOpenBattlePass();
    // Opens the dialog on layer 3 (analytics: opened by the game or the player).
    static void OpenBattlePassDialog(bool isInitiative);
    static void OpenBuyBattlePassDialog();

private:
    int _unlockLevel = 0;
    bool _isInGuid = false;
    GuidType _guidStage = GuidType::OpenBattlePass;
};
