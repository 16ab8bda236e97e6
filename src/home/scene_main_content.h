// The home tab's page: the level to play, the play button, the entrances
// of offers and activities, and the entry pop-up queue. Each time the page
// becomes active while the home shows, it refills the shared queue from
// the features' own rules, gives the visit a fresh budget of
// max(1, maxPopupCount) pop-ups and opens the first; each "Popup_Closed"
// opens the next, until the queue is empty or the budget is spent (then
// the rest is dropped). Nothing opens while layer 3 holds a content or a
// dialog is showing.
//
// A new page runs creation, activation (the queue), then its first frame
// (texts, the team lives request), in that order. Entries it queued die
// with it: a later pop drops them unrun, without spending budget.
//
// Main thread only.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_consts.h"
#include "src/core/event_system.h"
#include "src/gameplay/level_start.h"
#include "src/social/account_panels.h"
#include "src/ui/mbutton.h"

class SceneMainContent : public engine::Component {
public:
    static constexpr const char* Path = "Prefabs/UI/Home/HomeLayer";
    static constexpr int MinPopupCount = 1;
    static constexpr const char* LoginDialogBoxPath = LoginBox::TemplatePath;
    static constexpr const char* GoldBlockBoxPath = "Prefabs/UI/GoldBlock/GoldBlockBox";

    engine::Ref<MButton> adsBtnObj;
    engine::Ref<engine::GameObject> victoriesActivityEntrance;
    engine::Ref<engine::Transform> trfTopBottom;
    engine::Ref<MButton> _treasureChainOpenButton;
    engine::Ref<engine::Transform> _logoRoot, _battlepassRoot;
    engine::Ref<engine::Image> _highGiftIcon, _lowGiftIcon, _winingStreakIcon;
    // Where the current gifts' buttons go (GiftButtonsBox).
    engine::Ref<engine::Transform> _giftButtonsRoot;
    engine::Ref<engine::Text> _continueLevel;
    engine::Ref<MButton> _startButton, _continueButton;
    engine::Ref<engine::GameObject> _starActivity;
    engine::Ref<engine::GameObject> _goldBlockProgressBar;
    engine::Ref<MButton> _battlePassButton;
    engine::Ref<engine::Text> ttLevel;
    engine::Ref<MButton> btnPig;
    std::shared_ptr<const GiftConst> _giftConst;
    int _popupCount = 0;
    bool _showLoginDialog = false;

    void StartGame();
    void ContinueGame();
    void ClickBtnAds(MButton* button);
    void ClickBtnPig(MButton* button);
    void OpenBattlePassView();
    void UpdateShowPopDialog();
    void CheckPopup();
    void ResetPopupData();
    void _UpdateUI();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void RefreshAdsIcon();
    void ShowVictoriesActivity(bool isDirectEjectActivityDialog);
    // Openers this page owns; they die with it.
    void OpenBattlePassGuide();
    void PlayGoldBlockAnimation();
    void OpenVictoriesStartNotice();
    void OpenVictoriesDialog();
    // Openers of shared owners, queued once however many pages push them.
    static void OpenLoginDialogBox();
    static void OpenGoldBlockBox();

    void OnBuySuccess(std::any storeInfo);
    void OnChangeModuleEnd(int tag);
    void OnAccountDataSynced();

    Orvel::EventSystem::EventSubscriber _subscriber;
};

// The bot's view of the play button: the live page's start button.
class HomePlayButton final : public Orvel::Tessarine::GamePlay::IHomePlayButton {
public:
    bool PlayButtonPoint(glm::vec2& screen) const override;
};
