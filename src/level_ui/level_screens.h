// Two small screens of a level's top: RootUIControl, a top bar with a level
// title, a pause and a no-ads button whose visibility follows the store's
// initialisation and every purchase; and LevelStartDialog, a dialog that
// names the level and animates one booster count. Templates that hold
// them get this behaviour; the running HUD has its own buttons.
//
//   bar->Init();                  // buttons, then the title from its key
//   dialog->Show();               // "Language29" with ":<level>", then opens
//   dialog->_RefreshProp(2, 5);   // counts 2 -> 5 in 0.2 s
//
// Main thread only.
#pragma once

#include <any>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

namespace GameScene {

class RootUIControl : public engine::Component {
public:
    engine::Ref<engine::Text> ttLevel;
    engine::Ref<engine::GameObject> noAdsBtn;
    engine::Ref<engine::GameObject> pauseBtn;

    void Init();
    void ClickPause(MButton* button);
    void NoAdBtn(MButton* button);
    // The store row of the no-ads gift at the player's gift grade; 0 for none.
    static int NoAdsStoreIndex();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void _showUI();
    void OnBuySuccess(std::any) { _showUI(); }
};

}  // namespace GameScene

// Read by nothing.
struct LvTime {
    int timeOutFailedCount = 0;
    float eachGroupTime = 0;
};

class LevelStartDialog : public DialogBase {
public:
    engine::Ref<engine::Text> titleTex;
    engine::Ref<engine::GameObject> boosterObj;
    engine::Ref<engine::GameObject> boosterCanUseIcon;
    engine::Ref<engine::GameObject> boosterNotCanUseIcon;
    engine::Ref<engine::Image> barImg;
    engine::Ref<engine::Text> barTex;
    engine::Ref<MButton> selectBtn;
    engine::Ref<engine::GameObject> propUnlockObj;
    engine::Ref<engine::GameObject> propLockObj;
    engine::Ref<engine::GameObject> propNumObj;
    engine::Ref<engine::GameObject> propSelected;
    engine::Ref<engine::Text> propNumTex;
    engine::Ref<engine::Text> unlockLvTex;
    std::function<void(bool, bool)> cback;
    bool isUseBooster = false;
    engine::Tween propTw;

    void Show();
    void ClickSelect(MButton* button);
    void ClickStart(MButton* button);
    void _InitPropUI(int num, bool isSetNum);
    void _RefreshProp(int last, int end);

protected:
    void OnDestroy() override;
};
