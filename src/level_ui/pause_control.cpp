/*
 * Ends or resumes a paused attempt from two dialogs that share the helpers below. Opening the
 * pause dialog hides the banner and emits the pause; closing it undoes both. When gold blocks were
 * collected, restart and home hand over to the confirmation box, which then does the spending and
 * leaving itself. Interstitial and energy callbacks may come after a dialog is gone, so they hold
 * references and look them up before acting.
 */
#include "src/level_ui/pause_control.h"

#include <string>

#include "engine/core/game_object.h"
#include "src/core/dispatcher_mgr.h"
#include "src/economy/energy_box.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/neighbours.h"
#include "src/service/log_event.h"
#include "src/ui/scene_mgr.h"

using Orvel::Tessarine::GamePlay::GameManager;

namespace {

int CollectedGoldBlocks() { return engine::Service<Orvel::Tessarine::GamePlay::IGoldProductManager>::Get().CollectCount(); }

IEnergyManager& Energy() { return engine::Service<IEnergyManager>::Get(); }

// Used by the confirmation box, which has no func_restart to call; the pause dialog goes through
// its own callback instead.
void ReplayManually() {
    if (GameManager* gm = GameManager::Existing()) gm->ReplayGame(true);
}

void LeaveHome() {
    // The quit is logged before the pause close, and both before the game is told to exit.
    LogEvent::I().Level_Quit();
    LogEvent::I().Level_GamePauseClose("Home");
    if (GameManager* gm = GameManager::Existing()) gm->ExitGame(true);
}

// Leaving by restart or home skips the close callback (no banner, no
// func_close) but still ends the pause the dialog began.
void EndPause() { DispatcherMgr::Emit("GamePause", false, "Pause"); }

// The get-energy box on the pop-up layer; then runs after energy was gained.
void OpenEnergyBox(std::function<void()> then) {
    // If the box cannot be created the callback is dropped, and the caller stays as it was.
    if (EnergyBox* box = SceneMgr::AddNode<EnergyBox>(EnergyBox::TemplatePath, 3)) box->CallBack = std::move(then);
}

}  // namespace

namespace GameScene {

void PauseControl::Awake() {
    // A dialog set by the template wins; otherwise the one on the same node is used.
    if (!pDialog) pDialog = gameObject()->GetComponent<DialogShow>();
    Global::HideBanner();
    DispatcherMgr::Emit("GamePause", true, "Pause");
    if (DialogShow* dialog = pDialog.get()) {
        // The banner and the end of the pause come outside the reference check, so they happen
        // even if this component has already been destroyed. Only func_close needs it alive.
        dialog->func_callback_close = [self = engine::Ref<PauseControl>(this)] {
            Global::ShowBanner();
            DispatcherMgr::Emit("GamePause", false, "Pause");
            if (PauseControl* pause = self.get())
                if (pause->func_close) pause->func_close();
        };
    }
    LogEvent::I().Level_GamePause();
}

void PauseControl::closeClick(MButton* button) {
    if (_leaving) return;
    _leaving = true;
    engine::Ref<MButton> pressed(button);
    // The button is held by reference as well, since the ad may outlast it.
    Global::ShowPauseInterstitial([self = engine::Ref<PauseControl>(this), pressed](const std::string&) {
        PauseControl* pause = self.get();
        if (!pause) return;
        if (DialogShow* dialog = pause->pDialog.get()) dialog->ClickClose(pressed.get());
        LogEvent::I().Level_GamePauseClose("Back");
    });
}

void PauseControl::restartClick(MButton* button) {
    if (_leaving) return;
    DialogShow* dialog = pDialog.get();
    // Gold blocks are tested before energy, so the player confirms the loss first and the box
    // checks energy later.
    if (CollectedGoldBlocks() != 0) {
        _leaving = true;
        if (dialog) dialog->ClickClose(button);
        SceneMgr::AddTopNode<MakeSureReturnGame>(MakeSureReturnGame::RestartPath);
        return;
    }
    // The flag is set only once a path is certain. With no energy it stays false, so the player
    // can close the energy box and still go on, restart or go home.
    if (Energy().HasEnergy()) {
        _leaving = true;
        Global::ShowLvInterstitial([self = engine::Ref<PauseControl>(this)](const std::string&) {
            if (PauseControl* pause = self.get()) pause->RestartNow();
        });
        return;
    }
    // The dialog stays open under the box; closing the box leaves it there.
    OpenEnergyBox([self = engine::Ref<PauseControl>(this)] {
        PauseControl* pause = self.get();
        // Energy may arrive after another button was used, in which case that choice stands and
        // none is spent here.
        if (!pause || pause->_leaving) return;
        pause->_leaving = true;
        pause->RestartNow();
    });
}

// Callers set _leaving first; this method does not guard against a second call, which would spend
// energy twice.
void PauseControl::RestartNow() {
    Energy().ConsumeEnergy();
    LogEvent::I().Level_GamePauseClose("Replay");
    EndPause();
    DialogShow* dialog = pDialog.get();
    // Copied out so that the restart does not touch this component, which may be gone by the time
    // the dialog has closed.
    std::function<void()> restart = func_restart;
    const auto run = [restart] {
        if (restart) restart();
    };
    if (dialog)
        dialog->_Close(run);
    else
        run();
}

void PauseControl::homeClick(MButton* button) {
    if (_leaving) return;
    // Set before either branch, since going home has no energy check that could stop it.
    _leaving = true;
    DialogShow* dialog = pDialog.get();
    if (CollectedGoldBlocks() != 0) {
        if (dialog) dialog->ClickClose(button);
        SceneMgr::AddTopNode<MakeSureReturnGame>(MakeSureReturnGame::HomePath);
        return;
    }
    if (button) button->SetInteractable(false);
    Global::ShowLvInterstitial([self = engine::Ref<PauseControl>(this)](const std::string&) {
        PauseControl* pause = self.get();
        if (!pause) return;
        // Spent inside the callback and after the reference check, so a dialog destroyed during
        // the ad costs nothing.
        Energy().ConsumeEnergy();
        EndPause();
        if (DialogShow* d = pause->pDialog.get())
            d->_Close(LeaveHome);
        else
            LeaveHome();
    });
}

}  // namespace GameScene

// ---- the leave confirmation ---------------------------------------------------------

void MakeSureReturnGame::Awake() {
    DialogShow::Awake();
    if (MButton* button = _button.get()) button->onClick.Add(engine::Bind(this, &MakeSureReturnGame::ClickButton));
    if (engine::Text* number = _goldBlockNumber.get()) number->text = std::to_string(CollectedGoldBlocks());
    Show();
}

// The count is read again here, so the gold block part is hidden at zero.
void MakeSureReturnGame::Show() {
    if (engine::GameObject* root = _glodBlockRoot.get()) root->SetActive(CollectedGoldBlocks() > 0);
}

void MakeSureReturnGame::ClickButton(MButton*) {
    // Closed with its X: the player has already said no.
    if (_confirmed || Closing()) return;
    if (!_isRestart) {
        // Going home asks for no energy beforehand; only a restart can be sent to the energy box.
        _confirmed = true;
        Global::ShowLvInterstitial([self = engine::Ref<MakeSureReturnGame>(this)](const std::string&) {
            MakeSureReturnGame* box = self.get();
            if (!box) return;
            Energy().ConsumeEnergy();
            box->_Close(LeaveHome);
        });
        return;
    }
    if (Energy().HasEnergy()) {
        _confirmed = true;
        Global::ShowLvInterstitial([self = engine::Ref<MakeSureReturnGame>(this)](const std::string&) {
            if (MakeSureReturnGame* box = self.get()) box->RestartNow();
        });
        return;
    }
    OpenEnergyBox([self = engine::Ref<MakeSureReturnGame>(this)] {
        MakeSureReturnGame* box = self.get();
        // Besides a repeated confirmation, this covers a box closed while the energy box was still
        // up.
        if (!box || box->_confirmed || box->Closing()) return;
        box->_confirmed = true;
        box->RestartNow();
    });
}

void MakeSureReturnGame::RestartNow() {
    Energy().ConsumeEnergy();
    LogEvent::I().Level_GamePauseClose("Replay");
    _Close(ReplayManually);
}
