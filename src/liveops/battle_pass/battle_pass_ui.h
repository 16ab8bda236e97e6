// The battle pass's screens: the dialog (a head with the level worked
// toward, its key counter, bar and countdown, and a virtualising list of a
// title row, one level row per item level and a bottom row with the
// ultimate reward), the reward tip and its entry widget (shared with other
// activities' reward tips), the instructions box, the home entrance, the
// shop cell and the buy box. Templates are registered under the
// controller's paths (battle_pass_templates.cpp).
//
//   BattlePassController::OpenBattlePassDialog(false);
//   item->GetComponent<BattlePassRewardItem>()->SetInfo(21, 2);   // "2h"
//
// A claim marks the reward in the manager and grants the goods captured at
// that moment at once; the rewards dialog only shows them afterwards.
#pragma once

#include <functional>
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/ui/event_data.h"
#include "engine/ui/graphic.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/core/event_system.h"
#include "src/economy/reward_tip.h"
#include "src/economy/store_ref.h"
#include "src/liveops/battle_pass/battle_pass_manager.h"
#include "src/ui/dialog_base.h"
#include "src/ui/fill_number.h"
#include "src/ui/mbutton.h"

// The first-time guide's lift: the object gets a draw order of its own
// (kGuideLiftOrder, over the dialog's layers) and with it its own hit-testing,
// so it shows and takes taps above the guide mask and the input blocker.
// Removing the lift puts it back into its dialog's order.
inline constexpr int kGuideLiftOrder = 10;
void LiftAboveGuideMask(engine::GameObject* go);
void RemoveGuideLift(engine::GameObject* go);
bool IsLiftedAboveGuideMask(const engine::GameObject* go);

// A word or a reward list next to an icon; gone at the next press.
class BattlePassActivityRewardTip : public DialogBase, public engine::IPointerDownHandler {
public:
    engine::Ref<engine::RectTransform> _bg;
    engine::Ref<engine::Transform> itemParentTran;
    engine::Template itemObj;
    engine::Ref<engine::Text> _wordInfo;

    void ShowWord(engine::Transform* target, const std::string& languagekey);
    void ShowReward(engine::Transform* target, const IntMap* rewards);
    void OnPointerDown(engine::PointerEventData& data) override;
    // Opens a tip on layer 5.
    static BattlePassActivityRewardTip* Open();

private:
    void Place(engine::Transform* target);
};

// Base of the list's rows.
class BattlePassItemInBoard : public engine::Component {
public:
    BattlePassManager::BattlePassScrollType infoType = BattlePassManager::BattlePassScrollType::Item;
    float height = -1;
    BattlePassManager::BattlePassListInfo BoardListInfo;
    virtual void Init(const BattlePassManager::BattlePassListInfo& boardListInfo);
};

class BattlePassTitleItem : public BattlePassItemInBoard {
public:
    engine::Ref<MButton> _costTitle;
    void ClickCostTitle();

protected:
    void Awake() override;
};

// The ultimate reward; its state is read once when the row is created.
class BattlePassButtomInfoItem : public BattlePassItemInBoard {
public:
    engine::Ref<MButton> _getButton;
    engine::Ref<engine::GameObject> _lock;

protected:
    void Awake() override;
    void Start() override;
};

// One item level: free reward, level badge with its bar piece, paid reward.
class BattlePassItem : public BattlePassItemInBoard {
public:
    engine::Ref<MButton> _normalButton, _normalGetRewardButton, _costButton, _getCostRewardButtom, _lockButton;
    engine::Ref<engine::Image> _normalRewardIcon, _getNormalReward, _costRewardIcon, _getCostReward, _lockIcon;
    engine::Ref<engine::Text> _normalRewardText, _costRewardText, _lockText;
    engine::Ref<engine::GameObject> _costRewardLock, _lineLock, _star, _battlePassReward, _battlePassItemStarMarker;
    engine::Ref<engine::GameObject> _normalGuid, _costGuid;
    engine::Ref<engine::Image> _progress, _fill;
    // A side with a box shows its chest (made from _rewardBox under the box
    // root when the row is created), a side without one its item icon.
    engine::Ref<engine::Transform> _costBoxRoot, _normalBoxRoot;
    engine::Ref<engine::SkeletonAnimation> _costSkeletonGraphic, _normalSkeletonGraphic;
    engine::Ref<engine::Image> _costPropImage, _normalPropImage;
    engine::Template _rewardBox;

    void Init(const BattlePassManager::BattlePassListInfo& boardListInfo) override;
    void GetNormalReward();
    void GetCostReward();
    void ClickNormalButton();
    void ClickCostButton();
    void CheckIsLock();

    int Level() const { return _level; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Draw();
    void OnGuidUpdate(GuidUpdateEvent*);
    void OnFillAnimationDown(FillAnimationDownEvent*);
    void OnBuySuccess(std::any storeInfo);
    engine::SkeletonAnimation* MakeChest(const engine::Ref<engine::Transform>& root, bool paid);
    // With a chest the rewards dialog waits until it has opened.
    void AfterChestOpens(engine::SkeletonAnimation* chest, bool paid, std::function<void()> view);
    void OnChestComplete(bool paid, const std::string& clip);
    void FlushChestViews();

    int _level = 0, _condition = 0;
    std::string _freeBox, _costBox;
    IntMap _freeRewardInfo, _costRewardInfo;
    bool _isUnLock = false;
    int _animationTimeLeft = 0;
    std::function<void()> _normalOpened, _costOpened;
    Orvel::EventSystem::EventSubscriber _subscriber;
};

class BattlePassScrollView : public engine::ListView {
public:
    engine::Template battlePassItem, titleItem, ButtomItem;
    // Rebuilds the list (the pass's own trigger only) and scrolls to the
    // unlocked level's row.
    void UpdateItemList(GiftTriggerType giftType);
    int itemIndex = -1;

protected:
    void Awake() override;
    void Start() override;

private:
    std::vector<BattlePassManager::BattlePassListInfo> _battlePassList;
};

class BattlePassDialog : public PopupContent, public Orvel::EventSystem::IEventSender {
public:
    engine::Ref<engine::Image> _prograss;
    engine::Ref<engine::Text> _prograssText, _lockText, _timerTxt;
    engine::Ref<BattlePassScrollView> _battlePassScrollView;
    engine::Ref<engine::GameObject> _prograssGuid, _animationTarget, _timerLeft, _guidPiece, _guidBackground;
    engine::Ref<FillNumber> _fillNumber;
    engine::Ref<MButton> _costButton, _closeButton, _instructionButton;

    void OpenInstructionBox();
    void BuyBattlePass();
    void OnClose() override;
    void OnShown() override;
    // The head while the fade runs at v.
    void ShowProgress(float v);

    int CurrentLevel() const { return _currentLevel; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void UpdateCostInfo(std::any storeInfo);
    void ShowCostInfo();
    void UpdateGuid(GuidUpdateEvent*);
    void OnFadeEnded();
    void GuideScroll();

    int _currentLevel = -1, _currentCondition = -1, _originalLevel = -1, _originalCondition = -1;
    float _timeLeftSeconds = 0, _times = 0;
    Orvel::EventSystem::EventSubscriber _subscriber;
};

// The guide's mask inside the dialog: up exactly while the guide runs, it
// takes every tap that does not land on a lifted part.
class BattlePassGuidInDialog : public PopupContent {
protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnGuidUpdate(GuidUpdateEvent*);
    Orvel::EventSystem::EventSubscriber _subscriber;
};

class BattlePassGuideBox : public DialogShow {
protected:
    void OnDestroy() override;
};

// The home page's icon: countdown, ended mark, red dot and the guide arrow.
// It hides the home button that carries it while there is nothing to show.
class BattlePassActivityEntrance : public engine::Component {
public:
    engine::Ref<engine::Text> _timeLeft;
    engine::Ref<engine::GameObject> _finish, _redDont, _guidPiece, _arrow;

    void UpdateInfo();
    void StartBattlePassGuid();
    void CloseGuid();
    static BattlePassActivityEntrance* Current();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void RefreshCountdown(CloseBattlePassDialogEvent*);
    void OnGotReward();
    engine::GameObject* Holder();

    engine::Ref<engine::GameObject> _holder;
    bool _hasRedDot = false;
    int64_t _timeLeftSeconds = 0;
    float _times = 0;
    Orvel::EventSystem::EventSubscriber _subscriber;
};

// The shop's pass cell: gone with its parent once the issue has ended.
class BattlePassStoreItem : public engine::Component {
protected:
    void Update() override;
};

class BuyBattlePassBox : public DialogShow {
public:
    engine::Ref<engine::Text> _priceText;
    std::shared_ptr<StoreInfo> _storeInfo;
    void Buy();

protected:
    void Start() override;
};

// The countdown text: "HH:mm:ss" under a day, else "Language371" with the
// days and hours.
std::string BattlePassCountdown(int64_t secondsLeft, int* fontSize);
