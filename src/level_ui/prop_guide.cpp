/*
 * Drives two hands that press over the hint and back prop buttons. Update starts the hint routine
 * from an idle timer, and OnCollected starts the back routine. Each routine creates its hand on
 * first need, settles the finger and hands over to GuideSeries, which checks its condition again
 * around every play. The two play flags mark a routine as running and hold off a second start, so
 * whatever stops a routine must clear its flag as well. Start has to load the config first, since
 * the thresholds and timings come from it.
 */
#include "src/level_ui/prop_guide.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level.h"
#include "src/gameplay/shelf.h"
#include "src/level_ui/props_running_game.h"

using namespace Orvel::Tessarine::GamePlay;

namespace {

// Seconds between the collect that triggers the back guide and the hand's first appearance.
constexpr float kBackGuideDelay = 0.5f;

// Depth-first search below root that returns the first match; root's own name is not tested, and a
// null root gives null.
engine::GameObject* FindNamed(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::GameObject* c = root->child(i);
        if (c->name() == name) return c;
        if (engine::GameObject* deeper = FindNamed(c, name)) return deeper;
    }
    return nullptr;
}

// An unset button reference counts as locked, so its guide stays closed.
bool Unlocked(const engine::Ref<UIPropsItem>& item) {
    const UIPropsItem* i = item.get();
    return i && i->IsUnlock();
}

// The hand over a prop button: a pointing finger above a glow, with the
// "guid" press animation.
const engine::TemplateRegistration handTemplate(PropGuidController::HandTemplatePath, [](engine::GameObject& root) {
    auto& rt = root.UseTransform<engine::RectTransform>();
    rt.SetSizeDelta({200, 200});
    auto* glow = root.AddComponent<engine::Image>();
    glow->sprite = "ui_guide_glow";
    glow->color = {1.0f, 0.95f, 0.55f, 0.45f};
    glow->raycastTarget = false;
    root.AddComponent<engine::Animator>()->AddState(PropGuidController::GuidState, 0.6f, false);
    // The finger is a child of its own so that UpdateFinger can hide it while the glow on the root
    // keeps playing. The lookup there goes by this name, so the two must stay equal.
    engine::GameObject* finger = engine::GameObject::Create("finger", &root);
    auto& frt = finger->UseTransform<engine::RectTransform>();
    frt.SetSizeDelta({110, 130});
    frt.SetAnchoredPosition({55, -70});
    auto* image = finger->AddComponent<engine::Image>();
    image->sprite = "ui_tutorial_hand";
    image->color = {1.0f, 0.88f, 0.74f, 1.0f};
    image->raycastTarget = false;
});

}  // namespace

bool PropGuidController::HintGuidOpen() const {
    return _propGuidConst && _propGuidConst->HintGuidOpen == 1 && Unlocked(_hintPropItem);
}

bool PropGuidController::BackGuidOpen() const {
    return _propGuidConst && _propGuidConst->BackGuidOpen == 1 && Unlocked(_backPropItem);
}

// The use count must be below its limit, while the level count may equal its own. UpdateFinger
// relies on that difference, because it tests once before and once after counting a level.
bool PropGuidController::HintGuidHandOpen() const {
    return _propGuidConst && _propGuidConst->FingerGuidOpen == 1 && DB::Bag && DB::Other &&
           DB::Bag->GetUseNumTotal(PropID::Hint) < _propGuidConst->FingerGuidCloseHintNum &&
           DB::Other->PropGuidHintHandLevelCount() <= _propGuidConst->FingerGuidCloseLevelHintNum;
}

bool PropGuidController::BackGuidHandOpen() const {
    return _propGuidConst && _propGuidConst->FingerGuidOpen == 1 && DB::Bag && DB::Other &&
           DB::Bag->GetUseNumTotal(PropID::Back) < _propGuidConst->FingerGuidCloseBackNum &&
           DB::Other->PropGuidBackHandLevelCount() <= _propGuidConst->FingerGuidCloseLevelBackNum;
}

// Adds up complete triples per product id, with integer division dropping the rest: seven of one
// id and two of another give 2 + 0 = 2 groups. Every pointer is dereferenced, so the caller must
// remove nulls first.
int PropGuidController::GetProductsGroupCount(const std::vector<Product*>& products) {
    _productIDCounter.clear();
    for (const Product* p : products) {
        auto it = std::find_if(_productIDCounter.begin(), _productIDCounter.end(),
                               [p](const std::pair<int, int>& e) { return e.first == p->ID(); });
        if (it == _productIDCounter.end()) _productIDCounter.emplace_back(p->ID(), 1);
        else ++it->second;
    }
    int groups = 0;
    for (const auto& [id, count] : _productIDCounter) groups += count / 3;
    return groups;
}

// True when the shelf fronts and the tray together hold no more than the configured number of
// triples. Without a running game the list stays empty and counts as 0 groups.
bool PropGuidController::CheckHintGuidGroup() {
    _frontProducts.clear();
    if (Game* game = PropsRunningGame::Get()) {
        for (ShelfBase* shelf : game->Level()->Shelves()) shelf->FrontProducts(_frontProducts);
        // Shelves may report null for a front place, and GetProductsGroupCount reads the id of
        // each entry.
        _frontProducts.erase(std::remove(_frontProducts.begin(), _frontProducts.end(), nullptr), _frontProducts.end());
        for (Product* p : game->Collector()->Products()) _frontProducts.push_back(p);
    }
    const int limit = _propGuidConst ? _propGuidConst->HintGuidOpenGroupNum : 0;
    return GetProductsGroupCount(_frontProducts) <= limit;
}

// Unlike the hint check, this is false without a running game. With no config the limit is 0, so
// only a full tray passes.
bool PropGuidController::CheckBackCanGuid() const {
    GameManager* gm = GameManager::Existing();
    Game* game = PropsRunningGame::Get();
    if (!gm || !gm->Playing() || !game) return false;
    const int limit = _propGuidConst ? _propGuidConst->BackGuidOpenBoxNum : 0;
    return game->Collector()->Remaining() <= limit;
}

engine::Animator* PropGuidController::CreateAnimator(engine::Transform* parent) {
    if (!parent) return nullptr;
    auto asset = Orvel::AssetBundles::AssetBundleManager::Instance()->LoadAsset<engine::bundle::AssetType::Template>(
        bundleName, HandAssetName);
    if (!asset) return nullptr;
    // Counted as soon as the load succeeds, even if no copy comes of it, because OnDestroy gives
    // back exactly this many loads.
    ++_handLoads;
    engine::GameObject* hand = engine::Instantiate(asset->tmpl, parent->gameObject());
    if (!hand) return nullptr;
    // Hidden until its first series starts.
    hand->SetActive(false);
    return hand->GetComponent<engine::Animator>();
}

void PropGuidController::ShowHand(engine::Animator* hand, bool shown) {
    if (hand) hand->gameObject()->SetActive(shown);
}

// Runs once at the start of a routine, not for each replay. A level is counted only when it
// differs from the last one stored, so several series in one level count once.
void PropGuidController::UpdateFinger(engine::Animator* hand, bool back) {
    engine::GameObject* finger = FindNamed(hand->gameObject(), "finger");
    if (!finger || !DB::Other) return;
    const int level = PropsRunningGame::CurrentLevel();
    if (back) {
        if (BackGuidHandOpen() && level != DB::Other->PropGuidBackHandBeforeLevel()) {
            DB::Other->PropGuidBackHandBeforeLevel(level);
            DB::Other->PropGuidBackHandLevelCount(DB::Other->PropGuidBackHandLevelCount() + 1);
        }
        // Tested again after the count has risen. With a level limit of 3, the first three levels
        // raise the count to 1, 2 and 3 and show the finger; the fourth raises it to 4, which
        // fails the test and hides it from then on.
        finger->SetActive(BackGuidHandOpen());
    } else {
        if (HintGuidHandOpen() && level != DB::Other->PropGuidHintHandBeforeLevel()) {
            DB::Other->PropGuidHintHandBeforeLevel(level);
            DB::Other->PropGuidHintHandLevelCount(DB::Other->PropGuidHintHandLevelCount() + 1);
        }
        finger->SetActive(HintGuidHandOpen());
    }
}

// Waits of 0 s (or less) still wait a frame, so a series cannot spin
// inside one frame.
engine::Routine PropGuidController::PlayHintAnimation() {
    // While this is set, Update neither adds idle time nor starts another hint. It must be cleared
    // on the path without a hand too, or the hint would stay blocked until a reset.
    _playHintAnimation = true;
    if (!_hintAnimator)
        if (UIPropsItem* item = _hintPropItem.get()) _hintAnimator = CreateAnimator(&item->transform());
    if (!_hintAnimator) {
        _playHintAnimation = false;
        co_return;
    }
    UpdateFinger(_hintAnimator.get(), false);
    co_await GuideSeries(false);
}

engine::Routine PropGuidController::PlayBackAnimation() {
    _playBackAnimation = true;
    if (!_backAnimator)
        if (UIPropsItem* item = _backPropItem.get()) _backAnimator = CreateAnimator(&item->transform());
    if (!_backAnimator) {
        _playBackAnimation = false;
        co_return;
    }
    UpdateFinger(_backAnimator.get(), true);
    // The tray can change during this wait, so GuideSeries tests the condition before it shows the
    // hand.
    co_await engine::WaitForSeconds{kBackGuideDelay};
    co_await GuideSeries(true);
}

// The hand's series over one prop button until the guide no longer applies.
engine::Routine PropGuidController::GuideSeries(bool back) {
    while (true) {
        // The regular way out of the series: it hides the hand and clears the flag, which lets the
        // guide start again later.
        if (!(back ? CheckBackCanGuid() : CheckHintGuidGroup())) {
            ShowHand(Hand(back), false);
            (back ? _playBackAnimation : _playHintAnimation) = false;
            co_return;
        }
        ShowHand(Hand(back), true);
        // The config is read without a null check here, since Update and OnCollected start a
        // routine only after the open tests have found it.
        int left = back ? _propGuidConst->BackGuidAniPerNum : _propGuidConst->HintGuidAniPerNum;
        while (left > 0) {
            if (engine::Animator* hand = Hand(back)) hand->Play(GuidState, 0, 0);
            --left;
            const float play = _propGuidConst->GuidAnimationTime;
            if (play > 0) {
                co_await engine::WaitForSeconds{play};
            } else {
                co_await engine::NextFrame{};
            }
            // Ends the plays early once the condition fails. The hand is hidden right after, but
            // the flag stays set through the pause below until the check at the top of the loop.
            if (!(back ? CheckBackCanGuid() : CheckHintGuidGroup())) left = 0;
        }
        ShowHand(Hand(back), false);
        const float pause = back ? _propGuidConst->BackGuidAniInterval : _propGuidConst->HintGuidAniInterval;
        if (pause > 0) {
            co_await engine::WaitForSeconds{pause};
        } else {
            co_await engine::NextFrame{};
        }
    }
}

// A stopped routine never reaches its own cleanup, so the flag and the hand are put back here. The
// hand is only hidden and is used again by the next series.
void PropGuidController::ResetHintVariable() {
    _playHintAnimation = false;
    _notValidOperationTime = 0;
    if (_hintRoutine) StopRoutine(_hintRoutine);
    _hintRoutine = {};
    ShowHand(_hintAnimator.get(), false);
}

void PropGuidController::ResetBackVariable() {
    _playBackAnimation = false;
    if (_backRoutine) StopRoutine(_backRoutine);
    _backRoutine = {};
    ShowHand(_backAnimator.get(), false);
}

void PropGuidController::ResetVariable() {
    ResetHintVariable();
    ResetBackVariable();
}

void PropGuidController::Start() {
    _propGuidConst = ConfigManager::Instance().GetConfig<PropGuidConst>();
    _subscriber.Subscribe(this, &PropGuidController::OnGameLoaded);
    _subscriber.Subscribe(this, &PropGuidController::OnGameLose);
    _subscriber.Subscribe(this, &PropGuidController::OnUseProp);
    _subscriber.Subscribe(this, &PropGuidController::OnCollected);
}

// Idle time grows only while the game is playing, unpaused and without a hint series running.
void PropGuidController::Update() {
    if (!HintGuidOpen() || _playHintAnimation) return;
    GameManager* gm = GameManager::Existing();
    if (!gm || !gm->Playing() || gm->Pausing()) return;
    _notValidOperationTime += static_cast<float>(engine::Time::deltaTime());
    if (_notValidOperationTime > _propGuidConst->HintGuidInterval) {
        // Must come before the start, as it would stop a routine started earlier. It also zeroes
        // the timer, so with an interval of 10 a failed group check just past 10 s is repeated
        // only after 10 more.
        ResetHintVariable();
        if (CheckHintGuidGroup()) _hintRoutine = StartRoutine(PlayHintAnimation());
    }
}

void PropGuidController::OnDestroy() {
    _subscriber.Dispose();
    if (_handLoads > 0)
        Orvel::AssetBundles::AssetBundleManager::Instance()->UnloadAssetBundle(bundleName, _handLoads);
}

void PropGuidController::OnGameLoaded(GameLoadedEvent*) { ResetVariable(); }

void PropGuidController::OnGameLose(GameLoseEvent*) { ResetVariable(); }

// Using either prop ends the hint and restarts its idle time. A running back series is left to end
// by its own check.
void PropGuidController::OnUseProp(UIPropsItem::UsePropEvent* e) {
    if (e->PropID() == PropID::Hint || e->PropID() == PropID::Back) ResetHintVariable();
}

void PropGuidController::OnCollected(Collector::ProductCollectedEvent*) {
    _notValidOperationTime = 0;
    ResetHintVariable();
    // A series already running is not restarted by further collects, so its rhythm is kept.
    if (BackGuidOpen() && CheckBackCanGuid() && !_playBackAnimation) {
        ResetBackVariable();
        _backRoutine = StartRoutine(PlayBackAnimation());
    }
}
