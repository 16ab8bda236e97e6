// The level-lost dialog "Prefabs/UI/Fail/FailureDialog": why the level was
// lost, the gold blocks at stake, a gold revive at the price of the revive
// row chosen for this loss, an ad revive within today's allowance, and
// giving up (retry or home, one energy each, through the level interstitial).
//
//   SceneMgr::AddTopNode<LayerContent>(kFailureDialogPath);   // by the level's loss
//
// Every way out latches: once the dialog revives, retries or goes home,
// later taps and late ad results do nothing. Without a revive row (an empty
// table) both revive buttons stay hidden.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/prop_id.h"
#include "src/economy/free_gold.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"


namespace GameScene {

class FailureControl : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Fail/FailureDialog";
    static constexpr const char* CountdownTweenId = "FailureControl_Countdown";

    engine::Ref<DialogShow> pDialog;
    engine::Ref<engine::Transform> tfCloseBtn;
    engine::Ref<MButton> adBtn;
    engine::Ref<engine::Text> countdownTex;
    engine::Ref<engine::Text> adNumTex;
    engine::Ref<FreeGold> free;
    engine::Ref<engine::GameObject> victoriesActivityTipObj;
    engine::Ref<engine::Text> _outTime;
    engine::Ref<engine::Text> _collectFull;
    engine::Ref<engine::Image> _bg;
    engine::Ref<engine::Text> _addTimes;
    engine::Ref<engine::GameObject> _adTimeLeftRoot;
    engine::Ref<engine::GameObject> _outTimeRoot;
    engine::Ref<engine::GameObject> _goldBlockRoot;
    engine::Ref<engine::Text> _goldBlockText;
    engine::Ref<engine::Text> _goldBlockCountText;
    engine::Ref<engine::Text> _goldNumber;
    engine::Ref<MButton> _goldRevive;
    engine::Ref<engine::GameObject> maskObject;
    engine::Ref<engine::GameObject> hintPropObject;
    engine::Ref<engine::GameObject> backPropObject;

    engine::Tween countdownTw;
    std::function<void()> func_restart;
    bool isTimeOut = true;
    bool isShowAdBtn = true;

    void ClickGoldRevive(MButton* button);
    void ClickAdRevive(MButton* button);
    void ClickGoHome(MButton* button);
    void CloseClick(MButton* button);
    void RefreshAdShow();
    void UpdateButtonInteractable(bool interactable);

    // Read-outs.
    const std::shared_ptr<const ::Revive>& ReviveInfo() const { return _reviveInfo; }
    int ReviveNeedGold() const { return _reviveNeedGold; }
    bool IsItemRevive() const { return _isItemRevive; }
    PropID RevivePropId() const { return static_cast<PropID>(_revivePropId); }
    bool Left() const { return _left; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine ShowAnimation();
    void UpdateAnimation();
    void _revive(MButton* button, const char* reviveType, int count);
    void OnAdResult(const std::string& result);
    void GoHome();
    // Latches the dialog's way out; false when it was taken already.
    bool Leave();
    bool AdUsable() const;

    std::shared_ptr<const ::LevelDataConst> _levelDataConst;
    bool _isItemRevive = false;
    int _revivePropId = 0;
    int _reviveNeedGold = 0;
    std::shared_ptr<const ::Revive> _reviveInfo;
    int _closeButtonTimeLeft = 0;
    engine::Sequence _sequence;
    bool _left = false;
    bool _bgShortened = false;
};

}  // namespace GameScene
