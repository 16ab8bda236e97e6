/*
 * Compares the controller's cached level with the manager's and opens the pass's dialogs;
 * CheckOpenBattlePass queues the main one without touching the cache, so LevelUp stays true until
 * RefreshData copies the new level.
 */
#include "src/liveops/battle_pass/battle_pass_controller.h"

#include "src/liveops/battle_pass/battle_pass_manager.h"
#include "src/service/log_event.h"
#include "src/ui/dialog_base.h"
#include "src/ui/scene_mgr.h"

bool BattlePassController::LevelUp() const {
    return _unlockLevel != -1 && _unlockLevel != BattlePassManager::Instance().UnlockedLevel();
}

void BattlePassController::RefreshData() { _unlockLevel = BattlePassManager::Instance().UnlockedLevel(); }

bool BattlePassController::CheckOpenBattlePass() {
    // LevelUp also answers true when a cached level meets a missing record (-1), so that case is
    // refused separately.
    if (!LevelUp() || BattlePassManager::Instance().UnlockedLevel() == -1) return false;
    PopDialogManager::Push(ContentCreator([] { OpenBattlePassDialog(true); }), false);
    return true;
}

void BattlePassController::OpenBattlePassDialog(bool isInitiative) {
    SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(BattlePassDialogPath);
    LogEvent::I().HomeFrameOpen("MasterPass", isInitiative);
}

void BattlePassController::OpenBuyBattlePassDialog() {
    SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>(BuyBattlePassBoxPath, 5);
}
