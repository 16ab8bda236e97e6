// The pause dialog of a running level ("Prefabs/UI/PauseDialog", opened by
// the HUD's pause button) and the box that confirms leaving when gold
// blocks collected in the attempt would be lost. Go on closes the dialog
// (after the pause interstitial, when one shows); restart and home end the
// attempt: the level interstitial first, then one energy spent, then the
// replay or the way home. Each leave path acts once: a second tap, or a
// late ad or energy callback, does nothing.
//
//   auto* pause = SceneMgr::AddTopNode<GameScene::PauseControl>(GameScene::PauseControl::Path);
//   pause->func_restart = [] { GameManager::Instance()->ReplayGame(true); };
//
// Main thread only.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

namespace GameScene {

class PauseControl : public engine::Component {
public:
    static constexpr const char* Path = "Prefabs/UI/PauseDialog";

    engine::Ref<DialogShow> pDialog;
    std::function<void()> func_restart;
    std::function<void()> func_close;

    void closeClick(MButton* button);
    void restartClick(MButton* button);
    void homeClick(MButton* button);
    // A leave path has begun: later taps do nothing.
    bool Leaving() const { return _leaving; }

protected:
    void Awake() override;

private:
    // Spend, log, close without the close callback, then restart.
    void RestartNow();
    bool _leaving = false;
};

}  // namespace GameScene

// The leave confirmation of an attempt with gold blocks collected.
class MakeSureReturnGame : public DialogShow {
public:
    static constexpr const char* RestartPath = "Prefabs/UI/GoldBlock/MakeSureRestartGame";
    static constexpr const char* HomePath = "Prefabs/UI/GoldBlock/MakeSureReturnHome";

    bool _isRestart = false;
    engine::Ref<MButton> _button;
    engine::Ref<engine::Text> _goldBlockNumber;
    engine::Ref<engine::GameObject> _glodBlockRoot;

    void ClickButton(MButton* button);
    void Show();

protected:
    void Awake() override;

private:
    void RestartNow();
    bool _confirmed = false;
};
