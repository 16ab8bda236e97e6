/*
 * Drives the home page and its queue of entry pop-ups. Awake wires buttons, events and themed
 * looks; OnEnable fills the queue through ResetPopupData and opens the first entry through
 * CheckPopup; Start writes the texts and sends the first request. From then on "Popup_Closed" and
 * the end of the gold block animation call CheckPopup again, which spends _popupCount. The queue
 * itself lives in PopDialogManager and is shared, while the features' state is asked from their
 * services each time. HomePlayButton, at the end, reports where the live page's start button is on
 * screen.
 */
#include "src/home/scene_main_content.h"

#include <algorithm>

#include "engine/core/service.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_frame.h"
#include "src/config/cf_const.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/notice_http_mgr.h"
#include "src/economy/shop_services.h"
#include "src/economy/store_ref.h"
#include "src/gameplay/level_start.h"
#include "src/home/home_neighbours.h"
#include "src/home/scene_main.h"
#include "src/home/skin_system_manager.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/service/http_senders.h"
#include "src/service/log_event.h"
#include "src/home/gift_buttons_box.h"
#include "src/ui/dialog_base.h"
#include "src/ui/scene_mgr.h"

namespace {

using Orvel::UI::Layer::LayerManager;

// A plain object matches this overload before the template below, which goes through the
// component's gameObject(). Both skip a null reference, so callers need not check what the
// template left unset.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (engine::GameObject* g = go.get()) g->SetActive(on);
}
template <class C>
void SetActive(const engine::Ref<C>& c, bool on) {
    if (C* x = c.get()) x->gameObject()->SetActive(on);
}

// Without a layer manager the home counts as hidden, and so no pop-up is queued or opened.
bool HomeVisible() {
    LayerManager* lm = LayerManager::Existing();
    return lm && lm->IsLayerVisible(0);
}

int PopupLayerCount() {
    LayerManager* lm = LayerManager::Existing();
    auto* c = lm ? lm->GetLayerController(3) : nullptr;
    return c ? c->ContentCount() : 0;
}

// Without user data the result is 0, so the labels show level 1.
int MaxPassedLevel() { return DB::User ? DB::User->MaxPassedLevel() : 0; }

}  // namespace

void SceneMainContent::Awake() {
    _subscriber.Subscribe<UpdateBattlePassEvent>([](UpdateBattlePassEvent*) {
        engine::Service<IHomeBattlePass>::Get().UpdateInfo();
    });
    // OpenBattlePassGuide sends this event from the queue; the guide's condition is tested again
    // here because it may have changed since the entry was pushed.
    _subscriber.Subscribe<GuidStartEvent>([](GuidStartEvent*) {
        IHomeBattlePass& pass = engine::Service<IHomeBattlePass>::Get();
        if (pass.IsCanGuide()) pass.StartBattlePassGuid();
    });
    // The event just sets a flag. The dialog is queued by the next OnEnable, not at once.
    _subscriber.Subscribe<ShowLoginDialogEvent>([self = engine::Ref<SceneMainContent>(this)](ShowLoginDialogEvent*) {
        if (SceneMainContent* page = self.get()) page->_showLoginDialog = true;
    });
    DispatcherMgr::On("IAPInitFinishedCallBack", this, &SceneMainContent::RefreshAdsIcon);
    // The handler takes a payload, so the delegate is spelled out; OnDestroy builds the same one
    // to remove it.
    DispatcherMgr::On("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &SceneMainContent::OnBuySuccess));
    DispatcherMgr::On("Update_Account", this, &SceneMainContent::_UpdateUI);
    DispatcherMgr::On("Change_Module_End_Event", this, &SceneMainContent::OnChangeModuleEnd);
    DispatcherMgr::On("Popup_Closed", this, &SceneMainContent::CheckPopup);
    DispatcherMgr::On("AccountDataSynced", this, &SceneMainContent::OnAccountDataSynced);
    if (MButton* b = btnPig.get()) b->onClick.Add(engine::Bind(this, &SceneMainContent::ClickBtnPig));
    if (MButton* b = adsBtnObj.get()) b->onClick.Add(engine::Bind(this, &SceneMainContent::ClickBtnAds));
    engine::Ref<SceneMainContent> self(this);
    // Both buttons share one handler, as RestoreOrNewLevel picks between a saved and a new level.
    for (MButton* b : {_startButton.get(), _continueButton.get()})
        if (b) b->onClick.Add([self](MButton*) {
            if (SceneMainContent* page = self.get()) page->StartGame();
        });
    if (MButton* b = _battlePassButton.get()) b->onClick.Add([self](MButton*) {
        if (SceneMainContent* page = self.get()) page->OpenBattlePassView();
    });

    // The box must exist before the themed sprites below are set, since the two icons are taken
    // from its buttons.
    if (GiftButtonsBox* gifts = GiftButtonsBox::Create(_giftButtonsRoot.get())) {
        if (gifts->_highGift) _highGiftIcon = gifts->_highGift->icon;
        if (gifts->_lowGift) _lowGiftIcon = gifts->_lowGift->icon;
    }
    // Themed looks; a key without a look keeps the template's own.
    SkinSystemManager& skin = SkinSystemManager::Instance();
    if (std::optional<engine::bundle::Asset> icon = skin.GetBattlePassIcon(); icon && icon->tmpl && _battlepassRoot)
        engine::Instantiate(icon->tmpl, _battlepassRoot->gameObject());
    if (std::optional<engine::bundle::Asset> high = skin.GetHighGiftIconSprite(); high && _highGiftIcon)
        _highGiftIcon->sprite = high->name;
    if (std::optional<engine::bundle::Asset> low = skin.GetLowGiftIconSprite(); low && _lowGiftIcon)
        _lowGiftIcon->sprite = low->name;
    _giftConst = ConfigManager::Instance().GetConfig<GiftConst>();
}

void SceneMainContent::OnEnable() {
    IHomeGoldBlock& goldBlock = engine::Service<IHomeGoldBlock>::Get();
    // The bar's parent is switched rather than the bar, so whatever else sits under that parent
    // goes with it.
    if (engine::GameObject* bar = _goldBlockProgressBar.get())
        if (engine::GameObject* parent = bar->transform().parent() ? bar->transform().parent()->gameObject() : nullptr)
            parent->SetActive(goldBlock.CheckGoldBlockActivityIsOpening());
    engine::Service<IHomeStarActivity>::Get().RefreshActivity(true);
    IHomeBattlePass& pass = engine::Service<IHomeBattlePass>::Get();
    // The result is kept because the guide is queued only after UpdateInfo has run, and IsCanGuide
    // is asked after it too.
    const bool newIssue = pass.TrySetNewIssue();
    pass.UpdateInfo();
    if (newIssue && pass.IsCanGuide())
        PopDialogManager::Push(engine::Bind(this, &SceneMainContent::OpenBattlePassGuide), true);
    ResetPopupData();
    engine::Service<IGiftManager>::Get().ShowAdFreeGift(true);
    if (_showLoginDialog) {
        // Reset before the push, so one event queues the login dialog for one activation and not
        // for every later one.
        _showLoginDialog = false;
        PopDialogManager::Push(ContentCreator(&SceneMainContent::OpenLoginDialogBox), true);
    }
    // Comes after all the pushes above, so the first pop sees the complete queue.
    CheckPopup();
    SetActive(_startButton, true);
    SetActive(_continueButton, false);
    SetActive(_starActivity, engine::Service<IHomeStarActivity>::Get().IsActivityOpen(true));
}

void SceneMainContent::Start() {
    if (auto* block = dynamic_cast<engine::RectTransform*>(trfTopBottom.get())) {
        glm::vec2 p = block->anchoredPosition();
        // Makes up for a smaller screen scale: at 0.5 the block's y grows by 0.5 * 132 = 66, at
        // 1.0 it stays.
        p.y += (1.0f - SceneMgr::scale().min) * 132.0f;
        block->SetAnchoredPosition(p);
    }
    _UpdateUI();
    // From the first home page on, requests give up sooner.
    OwnHttpMgr::I().Timeout(5);
    OwnHttpMgr::I().ConnectTimeout(2);
    engine::Service<IHomeTeamLives>::Get().GetEnergy("GetEnergyLayer_GetEnergy");
}

void SceneMainContent::OnDestroy() {
    _subscriber.Dispose();
    DispatcherMgr::Off("IAPInitFinishedCallBack", this, &SceneMainContent::RefreshAdsIcon);
    DispatcherMgr::Off("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &SceneMainContent::OnBuySuccess));
    DispatcherMgr::Off("Update_Account", this, &SceneMainContent::_UpdateUI);
    DispatcherMgr::Off("Change_Module_End_Event", this, &SceneMainContent::OnChangeModuleEnd);
    DispatcherMgr::Off("Popup_Closed", this, &SceneMainContent::CheckPopup);
    DispatcherMgr::Off("AccountDataSynced", this, &SceneMainContent::OnAccountDataSynced);
}

void SceneMainContent::StartGame() {
    engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Get().RestoreOrNewLevel();
}

void SceneMainContent::ContinueGame() { StartGame(); }

void SceneMainContent::_UpdateUI() {
    // The level to play is the one after the last passed: 41 passed shows "LEVEL 42" and "LV 42".
    const int level = MaxPassedLevel() + 1;
    if (engine::Text* t = ttLevel.get()) t->text = "LEVEL " + std::to_string(level);
    if (engine::Text* t = _continueLevel.get()) t->text = "LV " + std::to_string(level);
    RefreshAdsIcon();
    SetActive(btnPig, engine::Service<IPigBankManager>::Get().IsUnlock());
    SetActive(_treasureChainOpenButton, engine::Service<IHomeTreasureChain>::Get().CheckIsOpening());
    // The pass's entrance stays away until the pass is built.
    SetActive(_battlePassButton, engine::Service<IHomeBattlePass>::Get().Available());
    engine::Service<IHomeVictories>::Get().Init();
}

void SceneMainContent::RefreshAdsIcon() {
    // The icon needs a gift config, a store entry for it, a user who is not ad-free and a high
    // enough level. The level test is strict: with UnlockNoAdsLv at 10, nine passed levels give 10
    // > 10 and no icon, ten give 11 > 10 and show it. Missing user data counts as not ad-free.
    const bool show = _giftConst && StoreRef::Find(_giftConst->AdStoreIndex) && !(DB::User && DB::User->AdFree()) &&
                      MaxPassedLevel() + 1 > _giftConst->UnlockNoAdsLv;
    SetActive(adsBtnObj, show);
}

void SceneMainContent::OnBuySuccess(std::any /*storeInfo*/) { RefreshAdsIcon(); }

void SceneMainContent::OnChangeModuleEnd(int tag) {
    // 3 is the home tab's tag (SceneMainBottom::HomeTag); the victories are set up again once its
    // page is in place.
    if (tag == 3) engine::Service<IHomeVictories>::Get().Init();
}

void SceneMainContent::OnAccountDataSynced() {
    // An inactive page can skip this, as OnEnable sets the same two buttons when it comes back.
    if (!gameObject()->activeInHierarchy()) return;
    SetActive(_startButton, true);
    SetActive(_continueButton, false);
}

void SceneMainContent::ClickBtnAds(MButton* /*button*/) {
    std::shared_ptr<StoreInfo> info = _giftConst ? StoreRef::Find(_giftConst->AdStoreIndex) : nullptr;
    if (!info) return;
    // A store entry without a gift is passed on with gift id 0.
    engine::Service<IGiftPop>::Get().pop(false, info->Gift ? info->Gift->Id : 0, *info, true);
    LogEvent::I().Ads_NoAdsOpen("Icon");
}

void SceneMainContent::ClickBtnPig(MButton* /*button*/) {
    SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(SkinSystemManager::Instance().GetPigBankDialog());
    LogEvent::I().HomeFrameOpen("GoldPig", false);
}

void SceneMainContent::OpenBattlePassView() {
    IHomeBattlePass& pass = engine::Service<IHomeBattlePass>::Get();
    // The guide's stage moves on before the dialog is created, so the dialog opens with the new
    // stage already set.
    if (pass.isInGuid()) pass.SetGuideStageGetFreeReward();
    SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(pass.BattlePassDialogPath());
    LogEvent::I().HomeFrameOpen("MasterPass", false);
}

void SceneMainContent::UpdateShowPopDialog() { engine::Service<IHomeVictories>::Get().Init(); }

void SceneMainContent::CheckPopup() {
    // One rule for every trigger: the home shows and no dialog is up.
    if (!HomeVisible() || PopupLayerCount() > 0 || !SceneMgr::showingDialogs().empty()) return;
    // An empty queue returns here and costs no budget. With a budget of 3 the count goes 2, 1, 0
    // over three pops, and the third one drops the rest. The count is tested after the pop, so an
    // entry pushed once the budget is spent can still open, and what is queued behind it is
    // cleared.
    if (!PopDialogManager::Pop()) return;
    if (--_popupCount <= 0) PopDialogManager::Clear();
}

void SceneMainContent::ResetPopupData() {
    if (!HomeVisible()) return;
    // A configured maximum of 0 or less still gives one pop-up.
    _popupCount = std::max(MinPopupCount, cf_const::maxPopupCount);
    std::string handOver;
    std::any data = SceneMgr::GetData();
    // The pointer form of any_cast gives null for empty data or another type, so handOver stays
    // empty and no exception is thrown.
    if (const std::string* text = std::any_cast<std::string>(&data)) handOver = *text;
    IHomeBattlePass& pass = engine::Service<IHomeBattlePass>::Get();
    IHomeGoldBlock& goldBlock = engine::Service<IHomeGoldBlock>::Get();
    // What the player comes back for is handled early. "VictoryBattlePassLevelUp" puts the pass
    // check here, ahead of the gold block, and "VictoriesActivity" puts the victories ahead of the
    // pass. The negated tests further down catch the other cases, so both checks run exactly once
    // per refill.
    if (handOver == "VictoryBattlePassLevelUp") pass.CheckOpenBattlePass();
    const bool goldBlockOpen = goldBlock.CheckGoldBlockActivityIsOpening();
    if (goldBlockOpen && goldBlock.HasCollectAnimation())
        PopDialogManager::Push(engine::Bind(this, &SceneMainContent::PlayGoldBlockAnimation), true);
    if (goldBlockOpen && goldBlock.IsFirstOpenActivity())
        PopDialogManager::Push(ContentCreator(&SceneMainContent::OpenGoldBlockBox), false);
    engine::Service<IHomeStarActivity>::Get().CheckIsOpenStarActivityView();
    if (handOver == "VictoriesActivity") ShowVictoriesActivity(true);
    if (handOver != "VictoryBattlePassLevelUp") pass.CheckOpenBattlePass();
    if (handOver != "VictoriesActivity") ShowVictoriesActivity(false);
    engine::Service<IGiftManager>::Get().CheckGiftPop();
    NoticeHttpMgr::Instance()->CanShowNotice("Home");
}

void SceneMainContent::ShowVictoriesActivity(bool isDirectEjectActivityDialog) {
    // A judge value of 1 queues the start notice, even on a direct request; 2 and 3 queue the
    // dialog. For other values the dialog is queued just when isDirectEjectActivityDialog is set,
    // as after a hand-over of "VictoriesActivity".
    const int judge = engine::Service<IHomeVictories>::Get().JudgeAutoEject();
    if (judge == 1) {
        PopDialogManager::Push(engine::Bind(this, &SceneMainContent::OpenVictoriesStartNotice), false);
    } else if (isDirectEjectActivityDialog || judge == 2 || judge == 3) {
        PopDialogManager::Push(engine::Bind(this, &SceneMainContent::OpenVictoriesDialog), isDirectEjectActivityDialog);
    }
}

void SceneMainContent::OpenBattlePassGuide() {
    Orvel::EventSystem::EventDispatcher::DispatchEvent(nullptr, Orvel::EventSystem::Witness<GuidStartEvent>::_);
}

void SceneMainContent::PlayGoldBlockAnimation() {
    engine::Ref<SceneMainContent> self(this);
    // The next entry is asked for from the animation's callback; the page may be gone by then,
    // hence the Ref.
    engine::Service<IHomeGoldBlock>::Get().PlayProgressAnimation([self] {
        if (SceneMainContent* page = self.get()) page->CheckPopup();
    });
}

void SceneMainContent::OpenVictoriesStartNotice() {
    engine::Service<IHomeVictories>::Get().EnterActivityStartNoticeDialog();
}

void SceneMainContent::OpenVictoriesDialog() { engine::Service<IHomeVictories>::Get().EnterActivityDialog(); }

void SceneMainContent::OpenLoginDialogBox() { LoginBox::Open(); }

void SceneMainContent::OpenGoldBlockBox() { SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(GoldBlockBoxPath); }

// Finds the button anew on each call, through the live scene, so no pointer to an old page is
// kept. Returns false when scene, page or button is missing, or when the button is inactive or
// disabled; screen is then left untouched.
bool HomePlayButton::PlayButtonPoint(glm::vec2& screen) const {
    SceneMain* home = SceneMain::ins().get();
    auto* page = home ? home->gameObject()->GetComponentInChildren<SceneMainContent>() : nullptr;
    MButton* play = page ? page->_startButton.get() : nullptr;
    if (!play || !play->gameObject()->activeInHierarchy() || !play->interactable()) return false;
    auto* rt = dynamic_cast<engine::RectTransform*>(&play->transform());
    if (!rt) return false;
    // Must stay ahead of the next line, which reads the button's rectangle.
    engine::ui::Refresh();
    screen = rt->GetScreenRect().center();
    return true;
}
