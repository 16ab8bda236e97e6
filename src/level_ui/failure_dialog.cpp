/*
 * Runs the dialog shown when a level is lost: it pauses the game, offers a revive for gold or for
 * a rewarded ad, and otherwise lets the player go home or try again. The builder at the end
 * creates the node tree and hands its parts to FailureControl; Awake then loads the settings and
 * the revive row that Start, the refreshes and the click handlers read. Each way out passes the
 * one-shot latch in Leave, and both revives finish in _revive. Ads, alerts and tweens end later,
 * so their callbacks hold a Ref and test it before touching the dialog.
 */
#include "src/level_ui/failure_dialog.h"

#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/ui/canvas.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/core/util_helper.h"
#include "src/data/db.h"
#include "src/economy/shop_services.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/economy/player_manager.h"
#include "src/gameplay/config_or_defaults.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/neighbours.h"
#include "src/ui/hud_parts.h"
#include "src/level_ui/revive_manager.h"
#include "src/service/log_event.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/tween_mgr.h"
#include "src/ui/vibration_controller.h"
#include "src/level_ui/fail_offers.h"
#include "src/level_ui/prop_item.h"

using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Time::TimeUtils;


namespace GameScene {

namespace {

// Carries no state; it only gives the revive event a sender. _revive keeps one static instance, so
// the address passed to the dispatcher stays valid.
class ReviveEventSender : public Orvel::EventSystem::IEventSender {};

// Null when there is no manager or it has no level, so callers test the result and fall back to a
// count of 0.
Orvel::Tessarine::GamePlay::Game* LevelGame() {
    GameManager* gm = GameManager::Existing();
    return gm ? gm->LevelGame() : nullptr;
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (engine::GameObject* g = go.get()) g->SetActive(on);
}

// Seconds until the ad allowance refills: the player manager starts a new
// day at midnight UTC, so the countdown ends there too.
int SecondsToRefill() {
    // Rounds down to whole UTC days and adds one. With 86400 seconds a day, now = 200000 is day 2,
    // the next midnight is 259200 and the result 59200. Exactly at midnight the result is a full
    // day, not 0.
    const int64_t now = TimeUtils::TotalSeconds(TimeUtils::UtcNow());
    const int64_t next = (now / TimeUtils::SecondsPerDay + 1) * TimeUtils::SecondsPerDay;
    return static_cast<int>(std::max<int64_t>(0, next - now));
}

}  // namespace

// Must leave _reviveInfo and the item settings ready, because Start and RefreshAdShow read them
// without loading them again.
void FailureControl::Awake() {
    Global::HideBanner();
    _levelDataConst = Orvel::Tessarine::GamePlay::ConstOrDefaults<::LevelDataConst>();
    _isItemRevive = _levelDataConst->ItemReviveIsOpen == 1;
    // Set only while item revive is on, so users of _revivePropId check _isItemRevive as well.
    if (_isItemRevive) _revivePropId = _levelDataConst->ItemReviveChoose;
    DispatcherMgr::Emit("GamePause", true, std::string("Failure"));
    // The counterpart of the pause above, under the same "Failure" tag. _revive hands this
    // callback to _Close; the home and retry paths pass something else.
    if (DialogShow* dialog = pDialog.get())
        dialog->func_callback_close = [] { DispatcherMgr::Emit("GamePause", false, std::string("Failure")); };
    Orvel::Tessarine::GamePlay::Game* game = LevelGame();
    // The number of revives already used in this level picks the row, and with it price and added
    // time. No row leaves _reviveInfo null, which turns both revives off.
    _reviveInfo = ReviveManager::Instance().GetReviveInfo(game ? game->Statistics()._reviveCount : 0);
    if (_addTimes) _addTimes->text = engine::text::Format("+{0}s", _reviveInfo ? _reviveInfo->AddTimes : 0.0f);
}

void FailureControl::Start() {
    _reviveNeedGold = _reviveInfo ? _reviveInfo->GoldCost : 0;
    Orvel::Tessarine::GamePlay::Game* game = LevelGame();
    // A missing game counts as out of time; with time still on the clock the loss must come from
    // the full tray.
    isTimeOut = !(game && game->Timer() > 0);
    if (_outTime) _outTime->gameObject()->SetActive(isTimeOut);
    if (_collectFull) _collectFull->gameObject()->SetActive(!isTimeOut);

    // The close button stays hidden for the first 2 seconds. The alert holds a Ref to the button's
    // transform, and OnDestroy cancels it if the dialog goes first.
    if (engine::Transform* close = tfCloseBtn.get()) {
        close->gameObject()->SetActive(false);
        engine::Ref<engine::Transform> ref(close);
        _closeButtonTimeLeft = Orvel::Time::TimeManager::Instance()->SetupAlert(2.0f, this, [ref] {
            if (engine::Transform* t = ref.get()) t->gameObject()->SetActive(true);
        });
    }
    // The day check comes before the refresh, so that the ad numbers read there already belong to
    // the current day.
    PlayerManager::Instance().CheckLoginDate();
    RefreshAdShow();
    if (auto* haptics = Zentrel::Rollvan::Vibration::VibrationController::I()) haptics->ImpactH();
    if (AudioMgr* audio = AudioMgr::I()) {
        audio->PauseMusic();
        audio->PlaySound("fail");
    }
    // Kept as a callback because CloseClick runs it only after the interstitial and the closing of
    // the dialog.
    func_restart = [] {
        if (GameManager* gm = GameManager::Existing()) gm->ReplayGame(false);
    };
    if (_goldNumber) _goldNumber->text = std::to_string(_reviveNeedGold);
    // No revive row: nothing to sell, only giving up is offered.
    if (!_reviveInfo) {
        if (_goldRevive) _goldRevive->gameObject()->SetActive(false);
        if (adBtn) adBtn->gameObject()->SetActive(false);
    }
    // Started last: the routine reads isShowAdBtn and the ad button's active state, which the
    // lines above settle.
    StartRoutine(ShowAnimation());
}

// Brings the ad button, its counter and the countdown in line with the allowance: 0 means no ad
// revive, -1 no limit, and a positive number a daily quota. Runs from Start, after a rewarded ad
// and when the countdown ends.
void FailureControl::RefreshAdShow() {
    const int allowance = PlayerManager::Instance().GetMaxReviveAdCount();
    isShowAdBtn = allowance != 0 && _reviveInfo;
    if (adBtn) adBtn->gameObject()->SetActive(isShowAdBtn);
    if (free) free->gameObject()->SetActive(false);
    // Without an ad button the free gold strip stays hidden too, so its height is cut from the
    // background: 1320 - 150 = 1170 with the sizes built below. The flag keeps this to one time; a
    // second refresh would otherwise cut again, to 1020.
    if (!isShowAdBtn && _bg && free && !_bgShortened) {
        auto* bg = dynamic_cast<engine::RectTransform*>(&_bg->transform());
        auto* widget = dynamic_cast<engine::RectTransform*>(&free->transform());
        if (bg && widget) {
            bg->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, bg->rect().height - widget->rect().height);
            _bgShortened = true;
        }
    }
    if (_isItemRevive) {
        const bool hint = _revivePropId == static_cast<int>(PropID::Hint);
        SetActive(hintPropObject, hint);
        SetActive(backPropObject, !hint);
    }
    if (!isShowAdBtn || !adNumTex || !countdownTex) return;

    // Without user data no ads count as left, so a limited allowance shows the button disabled.
    const int left = DB::User ? DB::User->SurReviveAdNum() : 0;
    // The badge is the text's parent node, so hiding it removes number and background together
    // when there is no limit.
    if (engine::GameObject* counter = adNumTex->gameObject()->parent()) counter->SetActive(allowance != -1);
    if (allowance != -1) adNumTex->text = left < 0 ? "0" : std::to_string(left);
    // With an allowance of 3 and 2 left the button works and the countdown is hidden; with 0 left
    // the button is off and the countdown shows; with -1 the button works whatever the count.
    const bool usable = left > 0 || allowance == -1;
    // Note the two names: left is the number of ads, _left the latch. Once the dialog is being
    // left, a refresh must not bring the button back.
    adBtn->SetInteractable(usable && !_left);
    SetActive(_adTimeLeftRoot, allowance >= 0 && left <= 0);
    if (usable) return;

    // A refresh may come while an earlier countdown runs; two tweens would write to the same text.
    countdownTw.Kill(false);
    const int seconds = SecondsToRefill();
    engine::Ref<engine::Text> text = countdownTex;
    engine::Ref<FailureControl> self(this);
    countdownTex->text = Util::Helper::FormatTimer(seconds, "hh:mm:ss", false);
    // Counts from seconds to 0 over that same number of seconds. The linear ease is what makes one
    // step last one second; another curve would run fast or slow against the clock.
    countdownTw = TweenMgr::NumberTo(static_cast<float>(seconds), seconds, 0, [text](int value) {
                      if (engine::Text* t = text.get()) t->text = Util::Helper::FormatTimer(value, "hh:mm:ss", false);
                  })
                      .SetEase(engine::Ease::Linear)
                      .SetId(CountdownTweenId)
                      .OnComplete([self] {
                          FailureControl* dialog = self.get();
                          if (!dialog) return;
                          // Lets the new day take effect before the refresh reads the counters. If
                          // ads are still not usable, the refresh simply starts the next
                          // countdown.
                          PlayerManager::Instance().CheckLoginDate();
                          dialog->RefreshAdShow();
                      });
}

// The same rule as usable in RefreshAdShow; the two must change together, or re-enabling the
// buttons would disagree with the refresh.
bool FailureControl::AdUsable() const {
    const int allowance = PlayerManager::Instance().GetMaxReviveAdCount();
    return allowance == -1 || (DB::User && DB::User->SurReviveAdNum() > 0);
}

void FailureControl::UpdateButtonInteractable(bool interactable) {
    if (_goldRevive) _goldRevive->SetInteractable(interactable);
    // The ad button stays off while today's allowance is used up.
    if (adBtn) adBtn->SetInteractable(interactable && AdUsable());
}

// Plays the entrance in steps: the revive item's picture if there is one, then the buttons, then
// the sliding reason. The mask object is up throughout, about 2.8 seconds with the picture and 1
// second without.
engine::Routine FailureControl::ShowAnimation() {
    SetActive(maskObject, true);
    const PropID prop = static_cast<PropID>(_revivePropId);
    engine::GameObject* picture = prop == PropID::Hint ? hintPropObject.get() : backPropObject.get();
    // The picture needs item revive switched on and the item unlocked; otherwise the routine goes
    // straight to the buttons without the wait.
    if (_isItemRevive && GameManager::IsPropItemUnlock(prop) && picture) {
        picture->transform().SetLocalScale(glm::vec3(0.2f));
        TweenMgr::OwnKill(engine::Tween::Scale(&picture->transform(), 1.0f, 0.6f).SetEase(engine::Ease::OutBack));
        // The pop takes 0.6 seconds, so the picture stands at full size for about 1.2 more before
        // it is hidden.
        co_await engine::WaitForSeconds{1.8f};
    }
    SetActive(hintPropObject, false);
    SetActive(backPropObject, false);
    // The builder creates both revive buttons with alpha 0; without these fades they would stay
    // invisible.
    if (_goldRevive) {
        if (auto* group = _goldRevive->gameObject()->GetComponent<engine::CanvasGroup>()) TweenMgr::FadeGroup(group, 1.0f, 1.0f);
    }
    if (adBtn && adBtn->gameObject()->activeSelf()) {
        if (auto* group = adBtn->gameObject()->GetComponent<engine::CanvasGroup>()) TweenMgr::FadeGroup(group, 1.0f, 1.0f);
    }
    // Depends on the same flag as the cut in RefreshAdShow: where the strip is not shown, its part
    // of the background is gone.
    if (isShowAdBtn && free) {
        free->gameObject()->SetActive(true);
        engine::Ref<DialogShow> dialog = pDialog;
        // Lets the widget switch the close button off and on. It is set before Init so that the
        // widget has it from its first step.
        free->lockCloseBtn = [dialog](bool lock) {
            if (DialogShow* d = dialog.get())
                if (MButton* b = d->closeBtn.get()) b->SetInteractable(!lock);
        };
        free->Init();
    }
    auto& streak = engine::Service<Orvel::Tessarine::GamePlay::IVictoriesActivityMgr>::Get();
    streak.RefreshActivityStatus();
    SetActive(victoriesActivityTipObj, streak.ActivityStatus() == 1);
    UpdateAnimation();
    // As long as the button fades, so the mask goes down when they are complete.
    co_await engine::WaitForSeconds{1.0f};
    SetActive(maskObject, false);
}

// If gold blocks were collected, replaces the reason of the loss with their count: 1 second wait,
// 0.5 out, 1 second wait, 0.5 in, 3 seconds in all. With none collected the reason stays.
void FailureControl::UpdateAnimation() {
    const int count = engine::Service<Orvel::Tessarine::GamePlay::IGoldProductManager>::Get().CollectCount();
    if (count <= 0 || !_outTimeRoot || !_goldBlockRoot) return;
    _sequence.Kill(false);
    _sequence = engine::Sequence::Create();
    engine::Transform* reason = &_outTimeRoot->transform();
    engine::Transform* blocks = &_goldBlockRoot->transform();
    glm::vec3 out = reason->localPosition();
    // Only x changes. The reason is 860 wide, so at -900 its right edge is at -470, beyond the
    // clipped area's left edge at -440.
    out.x = -900;
    _sequence.AppendInterval(1.0f).Append(engine::Tween::LocalMove(reason, out, 0.5f));
    if (_goldBlockText) {
        // The count is passed as the argument of the translated text. The language entry may bring
        // its own font size; -1 means keep the present one.
        LanguageExtend::SetLKey(_goldBlockText.get(), "Language494", count);
        if (const auto* entry = Language::LanguageManager::Instance().GetLanguageDataByKey("Language494"))
            if (entry->fontSize != -1) _goldBlockText->fontSize = entry->fontSize;
    }
    if (_goldBlockCountText) _goldBlockCountText->text = std::to_string(count);
    glm::vec3 in = blocks->localPosition();
    in.x = 0;
    _sequence.AppendInterval(1.0f).Append(engine::Tween::LocalMove(blocks, in, 0.5f));
}

// True for the first caller only. It decides which of several clicks or a late ad result gets to
// act, so call it before any step that cannot be undone.
bool FailureControl::Leave() {
    if (_left) return false;
    _left = true;
    return true;
}

// Latches only once the gold is known to suffice. When it falls short, the buttons come back and
// the store opens, so the player can buy gold and click again.
void FailureControl::ClickGoldRevive(MButton* button) {
    if (_left || !_reviveInfo) return;
    UpdateButtonInteractable(false);
    if (!DB::Bag || DB::Bag->GetProp(PropID::Money) < _reviveNeedGold) {
        UpdateButtonInteractable(true);
        engine::Service<IStoresDialogs>::Get().PopStoreDialog(GiftTriggerType::Gold, false, false);
        return;
    }
    Leave();
    // The price is taken as a negative change, after the latch, so a second click cannot pay
    // twice.
    DB::Bag->Modify(PropID::Money, -_reviveNeedGold, RewardPlaceEnumName(RewardPlaceEnum::Revive), true, "");
    GameManager* gm = GameManager::Existing();
    if (gm) {
        gm->GameContinue();
        if (_isItemRevive) {
            gm->ReviveByProp(*_reviveInfo, static_cast<PropID>(_revivePropId), false);
        } else {
            gm->ReviveByGold(*_reviveInfo);
        }
    }
    DispatcherMgr::Emit("ReviveShowAddTime", _reviveInfo);
    Orvel::Tessarine::GamePlay::Game* game = LevelGame();
    _revive(button, "Gold", game ? game->Statistics()._reviveCount : 0);
    if (game) {
        Orvel::Tessarine::GamePlay::DynamicDifficultyManager::Instance().ChangeDifficultyInLevelWithType(
            Orvel::Tessarine::GamePlay::DynamicDifficultyManager::ChangeDifficultyType::Gold, game->CurrentStage() == 0);
    }
}

// Does not latch, since the ad may fail or be cancelled. The buttons are switched off meanwhile,
// and OnAdResult decides.
void FailureControl::ClickAdRevive(MButton* /*button*/) {
    if (_left || !_reviveInfo) return;
    UpdateButtonInteractable(false);
    engine::Ref<FailureControl> self(this);
    Global::ShowRewardedVideo(
        [self](const std::string& result) {
            if (FailureControl* dialog = self.get()) dialog->OnAdResult(result);
        },
        REWARD_PLACE::AdRevive);
}

void FailureControl::OnAdResult(const std::string& result) {
    // Left meanwhile (home, retry, another revive): the level is not ours to revive.
    if (_left) return;
    // Only "succ" earns the revive; any other result gives the buttons back and costs no
    // allowance.
    if (result != "succ") {
        UpdateButtonInteractable(true);
        return;
    }
    // Latched before the refresh below, which then keeps the ad button off even if ads remain.
    Leave();
    // Only a positive allowance is counted down; with -1 the stored number is left alone.
    if (PlayerManager::Instance().GetMaxReviveAdCount() > 0 && DB::User) DB::User->SurReviveAdNum(DB::User->SurReviveAdNum() - 1);
    RefreshAdShow();
    GameManager* gm = GameManager::Existing();
    if (gm) {
        gm->GameContinue();
        if (_isItemRevive) {
            gm->ReviveByProp(*_reviveInfo, static_cast<PropID>(_revivePropId), true);
        } else {
            gm->ReviveByAd(*_reviveInfo);
        }
    }
    DispatcherMgr::Emit("ReviveShowAddTime", _reviveInfo);
    Orvel::Tessarine::GamePlay::Game* game = LevelGame();
    _revive(adBtn.get(), "Ad", game ? game->Statistics()._reviveByAdCount : 0);
}

// The common end of both revives; the caller has latched and revived the level already. Type and
// count are used for the log only.
void FailureControl::_revive(MButton* /*button*/, const char* reviveType, int count) {
    Orvel::Tessarine::GamePlay::Game* game = LevelGame();
    // A won level has its fail count reset already.
    if (DB::User && game && !game->IsWon()) DB::User->LevelFailCount(DB::User->LevelFailCount() + 1);
    // A standard exception here is logged and not passed on, because the dialog must still close
    // and the pause end; otherwise the revived level would stay stopped.
    try {
        if (GameManager* gm = GameManager::Existing()) {
            gm->AddTime(static_cast<float>(cf_const::nReviveTime));
            gm->ResetPropCD();
        }
    } catch (const std::exception& e) {
        engine::LogError(std::string("FailureControl: revive: ") + e.what());
    }
    if (DialogShow* dialog = pDialog.get()) {
        dialog->_Close(dialog->func_callback_close);
    } else {
        // Without a DialogShow, does by hand what closing would do: end the pause and remove the
        // node.
        DispatcherMgr::Emit("GamePause", false, std::string("Failure"));
        engine::Destroy(gameObject());
    }
    try {
        if (AudioMgr* audio = AudioMgr::I()) audio->ResumeMusic();
        LogEvent::I().Level_Revive(reviveType, count);
        static ReviveEventSender sender;
        Orvel::EventSystem::EventDispatcher::DispatchEvent(
            &sender, Orvel::EventSystem::Witness<Orvel::Tessarine::GamePlay::LevelReviveEvent>::_, false);
    } catch (const std::exception& e) {
        engine::LogError(std::string("FailureControl: revive: ") + e.what());
    }
}

// Expects a latched dialog. The streak, the exit and the energy are settled at once; only closing
// and music wait for the interstitial. If the dialog component has gone by then, the node itself
// is destroyed if it still exists.
void FailureControl::GoHome() {
    engine::Service<Orvel::Tessarine::GamePlay::IVictoriesActivityMgr>::Get().SetData(false);
    if (GameManager* gm = GameManager::Existing()) gm->ExitGame(false);
    engine::Service<IEnergyManager>::Get().ConsumeEnergy();
    engine::Ref<DialogShow> dialog = pDialog;
    engine::Ref<engine::GameObject> self(gameObject());
    Global::ShowLvInterstitial([dialog, self](const std::string&) {
        if (DialogShow* d = dialog.get()) {
            d->_Close(nullptr);
        } else if (engine::GameObject* go = self.get()) {
            engine::Destroy(go);
        }
        if (AudioMgr* audio = AudioMgr::I()) audio->ResumeMusic();
    });
}

void FailureControl::ClickGoHome(MButton* button) {
    if (!Leave()) return;
    // UpdateButtonInteractable covers just the two revive buttons, so the clicked one is switched
    // off separately.
    if (button) button->SetInteractable(false);
    UpdateButtonInteractable(false);
    GoHome();
}

// Has three outcomes, tried in order: the failure pack, going home when no energy is left, and
// otherwise a restart of the level.
void FailureControl::CloseClick(MButton* button) {
    if (!Leave()) return;
    if (button) button->SetInteractable(false);
    UpdateButtonInteractable(false);
    // Giving up after the day's n-th loss in a row offers the failure pack
    // first, at most consecutiveFailPopCount times a UTC day; the offer's own
    // close then gives the level up.
    IGiftManager& gifts = engine::Service<IGiftManager>::Get();
    if (gifts.IsShowConsecutiveBox() && gifts.ConsecutiveFailOpenCount() < cf_const::consecutiveFailPopCount &&
        gifts.GetGiftInfo()) {
        // Counted when the offer opens, whether or not the pack is bought.
        gifts.ConsecutiveFailCountAdd();
        if (DialogShow* d = pDialog.get()) d->_Close(nullptr);
        SceneMgr::AddTopNode<ConsecutiveFailBox>(ConsecutiveFailBox::TemplatePath);
        return;
    }
    if (!engine::Service<IEnergyManager>::Get().HasEnergy()) {
        GoHome();
        return;
    }
    engine::Ref<DialogShow> dialog = pDialog;
    // Copied out of the dialog, because the callback below must be able to restart even when the
    // dialog no longer exists.
    std::function<void()> restart = func_restart;
    Global::ShowLvInterstitial([dialog, restart](const std::string&) {
        // Unlike in GoHome, streak and energy are charged only when the interstitial reports back,
        // just before the restart.
        engine::Service<Orvel::Tessarine::GamePlay::IVictoriesActivityMgr>::Get().SetData(false);
        engine::Service<IEnergyManager>::Get().ConsumeEnergy();
        if (DialogShow* d = dialog.get()) {
            d->_Close(restart);
        } else if (restart) {
            restart();
        }
    });
}

// Stops whatever could still write to the dialog's nodes: the slide, the countdown and the pending
// close button alert. When no time manager exists, there is nothing to cancel.
void FailureControl::OnDestroy() {
    _sequence.Kill(false);
    if (_outTimeRoot) engine::Tweens::KillTarget(engine::Ref<engine::Object>(&_outTimeRoot->transform()));
    if (_goldBlockRoot) engine::Tweens::KillTarget(engine::Ref<engine::Object>(&_goldBlockRoot->transform()));
    countdownTw.Kill(false);
    if (auto* alerts = Orvel::Time::TimeManager::Existing()) alerts->CancelAlert(_closeButtonTimeLeft);
}

}  // namespace GameScene

namespace {

using namespace HudParts;
using engine::GameObject;

// A node placed from the top edge of its parent, so a shorter background
// cuts only the bottom.
GameObject* TopNode(const std::string& name, GameObject* parent, glm::vec2 size, glm::vec2 pos) {
    GameObject* go = Node(name, parent, size, pos);
    auto& rt = static_cast<engine::RectTransform&>(go->transform());
    rt.SetAnchorMin({0.5f, 1.0f});
    rt.SetAnchorMax({0.5f, 1.0f});
    return go;
}

// Leaves the node invisible; whoever uses it must fade the group in later, as ShowAnimation does.
engine::CanvasGroup* FadedIn(GameObject* go) {
    auto* group = go->AddComponent<engine::CanvasGroup>();
    group->alpha = 0.0f;
    return group;
}

// Builds the tree in code and stores each part in the field FailureControl reads. Positions are
// relative to the parent's centre, except for the background.
void BuildFailureDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* dialog = root.AddComponent<DialogShow>();
    auto* fail = root.AddComponent<GameScene::FailureControl>();
    fail->pDialog = dialog;

    GameObject* panel = Node("Root", &root, {940, 1320}, {0, 20});
    dialog->tfRoot = &panel->transform();
    GameObject* bg = TopNode("Bg", panel, {940, 1320}, {0, -660});
    auto& bgRt = static_cast<engine::RectTransform&>(bg->transform());
    // With the pivot on the top edge, RefreshAdShow's smaller height moves only the bottom edge
    // up.
    bgRt.SetPivot({0.5f, 1.0f});
    bgRt.SetAnchoredPosition({0, 0});
    fail->_bg = Picture(bg, "ui_panel_rim", kPanelEdge, true, kSliced);
    GameObject* face = GameObject::Create("Face", bg);
    Stretch(*face);
    // Insets the face by 10 on each side, 920 by 1300 inside 940 by 1320, so the picture behind
    // shows as a rim.
    static_cast<engine::RectTransform&>(face->transform()).SetOffsetMin({10, 10});
    static_cast<engine::RectTransform&>(face->transform()).SetOffsetMax({-10, -10});
    Picture(face, "ui_panel", kPanel, false, kSliced);

    Keyed(TextNode("Title", panel, {760, 110}, {0, 570}, "Level Failed", 72, kTitle), "Language1201");

    GameObject* slide = Node("ReasonArea", panel, {880, 170}, {0, 420});
    // Clips the slide area, which hides the reason and the gold blocks while they are parked to
    // the side.
    slide->AddComponent<engine::RectMask2D>();
    GameObject* reason = Node("ReasonRoot", slide, {860, 150}, {0, 0});
    fail->_outTimeRoot = reason;
    // Shares its place with the text below; Start leaves exactly one of the two active.
    fail->_outTime = TextNode("OutTime", reason, {820, 120}, {0, 0}, "Out of time!", 60, kRed);
    Keyed(fail->_outTime.get(), "Language1202");
    fail->_collectFull = TextNode("CollectFull", reason, {820, 120}, {0, 0}, "The tray is full!", 60, kRed);
    Keyed(fail->_collectFull.get(), "Language1203");

    // Waits outside the clipped area: centred at 1100 and 860 wide, it begins at 670, past the
    // edge at 440. UpdateAnimation moves it to 0.
    GameObject* blocks = Node("GoldBlockRoot", slide, {860, 150}, {1100, 0});
    fail->_goldBlockRoot = blocks;
    Picture(Node("GoldBlockIcon", blocks, {110, 110}, {-360, 0}), "icon_gold_block", kGold, false, kSliced);
    fail->_goldBlockCountText = TextNode("GoldBlockCount", blocks, {110, 60}, {-360, -60}, "0", 40, kTitle);
    fail->_goldBlockText = TextNode("GoldBlockText", blocks, {660, 140}, {70, 0}, "", 42, kBody);
    Keyed(fail->_goldBlockText.get(), "Language494")->bAwake = false;

    GameObject* time = Node("TimeRoot", panel, {400, 120}, {-60, 270});
    Picture(Node("Clock", time, {100, 100}, {-120, 0}), "icon_clock", kDialogBlue, false, kSliced);
    fail->_addTimes = TextNode("AddTimes", time, {240, 100}, {60, 0}, "+0s", 64, kDialogBlue);
    fail->hintPropObject = Node("HintProp", panel, {120, 120}, {230, 270});
    SetPropIcon(Picture(fail->hintPropObject.get(), "", kWhite, false, kSliced), static_cast<int>(PropID::Hint));
    fail->hintPropObject->SetActive(false);
    fail->backPropObject = Node("BackProp", panel, {120, 120}, {230, 270});
    SetPropIcon(Picture(fail->backPropObject.get(), "", kWhite, false, kSliced), static_cast<int>(PropID::Back));
    fail->backPropObject->SetActive(false);

    engine::Text* goldLabel = nullptr;
    fail->_goldRevive = Button(panel, "GoldReviveBtn", {660, 170}, {0, 90}, kGreen, "Revive", &goldLabel, kDialogButton);
    Keyed(goldLabel, "Language1206");
    // Makes room for the price: at 360 wide the label ends at 70, the icon begins at 110 and the
    // number ends at 330, the button's right edge.
    goldLabel->gameObject()->transform().SetLocalPosition({-110, 4, 0});
    static_cast<engine::RectTransform&>(goldLabel->gameObject()->transform()).SetSizeDelta({360, 120});
    Picture(Node("GoldIcon", fail->_goldRevive->gameObject(), {80, 80}, {150, 4}), "icon_gold", kGold, false, kSliced);
    fail->_goldNumber = TextNode("GoldNumber", fail->_goldRevive->gameObject(), {160, 100}, {250, 4}, "0", 56, kWhite);
    FadedIn(fail->_goldRevive->gameObject());

    engine::Text* adLabel = nullptr;
    fail->adBtn = Button(panel, "AdReviveBtn", {660, 170}, {0, -110}, kDialogBlue, "Revive", &adLabel, kDialogButton);
    Keyed(adLabel, "Language1206");
    adLabel->gameObject()->transform().SetLocalPosition({-60, 4, 0});
    Picture(Node("AdIcon", fail->adBtn->gameObject(), {90, 70}, {220, 4}), "icon_video", kWhite, false, kSliced);
    // The number must stay a direct child of this badge, since RefreshAdShow hides the badge
    // through the text's parent.
    GameObject* counter = Node("AdNum", fail->adBtn->gameObject(), {76, 76}, {318, 62});
    Picture(counter, "ui_badge", kRed, false, kSliced);
    fail->adNumTex = TextNode("AdNumText", counter, {70, 70}, {0, 0}, "0", 40, kWhite);
    FadedIn(fail->adBtn->gameObject());

    GameObject* countdown = Node("AdTimeLeftRoot", panel, {660, 80}, {0, -235});
    Picture(Node("Clock", countdown, {60, 60}, {-150, 0}), "icon_clock", kBody, false, kSliced);
    fail->countdownTex = TextNode("Countdown", countdown, {260, 70}, {30, 0}, "00:00:00", 46, kBody);
    fail->_adTimeLeftRoot = countdown;
    countdown->SetActive(false);

    fail->victoriesActivityTipObj = Node("VictoriesTip", panel, {820, 80}, {0, -310});
    Keyed(Label(fail->victoriesActivityTipObj.get(), "Your winning streak ends if you give up.", 38, kRed), "Language1204");
    fail->victoriesActivityTipObj->SetActive(false);

    engine::Text* homeLabel = nullptr;
    MButton* home = Button(panel, "HomeBtn", {440, 140}, {0, -420}, kOrange, "Home", &homeLabel, kDialogButton);
    Keyed(homeLabel, "Language1205");

    // Sits lowest in the panel, from -495 to -645. When the background is cut by 150 it ends at
    // -510, still below the home button's edge at -490.
    GameObject* freeGold = Node("FreeGold", panel, {820, 150}, {0, -570});
    Picture(freeGold, "ui_panel", kWhite, false, kSliced);
    Keyed(TextNode("Text", freeGold, {400, 100}, {-200, 0}, "Free gold", 44, kBody), "Language1209");
    auto* freeWidget = freeGold->AddComponent<FreeGold>();
    freeWidget->group = freeGold->AddComponent<engine::CanvasGroup>();
    freeWidget->numTex = TextNode("NumText", freeGold, {90, 80}, {30, 0}, "", 44, kBody);
    engine::Text* freeLabel = nullptr;
    freeWidget->adBtn = Button(freeGold, "AdBtn", {250, 120}, {240, 0}, kGreen, "", &freeLabel, kDialogButton);
    freeWidget->rewardTex = freeLabel;
    Picture(Node("Icon", freeWidget->adBtn->gameObject(), {60, 46}, {-80, 4}), "icon_video", kWhite, false, kSliced);
    fail->free = freeWidget;
    freeGold->SetActive(false);

    MButton* close = Button(panel, "CloseBtn", {112, 112}, {430, 620}, kRed, "X", nullptr, kDialogButton);
    // The same button is kept twice: Start hides and shows it through this transform, while the
    // free gold lock reaches it through the dialog's closeBtn.
    fail->tfCloseBtn = &close->transform();
    dialog->closeBtn = close;

    GameObject* inputMask = GameObject::Create("InputMask", &root);
    Stretch(*inputMask);
    Picture(inputMask, "", {0, 0, 0, 0}, true, kSliced);
    fail->maskObject = inputMask;
    inputMask->SetActive(false);

    // The handlers share one Ref, so a click after the control is gone does nothing.
    engine::Ref<GameScene::FailureControl> ref(fail);
    fail->_goldRevive->onClick.Add([ref](MButton* b) { if (ref) ref->ClickGoldRevive(b); });
    fail->adBtn->onClick.Add([ref](MButton* b) { if (ref) ref->ClickAdRevive(b); });
    home->onClick.Add([ref](MButton* b) { if (ref) ref->ClickGoHome(b); });
    close->onClick.Add([ref](MButton* b) { if (ref) ref->CloseClick(b); });
}

// Being a static object, it ties the builder to the template path during static initialisation,
// before any dialog is asked for.
const engine::TemplateRegistration failureDialog(GameScene::FailureControl::TemplatePath, BuildFailureDialog);

}  // namespace
