/*
 * Turns level events into what the player sees of a running level: clock, combo bar, stage
 * markers, star and gold flights, offers. Awake subscribes handlers that either redraw one part or
 * rebuild the display, while Update polls the clock and combo bar each frame. The handlers look
 * the running Game up afresh and tolerate its absence. Stage progress rests on shared state: a
 * marker list, the text and image of the current marker, and one fill tween, so markers have to be
 * built before a current one is chosen, and chosen before progress is written.
 */
#include "src/level_ui/game_play_layer.h"

#include <algorithm>
#include <any>
#include <cfloat>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/time/time.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/global.h"
#include "src/economy/player_manager.h"
#include "src/economy/shop_services.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/views/product_view.h"
#include "src/level_ui/gameplay_tutorial.h"
#include "src/level_ui/pause_control.h"
#include "src/level_ui/star_effects.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/dialog_base.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/vibration_controller.h"

using Orvel::Tessarine::GamePlay::Collector;
using Orvel::Tessarine::GamePlay::Game;
using Orvel::Tessarine::GamePlay::GameLoadedEvent;
using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Tessarine::GamePlay::GameReviveEvent;
using Orvel::Tessarine::GamePlay::IGoldProductManager;
using Orvel::Tessarine::GamePlay::LevelDoorOpenEndEvent;
using Orvel::Tessarine::GamePlay::LevelReviveEvent;
using Orvel::Tessarine::GamePlay::ProductView;

namespace {

// Null while there is no game manager or the manager holds no game, so callers test the result
// before reading from it.
Game* RunningGame() {
    GameManager* gm = GameManager::Existing();
    return gm ? gm->Game() : nullptr;
}

// Reads 0 when no game runs, which callers treat like a low level number instead of a separate
// error case.
int CurrentLevel() {
    Game* game = RunningGame();
    return game ? game->CurrentLevel() : 0;
}

// The direction start -> end turned a quarter turn counter-clockwise, at a
// random length between 40 and 80.
glm::vec2 SideOffset(glm::vec2 start, glm::vec2 end) {
    return GamePlayLayer::UnitOffset({-(end.y - start.y), end.x - start.x}, engine::Random::Range(40.0f, 80.0f));
}

glm::vec2 XY(const glm::vec3& v) { return {v.x, v.y}; }

// A direct child by name.
engine::GameObject* FindChild(engine::GameObject* parent, const std::string& name) {
    // A null parent gives null, so a lookup can be passed straight on without a check in between.
    return parent ? parent->Find(name) : nullptr;
}

// The store row of the no-ads offer, when the player may be offered it.
bool NoAdsOffered(std::shared_ptr<const GiftConst>& giftConst) {
    // The out parameter is filled before the checks, so it may hold a row even when the answer is
    // false.
    giftConst = ConfigManager::Instance().GetConfig<GiftConst>();
    if (!giftConst) return false;
    // A missing user counts as one who still sees ads. The level test opens once the unlock level
    // itself is passed: with UnlockNoAdsLv 5, a highest passed level of 4 gives 5 < 5 and no
    // offer, while 5 gives 5 < 6 and the offer.
    return StoreRef::Find(giftConst->AdStoreIndex) && !(DB::User && DB::User->AdFree()) &&
           giftConst->UnlockNoAdsLv < PlayerManager::Instance().MaxPassedLevel() + 1;
}

}  // namespace

// Scales by length / n in one step: (3, 4) with length 50 has n = 5 and gives (30, 40). The test
// on n keeps a zero direction from dividing by zero and sending NaN into a flight path.
glm::vec2 GamePlayLayer::UnitOffset(glm::vec2 direction, float length) {
    const float n = glm::length(direction);
    return n > 0 ? direction * (length / n) : glm::vec2(0);
}

// Rounds down before splitting, so 65.9 becomes 65 and reads "1:05". There is no hour part: 3600
// reads "60:00".
std::string GamePlayLayer::FormatTime(float seconds) {
    const int s = std::max(0, static_cast<int>(std::floor(seconds)));
    const int rest = s % 60;
    return std::to_string(s / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

// ---- lifecycle ---------------------------------------------------------------

void GamePlayLayer::Awake() {
    // These two registrations go by event name and are undone in OnDestroy with the same name,
    // object and method; change both places together.
    DispatcherMgr::On("GamePlay_GameWinLeftTimeExchangeToStar", this, &GamePlayLayer::OnWinGameShowTimeStar);
    DispatcherMgr::On("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &GamePlayLayer::OnBuySuccess));
    // The layer manager is looked up only here. Without one at this moment _layers stays empty and
    // UpdatePauseState returns early.
    if (auto* layers = Orvel::UI::Layer::LayerManager::Existing()) {
        _layers = layers;
        layers->ContentAddedEvent.Add(engine::Bind(this, &GamePlayLayer::OnLayerContentAdded));
        layers->ContentClosedEvent.Add(engine::Bind(this, &GamePlayLayer::OnLayerContentClosed));
    }
    _subscriber.Subscribe<Game::GameComboCountChangeEvent>(
        [this](Game::GameComboCountChangeEvent*) { OnComboChanged(); });
    // The view may have lost its scene object by the time the event arrives; then there is no
    // position to start from and no stars fly.
    _subscriber.Subscribe<ProductView::ProductViewDestroyedEvent>([this](ProductView::ProductViewDestroyedEvent* e) {
        ProductView* view = e->ProductView();
        engine::GameObject* go = view ? view->SceneObject() : nullptr;
        if (go) OnProductMergedShowStar(go->transform().position());
    });
    _subscriber.Subscribe<GameLoadedEvent>([this](GameLoadedEvent*) { UpdateLevelInfo(); });
    _subscriber.Subscribe<LevelDoorOpenEndEvent>([this](LevelDoorOpenEndEvent* e) { UpdatePopBoxInGame(e->NewLevel()); });
    _subscriber.Subscribe<LevelReviveEvent>([this](LevelReviveEvent* e) { UpdatePopBoxReviveGame(e->NewLevel()); });
    _subscriber.Subscribe<Collector::ProductsDestroyedEvent>([this](Collector::ProductsDestroyedEvent*) {
        UpdateProductProgress(true);
        Game* game = RunningGame();
        // The sound names used run from "combo1" to "combo6": a combo of 0 plays the first and a
        // combo of 9 the sixth. Without a game the first is used.
        const int combo = std::clamp(game ? game->ComboCount() : 1, 1, 6);
        if (AudioMgr* audio = AudioMgr::I()) audio->PlaySound("combo" + std::to_string(combo));
        if (auto* vibration = Zentrel::Rollvan::Vibration::VibrationController::I()) vibration->Impact();
        Global::ShowInGameInterstitial();
    });
    _subscriber.Subscribe<Collector::ProductCollectedEvent>([](Collector::ProductCollectedEvent*) {
        if (AudioMgr* audio = AudioMgr::I()) audio->PlaySound("selected");
    });
    _subscriber.Subscribe<Game::GoldProductCollectedEvent>(
        [this](Game::GoldProductCollectedEvent* e) { OnGoldProductCollected(e->Position()); });
    _subscriber.Subscribe<GameReviveEvent>([this](GameReviveEvent* e) { UpdateReviveBackgroundVisible(e->IsShow()); });
    _subscriber.Subscribe<Game::LevelStagePass>(
        [this](Game::LevelStagePass* e) { OnLevelStagePass(e->BeforeStageIndex(), e->CurrentStageIndex()); });
    if (_stopButton) {
        if (auto* button = _stopButton->GetComponent<MButton>())
            button->onClick.Add(engine::Bind(this, &GamePlayLayer::OnStopClick));
    }
    if (MButton* ads = _adsBtnObj.get()) ads->onClick.Add(engine::Bind(this, &GamePlayLayer::OnAdsBtnClick));
}

// Runs on every activation, so the camera is taken anew each time the display comes back. The stop
// button is hidden up to level 2, which includes the 0 that stands for no game.
void GamePlayLayer::OnEnable() {
    _mainCamera = engine::Camera::main();
    if (engine::GameObject* stop = _stopButton.get()) stop->SetActive(CurrentLevel() > 2);
    Global::ShowBanner();
}

void GamePlayLayer::Start() {
    if (_started) return;
    _started = true;
    // Reset writes "0:00" into the clock, so UpdateTime has to follow it to put the real time
    // there.
    Reset();
    UpdateTime();
}

void GamePlayLayer::Update() { Refresh(); }

// Counterpart of the banner shown in OnEnable, so the banner does not outlast the display.
void GamePlayLayer::OnDisable() { Global::HideBanner(); }

void GamePlayLayer::OnDestroy() {
    // The subscribed lambdas capture this as a raw pointer, so the subscriptions have to end
    // before the object goes away.
    _subscriber.Dispose();
    DispatcherMgr::Off("GamePlay_GameWinLeftTimeExchangeToStar", this, &GamePlayLayer::OnWinGameShowTimeStar);
    DispatcherMgr::Off("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &GamePlayLayer::OnBuySuccess));
    // The reference is asked again because the layer manager may already be gone at shutdown; then
    // there is nothing to detach from.
    if (auto* layers = _layers.get()) {
        layers->ContentAddedEvent.Remove(engine::Bind(this, &GamePlayLayer::OnLayerContentAdded));
        layers->ContentClosedEvent.Remove(engine::Bind(this, &GamePlayLayer::OnLayerContentClosed));
    }
    _seqComboAnim.Kill(false);
    _seqComboAnim = engine::Sequence();
    LayerContent::OnDestroy();
}

// ---- reset, timer, combo -----------------------------------------------------

void GamePlayLayer::Reset() {
    if (engine::Text* level = _levelText.get()) level->text = "Lv." + std::to_string(CurrentLevel());
    OnComboChanged();
    Game* game = RunningGame();
    if (engine::Text* stars = _starCountText.get()) stars->text = std::to_string(game ? game->StarCount() : 0);
    if (engine::Text* timer = _timerText.get()) {
        timer->text = "0:00";
        // A level built without time has no limit: no clock standing at 0:00.
        // The clock is the timer text's holder (its pill and icon).
        engine::Transform* holder = timer->transform().parent();
        // The holder is switched off as a whole unless it is this layer's own root: hiding that
        // would take the entire display down, so in that case only the text is switched.
        engine::GameObject* clock = holder && holder != &transform() ? holder->gameObject() : timer->gameObject();
        clock->SetActive(!game || game->Timer() > 0.0f);
    }
    // A cache of -1 lies more than 1 below any positive timer, so the next Refresh during play
    // rewrites the clock at once.
    _timerCache = -1;
    // The order matters. This call builds the markers and sets _hasStageIn, the next one picks
    // marker 0 as current, and UpdateProductProgress then writes to that marker using the flag.
    ResetStageProgress();
    ResetCurrenProgressUI(0);
    UpdateProductProgress(false);
    ShowAdsBtn();
}

void GamePlayLayer::UpdateTime() {
    Game* game = RunningGame();
    if (engine::Text* timer = _timerText.get()) timer->text = FormatTime(game ? game->Timer() : 0.0f);
}

void GamePlayLayer::Refresh() {
    GameManager* gm = GameManager::Existing();
    Game* game = gm ? gm->Game() : nullptr;
    if (!game || !gm->Playing()) return;
    const float timer = game->Timer();
    // The text is rewritten only after the timer has moved by more than 1 since the last write,
    // not on every frame. The absolute value also catches time being added: from a cache of 30.0,
    // both 28.9 and 31.1 trigger a write.
    if (std::fabs(timer - _timerCache) > 1.0f) {
        _timerCache = timer;
        UpdateTime();
    }
    // The full time was stored by OnComboChanged when the combo last changed; testing it for more
    // than 0 keeps the division valid.
    if (game->ComboCount() > 0 && _comboTimerFullCache > 0)
        if (engine::Image* bar = _comboProgressBar.get()) bar->SetFillAmount(game->ComboTimer() / _comboTimerFullCache);
}

void GamePlayLayer::OnComboChanged() {
    Game* game = RunningGame();
    const int c = game ? game->ComboCount() : 0;
    // Kept as the denominator for the bar, so Refresh can shrink it each frame without asking for
    // the maximum again.
    _comboTimerFullCache = game ? game->GetCurrentComboMaxTime() : 0.0f;
    engine::Image* bar = _comboProgressBar.get();
    engine::Text* text = _comboText.get();
    // A missing game also lands here, because its count reads 0. Past this return the game pointer
    // is known to be valid, which the code below relies on.
    if (c <= 0) {
        if (bar) bar->SetFillAmount(0);
        if (text) text->text.clear();
        return;
    }
    if (bar) bar->SetFillAmount(_comboTimerFullCache > 0 ? game->ComboTimer() / _comboTimerFullCache : 0.0f);
    // The first merge only fills the bar; the label and its animation start at the second, with
    // "Combo x 2".
    if (c >= 2) {
        if (text) text->text = "Combo x " + std::to_string(c);
        ShowComboScaleAnim();
    } else if (text) {
        text->text.clear();
    }
}

void GamePlayLayer::ShowComboScaleAnim() {
    engine::Text* text = _comboText.get();
    if (!text) return;
    // A quick second combo can arrive during the 0.4 the animation takes (0.1 up, 0.2 hold, 0.1
    // down). The old sequence is ended first so that two of them do not scale the same label.
    if (_seqComboAnim.IsActive()) _seqComboAnim.Kill(true);
    engine::Transform* tf = &text->transform();
    _seqComboAnim = engine::Sequence::Create();
    _seqComboAnim.Append(engine::Tween::Scale(tf, 2.0f, 0.1f))
        .AppendInterval(0.2f)
        .Append(engine::Tween::Scale(tf, 1.0f, 0.1f))
        .SetEase(engine::Ease::InOutSine)
        .OnComplete([self = engine::Ref<GamePlayLayer>(this), label = engine::Ref<engine::Text>(text)] {
            // Layer and label are held by reference and checked separately, since either can be
            // destroyed before the sequence completes.
            if (GamePlayLayer* hud = self.get()) hud->_seqComboAnim = engine::Sequence();
            if (engine::Text* t = label.get()) t->transform().SetLocalScale(glm::vec3(1));
        })
        .SetTarget(engine::Ref<engine::Object>(this));
}

// ---- stage markers and product progress ---------------------------------------

engine::Transform* GamePlayLayer::MarkerChild(size_t index, const std::string& name) const {
    // Answers null for an index out of range, a destroyed marker or a missing child. Callers can
    // therefore ask for marker 0 even when a level has no markers.
    if (index >= _allStageProgress.size()) return nullptr;
    engine::Transform* marker = _allStageProgress[index].get();
    if (!marker) return nullptr;
    engine::GameObject* part = FindChild(marker->gameObject(), name);
    return part ? &part->transform() : nullptr;
}

void GamePlayLayer::ResetStageProgress() {
    GameManager* gm = GameManager::Existing();
    const int n = gm ? gm->StageInfosCount() : 0;
    for (const engine::Ref<engine::Transform>& marker : _allStageProgress) {
        if (engine::Transform* tf = marker.get()) {
            // Hidden before it is destroyed, so the old marker cannot be seen beside the new ones
            // should its removal take effect later.
            tf->gameObject()->SetActive(false);
            engine::Destroy(tf->gameObject());
        }
    }
    _allStageProgress.clear();
    // With a single stage this stays false: the marker then gets no stage number, and its bar may
    // run to the full length instead of stopping at nine tenths.
    _hasStageIn = n > 1;
    // No stage, or more stages than marker templates: no markers at all.
    engine::Transform* root = stageProgressRoot.get();
    if (n < 1 || n > static_cast<int>(stageProgressPrefabs.size()) || !root) return;
    // The template is chosen by the number of stages, not by position: a level with 3 stages uses
    // entry 2 for all three of its markers.
    const engine::Template& prefab = stageProgressPrefabs[static_cast<size_t>(n - 1)];
    for (int i = 0; i < n; ++i) {
        engine::GameObject* go = engine::Instantiate(prefab, root->gameObject());
        if (!go) return;
        ResetProgressUI(&go->transform(), i + 1);
        go->SetActive(true);
        auto* rt = dynamic_cast<engine::RectTransform*>(&go->transform());
        if (rt) {
            const float width = rt->rect().width;
            // Markers are laid out left to right by their own width plus the gap. With width 100
            // and gap 20 they stand at x 0, 120 and 240; y stays as the template has it.
            rt->SetAnchoredPosition({(width + stageProgressSpace) * static_cast<float>(i), rt->anchoredPosition().y});
        }
        _allStageProgress.emplace_back(&go->transform());
    }
    engine::SkeletonAnimation* icon = _completeIconSkeletonGraphic.get();
    engine::Transform* anchor = MarkerChild(0, _progressIconPositionString);
    // The icon can be placed only now, since its anchor is a child of the first marker just built.
    if (icon && anchor) icon->transform().SetPosition(anchor->position());
}

void GamePlayLayer::ResetProgressUI(engine::Transform* marker, int number) {
    if (!marker) return;
    engine::GameObject* go = marker->gameObject();
    if (engine::GameObject* t = FindChild(go, _progressTextString))
        if (auto* text = t->GetComponent<engine::Text>()) text->text.clear();
    if (engine::GameObject* i = FindChild(go, _progressImageString))
        if (auto* image = i->GetComponent<engine::Image>()) image->SetFillAmount(0);
    // Text and fill are cleared in either case, but the number is written only for levels with
    // several stages.
    if (!_hasStageIn) return;
    if (engine::GameObject* t = FindChild(go, _progressTextNumberString))
        if (auto* text = t->GetComponent<engine::Text>()) text->text = std::to_string(number);
}

void GamePlayLayer::ResetCurrenProgressUI(int index) {
    // Both are cleared first, so a bad index or a marker without these children leaves no pointer
    // to the previous marker, and progress writes are skipped.
    _currenStageProgressText = nullptr;
    _currenStageProgressImage = nullptr;
    if (index < 0) return;
    if (engine::Transform* t = MarkerChild(static_cast<size_t>(index), _progressTextString))
        _currenStageProgressText = t->gameObject()->GetComponent<engine::Text>();
    if (engine::Transform* i = MarkerChild(static_cast<size_t>(index), _progressImageString))
        _currenStageProgressImage = i->gameObject()->GetComponent<engine::Image>();
}

void GamePlayLayer::UpdateProductProgress(bool animate) {
    Game* game = RunningGame();
    if (!game) return;
    if (engine::Text* text = _currenStageProgressText.get())
        text->text = std::to_string(game->CompleteProductCount()) + "/" + std::to_string(game->MaxProductCount());
    const float p = game->GetGameCompleteProgress();
    _currenCompleteProgress = p;
    // With several stages the bar keeps its last tenth back: progress 0.5 shows 0.45 and 1.0 shows
    // 0.9. OnLevelStagePass fills the rest when the stage is passed.
    const float target = _hasStageIn ? p * 0.9f : p;
    if (engine::Image* image = _currenStageProgressImage.get()) {
        if (animate) {
            // One tweener serves the markers in turn; the previous one is stopped so that two do
            // not write different fills to the same bar.
            _completeProgressTweener.Kill(false);
            // The tween keeps its own reference to the image, because _currenStageProgressImage
            // can move on to the next marker while the tween still runs.
            engine::Ref<engine::Image> ref(image);
            _completeProgressTweener = engine::Tween::To<float>(
                [ref] { return ref ? ref->fillAmount() : 0.0f; },
                [ref](float v) {
                    if (engine::Image* i = ref.get()) i->SetFillAmount(v);
                },
                target, 0.5f);
            _completeProgressTweener.SetTarget(engine::Ref<engine::Object>(image));
        } else {
            // A running tween is deliberately left alone on this path: OnLevelStagePass comes here
            // right after starting the closing fill of the passed marker, and stopping it would
            // also lose its completion effect.
            image->SetFillAmount(target);
        }
    }
    if (engine::SkeletonAnimation* icon = _completeIconSkeletonGraphic.get()) {
        // In effect a test for p having reached 1: a float just below 1 still differs from it by
        // far more than this limit.
        if (1.0f - p < std::numeric_limits<float>::denorm_min())
            icon->SetAnimation(0, "02", true);
        else
            icon->SetAnimation(0, "01", false);
    }
}

void GamePlayLayer::OnLevelStagePass(int beforeStageIndex, int currentStageIndex) {
    // The new stage is the last one when its index plus 1 equals the marker count: with 3 markers,
    // index 2 plays "final" and index 1 plays "next".
    const std::string effect =
        static_cast<int>(_allStageProgress.size()) == currentStageIndex + 1 ? "final" : "next";
    if (engine::Text* text = _currenStageProgressText.get()) text->text.clear();
    // The passed marker is held by reference, not by index, because the marker list may be rebuilt
    // before the fill ends and the effect runs.
    engine::Ref<engine::Transform> passed;
    if (beforeStageIndex >= 0 && static_cast<size_t>(beforeStageIndex) < _allStageProgress.size())
        passed = _allStageProgress[static_cast<size_t>(beforeStageIndex)];
    // Lights the passed marker and plays the stage effect. It runs when the closing fill
    // completes, or at once if there is no image to fill.
    const auto lightPassed = [self = engine::Ref<GamePlayLayer>(this), passed, effect] {
        GamePlayLayer* hud = self.get();
        engine::Transform* marker = passed.get();
        if (!hud) return;
        if (marker) {
            engine::GameObject* go = marker->gameObject();
            if (engine::GameObject* n = FindChild(go, hud->_progressTextNumberString))
                n->SetActive(false);
            if (engine::GameObject* c = FindChild(go, hud->_progressImageCompleteString))
                c->SetActive(true);
            if (auto* animator = go->GetComponent<engine::Animator>()) animator->Play("Show");
        }
        if (engine::SkeletonAnimation* fx = hud->stagePassSkeletonGraphic.get()) {
            fx->gameObject()->SetActive(true);
            fx->SetAnimation(0, effect, false);
        }
    };
    if (engine::Image* image = _currenStageProgressImage.get()) {
        engine::Ref<engine::Image> ref(image);
        _completeProgressTweener.Kill(false);
        _completeProgressTweener = engine::Tween::To<float>(
            [ref] { return ref ? ref->fillAmount() : 0.0f; },
            [ref](float v) {
                if (engine::Image* i = ref.get()) i->SetFillAmount(v);
            },
            1.0f, 0.5f);
        _completeProgressTweener.OnComplete(lightPassed).SetTarget(engine::Ref<engine::Object>(image));
    } else {
        lightPassed();
    }
    engine::SkeletonAnimation* icon = _completeIconSkeletonGraphic.get();
    // The maximum only keeps a negative index from being cast to an unsigned one; the move itself
    // is still skipped for negative values by the check below.
    engine::Transform* anchor = MarkerChild(static_cast<size_t>(std::max(0, currentStageIndex)), _progressIconPositionString);
    if (icon && anchor && currentStageIndex >= 0) {
        const glm::vec3 end = anchor->position();
        // The control point sits above the end point by iconBezierFixY, so the icon comes down
        // onto its new anchor in a curve.
        const glm::vec3 control = end + glm::vec3(0, 1, 0) * iconBezierFixY;
        engine::Tween::BezierMove(&icon->transform(), control, end, 1.0f).SetEase(engine::Ease::Linear);
    }
    // Switching has to wait until here: the code above still needs the passed marker's text and
    // image. The following call then writes the new stage's counts without animation.
    ResetCurrenProgressUI(currentStageIndex);
    UpdateProductProgress(false);
}

// ---- stars and gold blocks ----------------------------------------------------

glm::vec2 GamePlayLayer::StarTarget() const {
    // The stars have two landing places, and which one applies depends on whether the no-ads
    // button is showing at this moment.
    const bool adsShown = _adsBtnObj && _adsBtnObj->gameObject()->activeSelf();
    engine::RectTransform* target = adsShown ? _starTargetPosition.get() : _starTargetPosition2.get();
    StarCollectLayer* layer = _starCollectLayer.get();
    if (!target || !layer) return glm::vec2(0);
    // Converted into the star layer's local space, the same space the start points are computed
    // in.
    return XY(layer->transform().InverseTransformPoint(target->position()));
}

void GamePlayLayer::OnProductMergedShowStar(const glm::vec3& worldPosition) {
    engine::Camera* camera = _mainCamera.get();
    StarCollectLayer* layer = _starCollectLayer.get();
    if (!camera || !layer) return;
    auto* rect = dynamic_cast<engine::RectTransform*>(&layer->transform());
    glm::vec2 s(0);
    // If the point cannot be mapped onto the layer, no star is added; the star count itself is not
    // touched here.
    if (!rect || !rect->ScreenPointToLocal(XY(camera->WorldToScreenPoint(worldPosition)), s)) return;
    const glm::vec2 e = StarTarget();
    Game* game = RunningGame();
    layer->AddStar(s, e, SideOffset(s, e), game ? game->ComboCount() : 0, 2, -1);
}

void GamePlayLayer::UpdateGoldBlockCount() {
    const IGoldProductManager& gold = engine::Service<IGoldProductManager>::Get();
    const int all = gold.AllGoldBlockCount();
    // The counter is hidden in levels that have no gold blocks.
    if (engine::GameObject* block = _goldBlock.get()) block->SetActive(all > 0);
    if (engine::Text* count = _goldBlockCount.get())
        count->text = std::to_string(gold.CollectCount()) + "/" + std::to_string(all);
}

void GamePlayLayer::OnGoldProductCollected(const glm::vec3& worldPosition) {
    engine::Camera* camera = _mainCamera.get();
    auto* rect = dynamic_cast<engine::RectTransform*>(&transform());
    glm::vec2 s(0);
    if (camera && rect && rect->ScreenPointToLocal(XY(camera->WorldToScreenPoint(worldPosition)), s)) {
        // This flight is computed in the layer's own local space, unlike the star flights, which
        // use the star layer's. Without an end marker it heads for the origin.
        const glm::vec2 e = _goldBlockEndPosition ? XY(transform().InverseTransformPoint(_goldBlockEndPosition->position()))
                                                  : glm::vec2(0);
        if (engine::GameObject* layer = _goldBlockCollectLayer.get())
            engine::Service<IGoldBlockCollectLayer>::Get().AddAnimation(*layer, s, e, SideOffset(s, e), 1);
    }
    // Stands outside the condition above, so the count is right even when no flight could be
    // shown.
    UpdateGoldBlockCount();
    if (auto* time = Orvel::Time::TimeManager::Instance()) {
        // The counter's animation is delayed instead of starting with the collection; the layer is
        // checked again because it may be gone by then.
        time->SetupAlert(1.0f, this, [self = engine::Ref<GamePlayLayer>(this)] {
            GamePlayLayer* hud = self.get();
            if (!hud) return;
            if (engine::Animator* animator = hud->_goldBlockAnimation.get()) animator->Play("goldblock_ani");
        });
    }
}

void GamePlayLayer::OnWinGameShowTimeStar(int startCount, int count, float leftTime) {
    if (AudioMgr* audio = AudioMgr::I()) {
        audio->PauseMusic();
        audio->PlaySound("victory_firework");
    }
    const glm::vec2 e = StarTarget();
    glm::vec2 s(0);
    StarCollectLayer* layer = _starCollectLayer.get();
    if (layer && _timerText) s = XY(layer->transform().InverseTransformPoint(_timerText->transform().position()));
    const glm::vec2 v = e - s;
    const glm::vec2 d = v - 2.0f * glm::dot(v, glm::vec2(1, 1)) * glm::vec2(1, 1);
    // Only the direction of d matters, since UnitOffset rescales it to the random length. The
    // offset is drawn once, so all stars of this exchange fly along the same curve.
    const glm::vec2 offset = UnitOffset(d, static_cast<float>(engine::Random::Range(40, 80)));
    // The routine is started only on an active object; a hidden display skips the countdown and
    // its stars.
    if (gameObject()->activeInHierarchy()) StartRoutine(ChangeLeftTimeToZero(s, e, offset, startCount, count, leftTime));
}

engine::Routine GamePlayLayer::ChangeLeftTimeToZero(glm::vec2 start, glm::vec2 end, glm::vec2 offset, int startCount,
                                                    int count, float leftTime) {
    const float total = 0.5f;
    float elapsed = 0;
    int created = 0;
    co_await engine::WaitForEndOfFrame{};
    while (true) {
        // Adds at most one star per frame so they leave as a stream. The loop ends by time and not
        // by count, so on slow frames fewer stars than count may fly.
        if (created < count) {
            if (StarCollectLayer* layer = _starCollectLayer.get()) layer->AddStar(start, end, offset, startCount, 1, 0.5f);
            ++created;
        }
        elapsed += static_cast<float>(engine::Time::deltaTime());
        // Runs the clock down in a straight line over half a second: with 30 left, 0.25 elapsed
        // shows "0:15". The text is written before the exit test, so the last pass, clamped at 0,
        // leaves "0:00" standing.
        if (engine::Text* timer = _timerText.get())
            timer->text = FormatTime(std::max(0.0f, std::floor(leftTime - leftTime * elapsed / total)));
        if (elapsed >= total) break;
        co_await engine::WaitForEndOfFrame{};
    }
}

// ---- pause, offers, buttons ----------------------------------------------------

void GamePlayLayer::UpdatePauseState() {
    // Reached from the layer added and closed events. While the display is inactive, the manager's
    // pause flag and the banner are left as they are.
    if (!gameObject()->activeInHierarchy()) return;
    auto* layers = _layers.get();
    GameManager* gm = GameManager::Existing();
    if (!layers || !gm) return;
    const bool paused = layers->IsLayerVisible(3) || layers->IsLayerVisible(6);
    gm->ChangePauseState(paused);
    if (paused)
        Global::HideBanner();
    else
        Global::ShowBanner();
}

void GamePlayLayer::ShowAdsBtn() {
    std::shared_ptr<const GiftConst> giftConst;
    const bool shown = NoAdsOffered(giftConst);
    if (MButton* ads = _adsBtnObj.get()) ads->gameObject()->SetActive(shown);
}

// A purchase may have ended the no-ads offer, so the button is judged again whatever was bought.
void GamePlayLayer::OnBuySuccess(std::any) { ShowAdsBtn(); }

void GamePlayLayer::OnAdsBtnClick(MButton*) {
    std::shared_ptr<const GiftConst> giftConst = ConfigManager::Instance().GetConfig<GiftConst>();
    if (!giftConst) return;
    std::shared_ptr<StoreInfo> info = StoreRef::Find(giftConst->AdStoreIndex);
    if (!info) return;
    // A store row without a gift is passed on with gift id 0.
    engine::Service<IGiftPop>::Get().pop(false, info->Gift ? info->Gift->Id : 0, *info, false);
}

void GamePlayLayer::OnStopClick(MButton*) { Stop(); }

void GamePlayLayer::Stop() {
    GameManager* gm = GameManager::Existing();
    if (!gm || !gm->Playing()) return;
    auto* pause = SceneMgr::AddTopNode<GameScene::PauseControl>(StopDialogPath);
    if (!pause) return;
    // Captures nothing and looks the manager up when called, so the restart does not depend on
    // this layer still existing.
    pause->func_restart = [] {
        if (GameManager* m = GameManager::Existing()) m->ReplayGame(true);
    };
}

void GamePlayLayer::UpdateLevelInfo() {
    // Each loaded game passes through here, so markers, combo and clock of the previous level are
    // replaced before anything else is set.
    Reset();
    UpdateTime();
    GameManager* gm = GameManager::Existing();
    Game* game = gm ? gm->Game() : nullptr;
    if (CurrentLevel() == 1)
        if (auto* reader = _inputReader.get()) GamePlayTutorial::AddTo(reader);
    MoveShelfGuideTip::TryShow(gameObject(), game && game->Level() && game->Level()->AnyMovingShelf());
    // The two prop buttons take taps only if the manager is already playing when the level has
    // loaded.
    const bool playing = gm && gm->Playing();
    if (MButton* hint = _hintProp.get()) hint->SetInteractable(playing);
    if (MButton* back = _revertProp.get()) back->SetInteractable(playing);
    // Reset does not cover the gold counter, so it is refreshed separately.
    UpdateGoldBlockCount();
}

void GamePlayLayer::UpdatePopBoxInGame(bool newLevel) {
    GameManager* gm = GameManager::Existing();
    IGiftManager& gifts = engine::Service<IGiftManager>::Get();
    bool shown = false;
    const bool oneStage = gm && gm->StageInfosCount() == 1;
    if (oneStage || !DB::User || DB::User->IsGuideStageIn()) {
        shown = gifts.ShowAdFreeGift(false);
    } else {
        // The flag is set as the guide opens, so the next call takes the other branch and the
        // guide is not shown again.
        DB::User->IsGuideStageIn(true);
        SceneMgr::AddTopNode<DialogShow>(StageGuidePath);
        shown = true;
    }
    // The level gift is tried in either case and told whether something is already on screen; the
    // prop gift is the last resort, tried only if nothing was shown or popped.
    const bool popped = gifts.TryPopLevelGift(newLevel, shown);
    if (!shown && !popped) gifts.TryPopPropLessGift();
}

void GamePlayLayer::UpdatePopBoxReviveGame(bool newLevel) {
    IGiftManager& gifts = engine::Service<IGiftManager>::Get();
    // After a revive neither the stage guide nor the ad-free gift is tried, hence the fixed false;
    // the prop gift follows only when no level gift popped.
    if (!gifts.TryPopLevelGift(newLevel, false)) gifts.TryPopPropLessGift();
}

void GamePlayLayer::UpdateReviveBackgroundVisible(bool show) {
    if (engine::GameObject* image = _reviveImage.get()) image->SetActive(show);
}
