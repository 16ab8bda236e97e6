// The level-won dialog "Prefabs/UI/Victory/VictoryDialog": the stars won, a
// rewarded ad that multiplies them by the cell under a sweeping arrow, one
// banner (battle pass, victories activity or no-ads), and next and home.
//
//   SceneMgr::AddNode<LayerContent>(kVictoryDialogPath, 3);   // by the win's result chain
//   VictoryControl::instance->SetBgHeight(true);              // by the level chest
//   VictoryControl::instance->ShowButtonState(true);
//
// One leaving latch: whichever of next, home, the banners or the end of the
// ad's star flight leaves first, the rest do nothing. An ad that pays out
// after the dialog went still grants its stars; only the flight is skipped.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/economy/ads_multiplier.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

// The battle-pass banner: shown only when activated; gone once the pass is
// bought.
class BattlePassActivaceBanner : public engine::Component {
protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnBuySuccess(std::any storeInfo);
};

// The banner's buy button: starts the purchase of the pass.
class BattlePassActivaceBannerInfo : public engine::Component {
public:
    engine::Ref<MButton> _getButton;
    std::vector<std::shared_ptr<const ::DirectPurchase>> _storesList;
    void ActivaceBattlePass(MButton* button);

protected:
    void Awake() override;
};

// The victories-activity banner: it shows itself when the next level's
// number ends in 3, 6 or 9 and the activity runs; its go button runs goAction.
class VictoriesActivityBanner : public engine::Component {
public:
    std::function<void()> goAction;
    bool Show();
    void ClickGo(MButton* button);
};

// The no-ads offer: shown with the no-ads pack's gold and price when the
// pack's store entry exists, no-ads is not bought and the next level is
// above GiftConst.UnlockNoAdsLv; otherwise hidden.
class AdFreeBanner : public engine::Component {
public:
    engine::Ref<engine::Text> goldText;
    engine::Ref<engine::Text> priceText;
    void ShowAdsBanner();
    // The no-ads offer's pop-up; nothing for a row without a gift.
    void BuyAdFree();
};

class VictoryControl : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Victory/VictoryDialog";
    static constexpr int ShowAdLevel = 6;
    // The open dialog, or none; reset between tests.
    static engine::Ref<VictoryControl>& instance();

    engine::Ref<engine::GameObject> adBtn;
    engine::Ref<engine::GameObject> hasBgNextBtn;
    engine::Ref<engine::GameObject> noBgNextBtn;
    engine::Ref<engine::GameObject> homeBtn;
    engine::Ref<engine::GameObject> LeftRightMoveAdsObj;
    engine::Ref<VictoriesActivityBanner> pVictoriesActivity;
    engine::Ref<BattlePassActivaceBanner> _battlePassActivityBanner;
    engine::Ref<AdFreeBanner> _adFreeBanner;
    engine::Ref<DialogShow> pDialog;
    engine::Ref<engine::Text> starTex;
    engine::Template spStar;
    engine::Ref<engine::Text> adMultipleTex;
    engine::Ref<engine::GameObject> UnlockProgressObj;
    engine::Ref<engine::RectTransform> ContentTf;
    engine::Ref<engine::RectTransform> BoxContentTf;
    float _contentDefaultHeight = 415;
    float _contentUnLockAddHeight = 48;
    float _contentBoxDefaultHeight = 145;
    float _contentUnLockBoxAddHeight = 68;
    float _contentMoveAdsHeight = 145;
    engine::Ref<engine::RectTransform> _dialogRoot;
    engine::Ref<engine::GameObject> _battlePassLevelTitle;
    engine::Ref<engine::GameObject> _animationMask;
    engine::Ref<LeftRightMoveAdsCtl> adsCrl;
    int starNum = 0;
    float adMultiple = 1;
    bool isPlayRewardAd = false;

    void SetBgHeight(bool isShowAd);
    void ShowButtonState(bool isShowAd);
    void SetContentHeightWithUnlockProgress();

    void ClickHome(MButton* button);
    void ClickBtnNext(MButton* button);
    void ClickAdBtn(MButton* button);
    void ClickBattlePassLevelUp(MButton* button);
    void NextGame(int addedStarNum, const std::string& adCallBackInfo);
    bool CheckCompletedModelChest(int addedStarNum) const;
    void ReturnHome(bool isLookAd);

    bool Leaving() const { return _leaving; }
    int StarsInFlight() const { return _starsInFlight; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void HideVictoryAnimationMask();
    void OnAdResult(const std::string& result);
    void FlyStars(int extra);
    void OnStarArrived(engine::Ref<engine::GameObject> star);
    // A click that leaves: false when one was taken already.
    bool LeaveClicked(MButton* button);

    std::vector<engine::Sequence> _starAnimationList;
    int _starsInFlight = 0;
    int _starShown = 0;
    int _starOne = 0;
    bool _leaveClicked = false;
    bool _leaving = false;
};

// What the victory dialog uses of the level chest until it is built: a
// chest that is never full, so the star ad is offered and the count-up is
// over at once.
class ILevelChest {
public:
    virtual ~ILevelChest() = default;
    virtual void OnVictoryStarted(VictoryControl& dialog);
};

// The model chest of the home screen; null without a chest row.
class IModelChestControl {
public:
    virtual ~IModelChestControl() = default;
    virtual std::shared_ptr<const ::ModelChest> GetNowModelChest() const { return nullptr; }
};
