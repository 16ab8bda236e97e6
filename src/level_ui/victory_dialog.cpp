/*
 * Builds the level-won dialog from a registered template and runs it until the player goes on or
 * goes home. The builder lays out plate, buttons, multiplier bar and banners and wires their
 * clicks to the controller. On start the controller reads the star count, then the level chest
 * service calls back to open the panel, pick the buttons and lift the animation mask. Clicks that
 * leave take a click latch first and a leaving latch when the close begins. A rewarded video pays
 * straight into the player's data; the star flight after it is display that ends in the same exit.
 */
#include "src/level_ui/victory_dialog.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "engine/time/time.h"
#include "engine/tween/ease.h"
#include "src/config/cf_const.h"
#include "src/config/config_consts.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/shop_services.h"
#include "src/economy/store_ref.h"
#include "src/service/log_event.h"
#include "src/economy/global.h"
#include "src/economy/player_manager.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/level_ui/level_effects.h"
#include "src/level_ui/product_unlock_dialogs.h"
#include "src/ui/hud_parts.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/scene_mgr.h"

using Orvel::Tessarine::GamePlay::GameManager;

// Hands out the slot itself by reference, so Awake can store the new dialog in it and OnDestroy
// can empty it. Callers have to test the ref, which is empty while no dialog is up.
engine::Ref<VictoryControl>& VictoryControl::instance() {
    static engine::ResetSlot<engine::Ref<VictoryControl>> slot;
    return *slot;
}

namespace {

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (engine::GameObject* g = go.get()) g->SetActive(on);
}

// A missing object counts as inactive, so the height calculation can ask about parts that were not
// wired.
bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }

// Without user data this gives 0, which makes the next level 1 and keeps the star ad hidden.
int MaxPassedLevel() { return DB::User ? DB::User->MaxPassedLevel() : 0; }

// The "after the close motion" steps every way out shares.
void AfterLeaving() {
    // Undoes what opening did: Start paused the music and Awake sent GamePause with true. The
    // "Victory" tag is the same in both events, so keep the two in step.
    if (AudioMgr* audio = AudioMgr::I()) audio->ResumeMusic();
    DispatcherMgr::Emit("GamePause", false, std::string("Victory"));
}

// Runs the follow-up after the dialog's close when there is a DialogShow to close. Without one the
// object is destroyed and the follow-up runs at once, so leaving still works. The follow-up must
// not rely on the dialog, which may be gone by then.
void CloseThen(const engine::Ref<DialogShow>& dialog, const engine::Ref<engine::GameObject>& self,
               std::function<void()> then) {
    if (DialogShow* d = dialog.get()) {
        d->_Close(std::move(then));
        return;
    }
    if (engine::GameObject* go = self.get()) engine::Destroy(go);
    if (then) then();
}

}  // namespace

// ---- banners --------------------------------------------------------------------

bool VictoriesActivityBanner::Show() {
    // With 12 levels passed the next is 13, and 13 % 10 = 3, so the banner may show; with 13
    // passed it is 14 and the activity service isn't even asked.
    const int next = (MaxPassedLevel() + 1) % 10;
    const bool show = (next == 3 || next == 6 || next == 9) &&
                      engine::Service<Orvel::Tessarine::GamePlay::IVictoriesActivityMgr>::Get().ActivityStatus() == 1;
    gameObject()->SetActive(show);
    return show;
}

// The button goes dead before the action runs, so a second tap cannot start it again. goAction is
// set by ShowButtonState at the moment this banner is chosen.
void VictoriesActivityBanner::ClickGo(MButton* button) {
    if (button) button->SetInteractable(false);
    if (goAction) goAction();
}

void AdFreeBanner::BuyAdFree() {
    auto gift = ConfigManager::Instance().GetConfig<GiftConst>();
    // The store row is looked up afresh on each click instead of being kept from ShowAdsBanner. A
    // missing config gives a null row, and both that and a row without a gift end quietly below.
    std::shared_ptr<StoreInfo> info = gift ? StoreRef::Find(gift->AdStoreIndex) : nullptr;
    if (!info || !info->Gift) return;
    engine::Service<IGiftPop>::Get().pop(false, info->Gift->Id, *info, true);
}

void AdFreeBanner::ShowAdsBanner() {
    auto gift = ConfigManager::Instance().GetConfig<GiftConst>();
    std::shared_ptr<StoreInfo> info = gift ? StoreRef::Find(gift->AdStoreIndex) : nullptr;
    const bool adFree = DB::User && DB::User->AdFree();
    // gift is safe to read here because info can be non-null only when gift was found. The
    // comparison is strict: with UnlockNoAdsLv at 20, 19 passed gives 20 > 20 and stays hidden,
    // while 20 passed gives 21 and shows.
    const bool show = info && !adFree && MaxPassedLevel() + 1 > gift->UnlockNoAdsLv;
    gameObject()->SetActive(show);
    if (!show) return;
    std::string gold = "0";
    if (info->Gift) {
        // Items: id:count pairs joined by "|"; the first of item 0 (gold)
        // gives its count as written.
        const std::string& items = info->Gift->Items;
        // Worked example: "3:1|0:500|0:20" skips "3:1", since its id is 3, takes "500" from the
        // second part and stops there. Empty text yields one part without a colon, so the gold
        // stays "0".
        size_t start = 0;
        while (start <= items.size()) {
            // The last part has no "|" after it and find returns npos. Clamping to the length
            // makes the next start size + 1, which ends the loop; an unclamped npos + 1 would wrap
            // to 0 and scan forever.
            const size_t end = std::min(items.find('|', start), items.size());
            const std::string part = items.substr(start, end - start);
            const size_t colon = part.find(':');
            int id = -1;
            if (colon != std::string::npos && engine::text::TryParseInt(part.substr(0, colon), id) && id == 0) {
                gold = part.substr(colon + 1);
                break;
            }
            start = end + 1;
        }
    }
    if (goldText) goldText->text = gold;
    if (priceText) priceText->text = info->Price;
}

// ---- the dialog -------------------------------------------------------------------

void ILevelChest::OnVictoryStarted(VictoryControl& dialog) {
    // Called from the dialog's Start. The hide event needs a listener already in place, which is
    // why the dialog subscribes in Awake. An override has to make these calls itself, at once or
    // later, or the panel stays shut under its mask.
    dialog.SetBgHeight(true);
    dialog.ShowButtonState(true);
    DispatcherMgr::Emit("HideVictoryAnimationMask");
}

void VictoryControl::Awake() {
    Global::HideBanner();
    DispatcherMgr::Emit("GamePause", true, std::string("Victory"));
    instance() = this;
    if (LeftRightMoveAdsCtl* bar = adsCrl.get()) {
        // The bar's callback holds a ref and tests it on each call, so a bar that reports after
        // the dialog is gone does no harm. Each report replaces adMultiple, the value ClickAdBtn
        // later pays by.
        engine::Ref<VictoryControl> self(this);
        bar->cback = [self](float v) {
            VictoryControl* dialog = self.get();
            if (!dialog) return;
            dialog->adMultiple = v;
            if (dialog->adMultipleTex) dialog->adMultipleTex->text = engine::text::Format("X{0}", v);
        };
    }
    SetActive(_animationMask, true);
    DispatcherMgr::On("HideVictoryAnimationMask", this, &VictoryControl::HideVictoryAnimationMask);
}

void VictoryControl::Start() {
    isPlayRewardAd = false;
    if (AudioMgr* audio = AudioMgr::I()) {
        audio->PauseMusic();
        audio->PlaySound("victory");
    }
    GameManager* gm = GameManager::Existing();
    // Without a running level the dialog still opens, with 0 stars. This count is the base for the
    // ad payout, the flight's count-up and the chest check, so it is set before the chest service
    // lets the player click.
    starNum = gm && gm->LevelGame() ? gm->LevelGame()->StarCount() : 0;
    if (starTex) starTex->text = std::to_string(starNum);
    SetActive(_battlePassLevelTitle, engine::Service<Orvel::Tessarine::GamePlay::IBattlePassManager>::Get().IsLevelUp());
    SetContentHeightWithUnlockProgress();
    engine::Service<ILevelChest>::Get().OnVictoryStarted(*this);
}

// Runs on the HideVictoryAnimationMask event, so whoever finishes the opening animation decides
// when the star sound plays and the mask goes.
void VictoryControl::HideVictoryAnimationMask() {
    if (AudioMgr* audio = AudioMgr::I()) audio->PlaySound("victory_star");
    SetActive(_animationMask, false);
}

// Places and opens the panel. The template sets bStartOpen to false, so this call is what opens
// it. The offer begins at ShowAdLevel: 5 levels passed gives the lower position, 6 the higher one.
// ShowButtonState repeats the same test and must be passed the same flag, or the position and the
// buttons will not match.
void VictoryControl::SetBgHeight(bool isShowAd) {
    const bool offer = isShowAd && MaxPassedLevel() >= ShowAdLevel;
    if (engine::RectTransform* root = _dialogRoot.get())
        root->SetAnchoredPosition({root->anchoredPosition().x, offer ? 25.0f : -100.0f});
    if (DialogShow* dialog = pDialog.get()) dialog->Open(offer ? -77.0f : -118.0f, nullptr);
}

// Picks one of two button sets: the large next button alone, or the ad button with its bar and the
// plain next button. Afterwards it picks at most one banner, in a fixed order of priority where
// the first match returns.
void VictoryControl::ShowButtonState(bool isShowAd) {
    SetActive(homeBtn, true);
    const bool withBg = !(isShowAd && MaxPassedLevel() >= ShowAdLevel);
    SetActive(hasBgNextBtn, withBg);
    SetActive(adBtn, !withBg);
    SetActive(LeftRightMoveAdsObj, !withBg);
    SetActive(noBgNextBtn, !withBg);
    // Has to follow the switches above, because the height depends on whether the multiplier bar
    // is active.
    SetContentHeightWithUnlockProgress();

    const int passed = PlayerManager::Instance().MaxPassedLevel();
    auto ads = ConfigManager::Instance().GetConfig<AdsConst>();
    // On the level just before interstitials unlock, the no-ads offer takes the banner place
    // alone. The return holds even if ShowAdsBanner decides to stay hidden, so no other banner
    // fills the gap.
    if (ads && passed + 1 == ads->InterstitialUnlockLv) {
        if (_adFreeBanner) _adFreeBanner->ShowAdsBanner();
        return;
    }
    // The pass banner comes up after even levels. With 12 passed it wins over the activity banner,
    // although 13 ends in 3; with 15 passed it is skipped, and 16, ending in 6, leaves the place
    // to the activity.
    if (engine::Service<Orvel::Tessarine::GamePlay::IBattlePassManager>::Get().ShowBanner() && passed % 2 == 0) {
        if (_battlePassActivityBanner) _battlePassActivityBanner->gameObject()->SetActive(true);
        return;
    }
    if (pVictoriesActivity && pVictoriesActivity->Show()) {
        engine::Ref<VictoryControl> self(this);
        // Takes the same click latch as LeaveClicked, but without a button to disable, as ClickGo
        // has done that already. The scene data is set before ReturnHome so that it is in place
        // whichever way the exit runs.
        pVictoriesActivity->goAction = [self] {
            VictoryControl* dialog = self.get();
            if (!dialog || dialog->_leaving || dialog->_leaveClicked) return;
            dialog->_leaveClicked = true;
            SceneMgr::SetData("VictoriesActivity");
            dialog->ReturnHome(cf_const::victoriesActivityBannerJumpHomeLookAd);
        };
        return;
    }
    if (_adFreeBanner) _adFreeBanner->ShowAdsBanner();
}

// Works from the default heights each time instead of adding to the current ones, so repeated
// calls don't pile up. The plate is 415 alone, 415 + 145 = 560 with the multiplier bar, and 560 +
// 48 = 608 with the unlock progress too; in that last case the box goes from 145 to 145 + 68 =
// 213.
void VictoryControl::SetContentHeightWithUnlockProgress() {
    float box = _contentBoxDefaultHeight;
    float content = _contentDefaultHeight;
    if (Active(UnlockProgressObj)) {
        box += _contentUnLockBoxAddHeight;
        content += _contentUnLockAddHeight;
    }
    if (BoxContentTf) BoxContentTf->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, box);
    if (Active(LeftRightMoveAdsObj)) content += _contentMoveAdsHeight;
    if (ContentTf) ContentTf->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, content);
}

// Marks the click at once, while _leaving is set later, when the close really starts. An
// interstitial can run between the two, and NextGame and ReturnHome test only _leaving so that the
// click that took this latch can still get through.
bool VictoryControl::LeaveClicked(MButton* button) {
    if (_leaving || _leaveClicked) return false;
    _leaveClicked = true;
    if (button) button->SetInteractable(false);
    return true;
}

// Does not take the click latch: next and home keep working while the video runs, and a failed
// video leaves the dialog usable. Stars and multiple are copied at the click so the payout needs
// nothing from the dialog.
void VictoryControl::ClickAdBtn(MButton* button) {
    if (_leaving || _leaveClicked) return;
    if (adsCrl) adsCrl->SetStop();
    if (button) button->SetInteractable(false);
    engine::Ref<VictoryControl> self(this);
    const int stars = starNum;
    const float multiple = adMultiple;
    Global::ShowRewardedVideo(
        [self, stars, multiple](const std::string& result) {
            VictoryControl* dialog = self.get();
            if (result != "succ") {
                // Any result but "succ" pays nothing and gives the button back for another try.
                if (dialog && dialog->adBtn)
                    if (auto* b = dialog->adBtn->GetComponent<MButton>()) b->SetInteractable(true);
                return;
            }
            // Paid out: the stars are the player's even when the dialog went still.
            const int extra = static_cast<int>((multiple - 1) * static_cast<float>(stars));
            if (DB::User) {
                DB::User->SumStar(DB::User->SumStar() + extra);
                DB::User->AddMonthIssueSumStar(extra);
            }
            if (DB::Bag) DB::Bag->Modify(PropID::Star, extra, RewardPlaceEnumName(RewardPlaceEnum::Game), true, "");
            engine::Service<Orvel::Tessarine::GamePlay::IRankManager>::Get().UploadStarRank();
            engine::Service<Orvel::Tessarine::GamePlay::IStarActivityManager>::Get().AddPoint(extra);
            // Everything above is already granted, so stopping here costs the player only the
            // animation. FlyStars and the steps after it use starTex, which is why it is tested
            // here.
            if (!dialog || !dialog->starTex || dialog->_leaving || dialog->_leaveClicked) return;
            dialog->isPlayRewardAd = true;
            dialog->FlyStars(extra);
        },
        REWARD_PLACE::AdStarDouble);
}

// Splits the extra stars over 1 to 50 flying icons, about one for each 20. With 130 extra there
// are 6 icons worth 130 / 6 = 21 each, 126 together; the 4 left over appear when OnStarArrived
// writes the exact total. Fewer than 20 extra still send one icon.
void VictoryControl::FlyStars(int extra) {
    const int n = std::clamp(extra / 20, 1, 50);
    _starsInFlight = n;
    _starOne = extra / n;
    _starShown = starNum;
    engine::Transform* dialogTf = &transform();
    // Both ends of the path are turned into the dialog's local space, since the icons are created
    // as its children and moved by local position.
    const glm::vec3 b = adBtn ? dialogTf->InverseTransformPoint(adBtn->transform().position()) : glm::vec3(0);
    engine::GameObject* target = starTex->gameObject()->parent();
    const glm::vec3 e = target ? dialogTf->InverseTransformPoint(target->transform().position()) : glm::vec3(0);
    for (int i = 0; i < n; ++i) {
        engine::GameObject* star = spStar ? engine::Instantiate(spStar, gameObject()) : nullptr;
        if (!star) {
            // An icon that cannot be created is taken off the count, otherwise the last arrival
            // would never bring it to zero and the dialog would wait forever.
            --_starsInFlight;
            continue;
        }
        // Stays hidden until its own start time. The starts are 0.01 s apart, so the 50th icon
        // sets off after 0.49 s.
        star->SetActive(false);
        star->transform().SetLocalScale(glm::vec3(0.6f));
        star->transform().SetLocalPosition(b);
        const float r = engine::Random::Range(-100.0f, 100.0f);
        // The bend point lies halfway across, shifted by up to 100 either way, and at the target's
        // height, so the icons spread out on their way to the counter.
        const glm::vec3 control{b.x + (e.x - b.x) * 0.5f + r, e.y, 0};
        const float duration = engine::Random::Range(0.5f, 1.2f);
        engine::Ref<engine::GameObject> ref(star);
        engine::Ref<VictoryControl> self(this);
        engine::Sequence seq = engine::Sequence::Create();
        seq.AppendInterval(static_cast<float>(i) * 0.01f)
            .AppendCallback([ref] {
                if (engine::GameObject* s = ref.get()) s->SetActive(true);
            })
            .Append(engine::Tween::LocalBezierMove(&star->transform(), control, e, duration))
            .SetEase(engine::Ease::InQuad)
            .OnComplete([self, ref] {
                if (VictoryControl* dialog = self.get()) dialog->OnStarArrived(ref);
            });
        // Kept so that OnDestroy can stop flights that are still under way.
        _starAnimationList.push_back(seq);
    }
    // When no icon could be made, no tween will report back, so the final step is called directly
    // with an empty ref.
    if (_starsInFlight <= 0) OnStarArrived(engine::Ref<engine::GameObject>());
}

// Counts one arrival. Each icon adds its share to the shown number; the last one, or the empty
// call from FlyStars, goes on to write the total and leave.
void VictoryControl::OnStarArrived(engine::Ref<engine::GameObject> star) {
    if (!starTex) return;
    if (engine::GameObject* s = star.get()) {
        engine::Destroy(s);
        _starShown += _starOne;
        starTex->text = std::to_string(_starShown);
    }
    if (--_starsInFlight > 0) return;
    // Replaces the running sum with the true total. With 65 stars at 3x the icons count up to 65 +
    // 126 = 191, and this sets 195.
    const float total = adMultiple * static_cast<float>(starNum);
    starTex->text = engine::text::Format("{0}", total);
    // Passes base and extra stars together, since both were won in this dialog and the chest check
    // needs the whole gain. If the player has already left, NextGame does nothing.
    NextGame(static_cast<int>(total), "");
}

void VictoryControl::ClickBtnNext(MButton* button) {
    if (!LeaveClicked(button)) return;
    // Results 2 and 3 send the player home instead of to the next level, and this is settled
    // before any of the interstitial rules below.
    const int eject = engine::Service<Orvel::Tessarine::GamePlay::IVictoriesActivityMgr>::Get().JudgeAutoEject();
    if (eject == 2 || eject == 3) {
        ReturnHome(true);
        return;
    }
    auto ads = ConfigManager::Instance().GetConfig<AdsConst>();
    if (ads && ads->WatchRewardedVideoNotOutNextInterstitial) {
        isPlayRewardAd = false;
    } else if (isPlayRewardAd) {
        // A rewarded video already paid out in this dialog takes the place of the interstitial.
        NextGame(starNum, "");
        return;
    }
    // After this one level the player moves on without an interstitial.
    if (MaxPassedLevel() == cf_const::unlockRateUsLv + 1) {
        NextGame(starNum, "");
        return;
    }
    engine::Ref<VictoryControl> self(this);
    const int stars = starNum;
    // The text that comes back is not looked at: the game moves on whether or not an ad was shown.
    // If the dialog is gone by then, the callback does nothing.
    Global::ShowNextInterstitial([self, stars](const std::string& info) {
        if (VictoryControl* dialog = self.get()) dialog->NextGame(stars, info);
    });
}

void VictoryControl::NextGame(int addedStarNum, const std::string& /*adCallBackInfo*/) {
    if (_leaving) return;
    // Must come before _leaving is set. ReturnHome gives up when it finds that latch taken, so
    // setting it first would leave the dialog open with no way out.
    if (CheckCompletedModelChest(addedStarNum)) {
        ReturnHome(true);
        return;
    }
    _leaving = true;
    // The follow-up captures nothing and looks up the game manager when it runs, so it doesn't
    // matter that the dialog is closed by then.
    CloseThen(pDialog, engine::Ref<engine::GameObject>(gameObject()), [] {
        AfterLeaving();
        if (GameManager* gm = GameManager::Existing()) gm->NextGame();
    });
}

// True only when this win carried the count over the chest's goal, and relies on the new stars
// being in the current count already. With a goal of 100 and 105 stars now, a gain of 10 means 95
// before, so yes; a gain of 3 means 102 before, so the goal had been met earlier.
bool VictoryControl::CheckCompletedModelChest(int addedStarNum) const {
    std::shared_ptr<const ::ModelChest> chest = engine::Service<IModelChestControl>::Get().GetNowModelChest();
    if (!chest) return false;
    const int s = PlayerManager::Instance().CurrentStarCount();
    return s >= chest->CompletedNum && s - addedStarNum < chest->CompletedNum;
}

// The latch is taken before the ad starts, so nothing else can leave while it runs. The closing
// step holds refs to the dialog parts instead of this, and runs after the ad whatever its result.
void VictoryControl::ReturnHome(bool isLookAd) {
    if (_leaving) return;
    _leaving = true;
    engine::Ref<DialogShow> dialog = pDialog;
    engine::Ref<engine::GameObject> self(gameObject());
    auto finish = [dialog, self] {
        CloseThen(dialog, self, [] {
            AfterLeaving();
            if (GameManager* gm = GameManager::Existing()) gm->ReturnToHome();
        });
    };
    if (isLookAd) {
        Global::ShowLvInterstitial([finish](const std::string&) { finish(); });
    } else {
        finish();
    }
}

void VictoryControl::ClickHome(MButton* button) {
    if (!LeaveClicked(button)) return;
    ReturnHome(true);
}

void BattlePassActivaceBanner::Awake() {
    DispatcherMgr::On("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &BattlePassActivaceBanner::OnBuySuccess));
}

// Off has to be given the same object and method as On in Awake, or the banner would stay
// subscribed after it is destroyed.
void BattlePassActivaceBanner::OnDestroy() {
    DispatcherMgr::Off("BuySuccessCallBack",
                       engine::Delegate<void(std::any)>(this, &BattlePassActivaceBanner::OnBuySuccess));
}

// The event may carry the store row by value or as a shared pointer. The pointer form of any_cast
// gives null on the wrong type instead of throwing, so both can be tried in turn. Purchases other
// than the battle pass leave the banner as it is.
void BattlePassActivaceBanner::OnBuySuccess(std::any storeInfo) {
    const StoreInfo* info = nullptr;
    if (const auto* p = std::any_cast<StoreInfo>(&storeInfo)) info = p;
    if (const auto* p = std::any_cast<std::shared_ptr<StoreInfo>>(&storeInfo)) info = p->get();
    if (!info || !info->DirectPurchase || !DirectPurchaseRef::Instance().IsBattleDirectPurchase(info->DirectPurchase->Id))
        return;
    gameObject()->SetActive(engine::Service<IBattlePassPurchase>::Get().IsAvailableForPurchase());
}

void BattlePassActivaceBannerInfo::Awake() {
    if (MButton* b = _getButton.get())
        b->onClick.Add(engine::Bind(this, &BattlePassActivaceBannerInfo::ActivaceBattlePass));
}

// Looks up everything before it opens the waiting screen, so a store that isn't ready or a missing
// row ends without any visible change. Of the battle-token purchases the first one is offered.
void BattlePassActivaceBannerInfo::ActivaceBattlePass(MButton* /*button*/) {
    if (!engine::Service<IIAPManager>::Get().IsInitialized()) return;
    _storesList = DirectPurchaseRef::Instance().GetDirectPurchasesByType(DirectPurchaseRef::BattleToken);
    if (_storesList.empty()) return;
    std::shared_ptr<StoreInfo> info = StoreRef::Find(_storesList.front()->StoreId);
    if (!info) return;
    SceneMgr::OpenWaiting(30, 0);
    LogEvent::I().Master_Pass_Click("Banner");
    // The waiting screen is closed here only if Buy returns false. When it returns true the screen
    // stays up past this method.
    if (engine::Service<IIAPManager>::Get().Buy(*info))
        LogEvent::I().Master_Pass_Buy("Banner");
    else
        SceneMgr::CloseWaiting();
}

// Leaves like the home button, but first sets the scene data that tells this way home from the
// others.
void VictoryControl::ClickBattlePassLevelUp(MButton* button) {
    if (!LeaveClicked(button)) return;
    SceneMgr::SetData("VictoryBattlePassLevelUp");
    ReturnHome(true);
}

void VictoryControl::OnDestroy() {
    // The flights would otherwise go on after the dialog is gone.
    for (engine::Sequence& seq : _starAnimationList) seq.Kill(false);
    _starAnimationList.clear();
    // A newer dialog may have put itself in the slot in its own Awake, so the slot is emptied only
    // if it still holds this one.
    if (instance() == this) instance() = nullptr;
    DispatcherMgr::Emit("Update_Account");
    DispatcherMgr::Off("HideVictoryAnimationMask", this, &VictoryControl::HideVictoryAnimationMask);
}

namespace {

using namespace HudParts;
using engine::GameObject;

// Sets both anchors to the same point, which keeps the size fixed while the position follows that
// point of the parent. Parts anchored to the plate's bottom, {0.5, 0}, therefore move down as the
// plate grows.
GameObject* Anchored(const std::string& name, GameObject* parent, glm::vec2 size, glm::vec2 pos, glm::vec2 anchor) {
    GameObject* go = Node(name, parent, size, pos);
    auto& rt = static_cast<engine::RectTransform&>(go->transform());
    rt.SetAnchorMin(anchor);
    rt.SetAnchorMax(anchor);
    return go;
}

void BuildStar(GameObject& root) {
    // FlyStars scales this to 0.6, so the 90-unit icon flies at 54.
    root.UseTransform<engine::RectTransform>().SetSizeDelta({90, 90});
    Picture(&root, "icon_star", kGold, false, kSliced);
}

const engine::TemplateRegistration star("Prefabs/UI/Victory/VictoryStar", BuildStar);

// The bar's cells, low at the ends and highest in the middle.
std::vector<float> BarMultiples() { return {2, 3, 5, 3, 2}; }

// Creates the whole dialog in its closed state: optional parts are built, stored in the
// controller's refs and then switched off, and Start and ShowButtonState turn on what the level
// calls for. A part missing from those refs is skipped by most of the controller's code, so a
// forgotten assignment shows up as something that never appears.
void BuildVictoryDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* dialog = root.AddComponent<DialogShow>();
    // Left closed because SetBgHeight opens it once the panel's position is known.
    dialog->bStartOpen = false;
    auto* victory = root.AddComponent<VictoryControl>();
    victory->pDialog = dialog;
    victory->spStar = engine::Template::Find("Prefabs/UI/Victory/VictoryStar");

    GameObject* dialogRoot = Node("DialogRoot", &root, {1080, 1600}, {0, -100});
    victory->_dialogRoot = static_cast<engine::RectTransform*>(&dialogRoot->transform());
    GameObject* panel = Node("Root", dialogRoot, {940, 1200}, {0, 0});
    dialog->tfRoot = &panel->transform();

    // The plate grows downwards from its top edge.
    GameObject* content = Node("Content", panel, {920, 415}, {0, 330});
    auto& contentRt = static_cast<engine::RectTransform&>(content->transform());
    contentRt.SetPivot({0.5f, 1.0f});
    victory->ContentTf = &contentRt;
    Picture(content, "ui_panel_rim", kPanelEdge, true, kSliced);
    GameObject* face = GameObject::Create("Face", content);
    Stretch(*face);
    static_cast<engine::RectTransform&>(face->transform()).SetOffsetMin({10, 10});
    static_cast<engine::RectTransform&>(face->transform()).SetOffsetMax({-10, -10});
    Picture(face, "ui_panel", kPanel, false, kSliced);

    GameObject* ribbon = Node("Title", panel, {780, 150}, {0, 370});
    HudEffects::AddRibbon(Node("Ribbon", ribbon, {840, 262}, {0, -10}));
    Keyed(TextNode("Text", ribbon, {700, 120}, {0, 6}, "Level Complete!", 72, kWhite), "Language1208");
    victory->_battlePassLevelTitle = Node("BattlePassLevelTitle", panel, {600, 90}, {0, 500});
    Picture(victory->_battlePassLevelTitle.get(), "ui_btn", kDialogBlue, true, kSliced);
    Keyed(TextNode("Text", victory->_battlePassLevelTitle.get(), {560, 80}, {0, 0}, "Pass level up!", 44, kWhite),
          "Language1212");
    MButton* passTitle = victory->_battlePassLevelTitle->AddComponent<MButton>();
    victory->_battlePassLevelTitle->SetActive(false);

    GameObject* stars = Anchored("StarRoot", content, {500, 130}, {0, -105}, {0.5f, 1.0f});
    Picture(Node("StarIcon", stars, {120, 120}, {-90, 0}), "icon_star", kGold, false, kSliced);
    victory->starTex = TextNode("StarText", stars, {260, 120}, {80, 0}, "0", 80, kTitle);

    GameObject* box = Anchored("BoxContent", content, {840, 145}, {0, -180}, {0.5f, 1.0f});
    auto& boxRt = static_cast<engine::RectTransform&>(box->transform());
    boxRt.SetPivot({0.5f, 1.0f});
    victory->BoxContentTf = &boxRt;
    Picture(box, "ui_panel", {0.97f, 0.90f, 0.78f, 1.0f}, false, kSliced);
    HudEffects::AddChest(Node("ChestIcon", box, {130, 130}, {-330, 6}));
    victory->UnlockProgressObj = Anchored("UnlockProgress", box, {600, 50}, {60, 35}, {0.5f, 0.0f});
    Picture(victory->UnlockProgressObj.get(), "ui_bar", kGreen, false, kSliced);
    victory->UnlockProgressObj->SetActive(false);

    // The multiplier bar sits at the plate's bottom.
    GameObject* bar = Anchored("MultiplierBar", content, {820, 110}, {0, 80}, {0.5f, 0.0f});
    victory->LeftRightMoveAdsObj = bar;
    auto* ctl = bar->AddComponent<LeftRightMoveAdsCtl>();
    victory->adsCrl = ctl;
    const std::vector<float> multiples = BarMultiples();
    // Five multiples over 800 units give cells 160 wide. The first is centred at -400 + 160 * 0.5
    // = -320 and covers -400 to -240; the last covers 240 to 400.
    const float cellWidth = 800.0f / static_cast<float>(multiples.size());
    for (size_t i = 0; i < multiples.size(); ++i) {
        const float x = -400.0f + cellWidth * (static_cast<float>(i) + 0.5f);
        GameObject* cell = Node("Cell" + std::to_string(i), bar, {cellWidth - 6, 90}, {x, 0});
        // Higher multiples get more red and less blue: 2 gives 0.85 and 0.75, 5 gives 1.0 and
        // 0.45.
        const float shade = 0.75f + 0.05f * multiples[i];
        Picture(cell, "ui_cell", {shade, 0.55f, 0.95f - 0.1f * multiples[i], 1.0f}, false, kSliced);
        TextNode("Text", cell, {cellWidth - 10, 80}, {0, 0}, engine::text::Format("x{0}", multiples[i]), 44, kWhite);
        auto* lattice = cell->AddComponent<Lattice>();
        lattice->multiple = multiples[i];
        // The boundaries use the full cell width although the picture is 6 narrower, so
        // neighbouring cells meet and the arrow is never between two of them.
        lattice->leftBoundary = x - cellWidth * 0.5f;
        lattice->rightBoundary = x + cellWidth * 0.5f;
        ctl->lattices.emplace_back(lattice);
    }
    // Starts at -400, the left boundary of the first cell.
    GameObject* arrow = Node("Arrow", bar, {40, 130}, {-400, 0});
    Picture(arrow, "ui_arrow", kRed, false, kSliced);
    ctl->arrowTra = &arrow->transform();
    bar->SetActive(false);

    // Buttons under the plate, following its height.
    engine::Text* adLabel = nullptr;
    MButton* ad = Button(content, "AdBtn", {560, 150}, {60, -110}, kGreen, "Claim", &adLabel, kDialogButton);
    static_cast<engine::RectTransform&>(ad->transform()).SetAnchorMin({0.5f, 0.0f});
    static_cast<engine::RectTransform&>(ad->transform()).SetAnchorMax({0.5f, 0.0f});
    Keyed(adLabel, "Language1210");
    adLabel->gameObject()->transform().SetLocalPosition({-90, 4, 0});
    static_cast<engine::RectTransform&>(adLabel->gameObject()->transform()).SetSizeDelta({300, 110});
    Picture(Node("AdIcon", ad->gameObject(), {70, 56}, {110, 4}), "icon_video", kWhite, false, kSliced);
    // "X2" stands until the bar's first callback writes the current multiple.
    victory->adMultipleTex = TextNode("AdMultiple", ad->gameObject(), {130, 100}, {210, 4}, "X2", 56, kWhite);
    victory->adBtn = ad->gameObject();
    ad->gameObject()->SetActive(false);

    engine::Text* nextLabel = nullptr;
    // Has the same place and size as the ad button. ShowButtonState keeps just one of them active.
    MButton* next = Button(content, "HasBgNextBtn", {560, 150}, {60, -110}, kGreen, "Next", &nextLabel, kDialogButton);
    static_cast<engine::RectTransform&>(next->transform()).SetAnchorMin({0.5f, 0.0f});
    static_cast<engine::RectTransform&>(next->transform()).SetAnchorMax({0.5f, 0.0f});
    Keyed(nextLabel, "Language1207");
    victory->hasBgNextBtn = next->gameObject();

    GameObject* plainNext = Anchored("NoBgNextBtn", content, {300, 90}, {60, -235}, {0.5f, 0.0f});
    Picture(plainNext, "", {0, 0, 0, 0}, true, kSliced);
    Keyed(TextNode("Text", plainNext, {280, 80}, {0, 0}, "Next", 48, kWhite), "Language1207");
    MButton* noBgNext = plainNext->AddComponent<MButton>();
    victory->noBgNextBtn = plainNext;
    plainNext->SetActive(false);

    MButton* home = Button(content, "HomeBtn", {150, 150}, {-380, -110}, kOrange, "", nullptr, kDialogButton);
    static_cast<engine::RectTransform&>(home->transform()).SetAnchorMin({0.5f, 0.0f});
    static_cast<engine::RectTransform&>(home->transform()).SetAnchorMax({0.5f, 0.0f});
    Picture(Node("HomeIcon", home->gameObject(), {80, 80}, {0, 4}), "icon_home", kWhite, false, kSliced);
    victory->homeBtn = home->gameObject();

    // One banner under the buttons.
    GameObject* passBanner = Anchored("BattlePassBanner", content, {880, 160}, {0, -380}, {0.5f, 0.0f});
    Picture(passBanner, "ui_banner", kDialogBlue, false, kSliced);
    Keyed(TextNode("Text", passBanner, {560, 120}, {-130, 0}, "Shelf Pass: collect keys to win rewards!", 42, kWhite),
          "Language1213");
    victory->_battlePassActivityBanner = passBanner->AddComponent<BattlePassActivaceBanner>();
    MButton* passBuy = Button(passBanner, "BuyBtn", {220, 110}, {310, 0}, kOrange, "Unlock", nullptr, kDialogButton);
    passBuy->gameObject()->AddComponent<BattlePassActivaceBannerInfo>()->_getButton = passBuy;
    passBanner->SetActive(false);

    GameObject* streakBanner = Anchored("VictoriesBanner", content, {880, 160}, {0, -380}, {0.5f, 0.0f});
    Picture(streakBanner, "ui_banner", kRed, false, kSliced);
    Keyed(TextNode("Text", streakBanner, {560, 120}, {-130, 0}, "Keep your winning streak!", 42, kWhite), "Language1214");
    MButton* go = Button(streakBanner, "GoBtn", {220, 110}, {310, 0}, kGreen, "Go", nullptr, kDialogButton);
    victory->pVictoriesActivity = streakBanner->AddComponent<VictoriesActivityBanner>();
    streakBanner->SetActive(false);

    // How far the next new goods are.
    GameObject* unlockRow = Anchored("ProductUnlockRow", content, {700, 120}, {0, -335}, {0.5f, 1.0f});
    BuildVictoryProductUnlockProgress(unlockRow, {0, 0});

    GameObject* noAds = Anchored("AdFreeBanner", content, {880, 160}, {0, -380}, {0.5f, 0.0f});
    Picture(noAds, "ui_banner", kGold, false, kSliced);
    Keyed(TextNode("Text", noAds, {420, 120}, {-210, 0}, "No more ads!", 44, kTitle), "Language1215");
    auto* adFree = noAds->AddComponent<AdFreeBanner>();
    // The gold that comes with it, shown as gold.
    Picture(Node("GoldIcon", noAds, {64, 64}, {40, 0}), "icon_gold", kWhite, false);
    adFree->goldText = TextNode("Gold", noAds, {140, 100}, {140, 0}, "0", 44, kTitle);
    engine::Text* adFreePrice = nullptr;
    MButton* adFreeBuy = Button(noAds, "BuyBtn", {220, 110}, {310, 0}, kGreen, "", &adFreePrice, kDialogButton);
    adFree->priceText = adFreePrice;
    engine::Ref<AdFreeBanner> adFreeRef(adFree);
    adFreeBuy->onClick.Add([adFreeRef](MButton*) { if (adFreeRef) adFreeRef->BuyAdFree(); });
    victory->_adFreeBanner = adFree;
    noAds->SetActive(false);

    GameObject* animationMask = GameObject::Create("AnimationMask", &root);
    Stretch(*animationMask);
    Picture(animationMask, "", {0, 0, 0, 0}, true, kSliced);
    victory->_animationMask = animationMask;
    animationMask->SetActive(false);

    // Over the whole dialog, from the top of the screen.
    HudEffects::AddConfetti(&root);

    // The click handlers hold refs and test them, so a click that arrives after the controller is
    // gone is ignored. Both next buttons lead to the same method and so share one latch.
    engine::Ref<VictoryControl> ref(victory);
    ad->onClick.Add([ref](MButton* b) { if (ref) ref->ClickAdBtn(b); });
    next->onClick.Add([ref](MButton* b) { if (ref) ref->ClickBtnNext(b); });
    noBgNext->onClick.Add([ref](MButton* b) { if (ref) ref->ClickBtnNext(b); });
    home->onClick.Add([ref](MButton* b) { if (ref) ref->ClickHome(b); });
    passTitle->onClick.Add([ref](MButton* b) { if (ref) ref->ClickBattlePassLevelUp(b); });
    engine::Ref<VictoriesActivityBanner> banner = victory->pVictoriesActivity;
    go->onClick.Add([banner](MButton* b) { if (banner) banner->ClickGo(b); });
}

const engine::TemplateRegistration victoryDialog(VictoryControl::TemplatePath, BuildVictoryDialog);

}  // namespace
