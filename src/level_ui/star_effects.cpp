/*
 * Moves stars in two separate ways: flat HUD images stepped by hand in one loop, and 3D stars
 * driven by tween sequences. UiFlightLayer takes an image from its pool, steps its flight in
 * Update, reports the landing through OnLanded and puts the image back. StarSpawnItem runs a
 * routine that sends out one StarItem per product, waits, reveals the remaining front products and
 * closes itself. The close callback restores the pause state and calls AnimationFinish on
 * ReviveController, so that call marks the end of a burst.
 */
#include "src/level_ui/star_effects.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/bundle/node_tree.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/time/time.h"
#include "src/config/config_manager.h"
#include "src/core/game_object_pool.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/views/product_view.h"
#include "src/ui/layer_manager.h"

using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Tessarine::GamePlay::Product;
using Orvel::Tessarine::GamePlay::ProductView;

namespace {

// Only the space reserved up front. Both vectors grow past it when more stars fly at once.
constexpr size_t kPoolCapacity = 6;

// Time in, progress out, straight: what a layer without its own curve uses.
engine::AnimationCurve Linear() { return engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}}); }

// The HUD's pause rule: a content on layer 3 or 6.
bool ScreensPause() {
    auto* layers = Orvel::UI::Layer::LayerManager::Existing();
    return layers && (layers->IsLayerVisible(3) || layers->IsLayerVisible(6));
}

// Falls back to a default-constructed table, so the components can use _viewConst after Awake
// without a null check.
std::shared_ptr<const LevelViewConst> ViewConst() {
    auto c = ConfigManager::Instance().GetConfig<LevelViewConst>();
    return c ? c : std::make_shared<const LevelViewConst>();
}

// The burst and its stars are authored as node trees (the effect bundles).
const engine::ComponentRegistration kStarItemReader("StarItem",
                                                    [](engine::ComponentReader& r) { r.node().AddComponent<StarItem>(); });
const engine::ComponentRegistration kStarSpawnReader(
    "StarSpawnItem", [](engine::ComponentReader& r) { r.node().AddComponent<StarSpawnItem>(); });

}  // namespace

// ---- flights -----------------------------------------------------------------

bool UiFlightLayer::Flight::Step(float dt) {
    _currentTimer += dt;
    // A duration of zero or less counts as finished time, which also avoids the division.
    const float t = Duration > 0 ? _currentTimer / Duration : 1.0f;
    const float p = Curve.Evaluate(t);
    engine::RectTransform* star = Star.get();
    // A curve that has arrived lands the star on the end point itself: past
    // 1 the swing would no longer vanish.
    if (p >= 1.0f) {
        if (star) star->SetAnchoredPosition(EndPosition);
        return true;
    }
    const float q = std::clamp(p, 0.0f, 1.0f);
    // The sine makes PathMagnification half waves and the factor 1 - p shrinks them towards the
    // end. With a magnification of 2, p = 0.25 gives 0.75 of Offset, p = 0.5 gives none and p =
    // 0.75 gives -0.25 of it, so the star swings to one side and then less far to the other.
    const float swing = (1.0f - p) * std::sin(p * static_cast<float>(PathMagnification) * glm::pi<float>());
    if (star) star->SetAnchoredPosition(StartPosition + q * (EndPosition - StartPosition) + swing * Offset);
    // Time ends the flight as well, so a curve that never reaches 1 cannot keep a star in the air
    // for good.
    return _currentTimer >= Duration;
}

UiFlightLayer::UiFlightLayer() : _animationCurve(Linear()) {
    _starPool.reserve(kPoolCapacity);
    _animations.reserve(kPoolCapacity);
}

engine::RectTransform* UiFlightLayer::GetStar() {
    while (!_starPool.empty()) {
        engine::RectTransform* star = _starPool.back().get();
        _starPool.pop_back();
        // A pooled image may be gone by now; its entry is dropped and the next one tried.
        if (!star) continue;
        star->gameObject()->SetActive(true);
        return star;
    }
    engine::GameObject* go = engine::Instantiate(_starPrefab, gameObject());
    if (!go) return nullptr;
    go->SetActive(true);
    return &go->UseTransform<engine::RectTransform>();
}

void UiFlightLayer::AddFlight(glm::vec2 start, glm::vec2 end, glm::vec2 offset, int starCount, int pathMagnification,
                              float duration, bool jitter) {
    engine::RectTransform* star = GetStar();
    if (!star) return;
    if (duration < 0) duration = _animationDuration;
    Flight f;
    f.Star = star;
    f.StartPosition = start;
    f.EndPosition = end;
    f.Offset = offset;
    // Jitter keeps stars launched together from landing together: the default 0.3 s becomes
    // roughly 0.24 to 0.36 s.
    f.Duration = jitter ? duration * (1.0f + engine::Random::Range(-0.2f, 0.2f)) : duration;
    f.StarCount = starCount;
    f.Curve = _animationCurve;
    f.PathMagnification = pathMagnification;
    if (jitter) {
        const float tilt = glm::radians(engine::Random::Range(0.0f, 180.0f));
        // The tilt is added to the rotation the star already has, which for a pooled star includes
        // the tilts of its earlier flights.
        star->SetLocalRotation(star->localRotation() * glm::angleAxis(tilt, glm::vec3(0, 0, 1)));
    }
    // Placed at once, since a reused star is already active and still sits where its last flight
    // ended.
    star->SetAnchoredPosition(start);
    _animations.push_back(std::move(f));
}

void UiFlightLayer::Update() {
    if (_animations.empty()) return;
    const float dt = static_cast<float>(engine::Time::deltaTime());
    size_t i = 0;
    while (i < _animations.size()) {
        if (!_animations[i].Step(dt)) {
            // The index moves on only past a flight that continues. After an erase the next flight
            // has slid into slot i and must be stepped there.
            ++i;
            continue;
        }
        // Read before the erase, which destroys the Flight holding the reference. The flight is
        // already out of the list when OnLanded runs, so FlightCount no longer includes it there.
        engine::RectTransform* star = _animations[i].Star.get();
        _animations.erase(_animations.begin() + static_cast<std::ptrdiff_t>(i));
        OnLanded();
        Recycle(star);
    }
}

void UiFlightLayer::OnDisable() {
    // Flights cut short go back to the pool without OnLanded, so the counter text is not refreshed
    // for them.
    for (Flight& f : _animations) Recycle(f.Star.get());
    _animations.clear();
}

void UiFlightLayer::Recycle(engine::RectTransform* star) {
    if (!star) return;
    star->gameObject()->SetActive(false);
    _starPool.emplace_back(star);
}

void StarCollectLayer::AddStar(glm::vec2 start, glm::vec2 end, glm::vec2 offset, int starCount, int pathMagnification,
                               float duration) {
    AddFlight(start, end, offset, starCount, pathMagnification, duration, true);
}

void StarCollectLayer::OnLanded() {
    engine::Text* counter = _starCount.get();
    GameManager* gm = GameManager::Existing();
    if (!counter || !gm || !gm->Game()) return;
    // Writes the game's present total instead of adding the flight's own count, so the order in
    // which stars land does not matter.
    counter->text = std::to_string(gm->Game()->StarCount());
}

// ---- the revive burst ------------------------------------------------------------

void StarSpawnItem::Awake() { _viewConst = ViewConst(); }

void StarSpawnItem::Update() {
    // _close starts out true and is set again by CloseAnimation, so the burst turns only between
    // SpawnStars and the close. Without this check Update would overwrite the closing rotation
    // tween every frame.
    if (_close) return;
    const float dt = static_cast<float>(engine::Time::deltaTime());
    // The speed is in degrees per second: 90 at a frame time of 0.02 s turns the burst by 1.8
    // degrees.
    const float step = glm::radians(_viewConst->StarSpawnItemRotatingSpeed * dt);
    _globalProductRotation = _globalProductRotation * glm::angleAxis(step, glm::vec3(0, 1, 0));
    transform().SetRotation(_globalProductRotation);
}

void StarSpawnItem::SpawnStars(const std::vector<Product*>& products) {
    _close = false;
    StartRoutine(SpawnRoutine(products));
}

// The vector is taken by value because the routine outlives the SpawnStars call; a reference could
// dangle after the first wait. The products themselves are not owned and must stay alive until
// their turn comes.
engine::Routine StarSpawnItem::SpawnRoutine(std::vector<Product*> products) {
    for (Product* product : products) {
        std::shared_ptr<ProductView> view = ProductView::GetProductView(product);
        GameObjectPool* pool = GameObjectPool::Instance();
        engine::GameObject* star = pool ? pool->Get(ReviveController::StarItemName) : nullptr;
        if (star) {
            // Set before DoAnimation, which takes the star's current position as its end point
            // when the view has no scene object.
            star->transform().SetPosition(transform().position());
            if (StarItem* item = star->GetComponent<StarItem>()) item->DoAnimation(view);
        } else if (view) {
            // No star to fly: the product still shows as a star product.
            view->ShowObject();
        }
        // Also waited after the last product. Three products with a spawn time of 0.1 s and a
        // final wait of 0.5 s reach the reveal after about 0.8 s. The waits go by time alone; no
        // star's landing is checked.
        co_await engine::WaitForSeconds{_viewConst->StarItemSpawnTime};
    }
    co_await engine::WaitForSeconds{_viewConst->StarSpawnItemWaitTime};
    for (Product* product : ReviveController::Instance().FrontProducts()) {
        if (!ProductView::HasProductView(product)) continue;
        engine::GameObject* go = ProductView::GetProductView(product)->SceneObject();
        // Catches front products that no star has switched on; active ones are left as they are.
        if (go && !go->activeSelf()) go->SetActive(true);
    }
    CloseAnimation();
}

void StarSpawnItem::CloseAnimation() {
    _close = true;
    _sequence.Kill();
    engine::Transform* tf = &transform();
    _sequence = engine::Sequence::Create();
    // The three steps run one after another: turn back to zero rotation, swell to 1.1, then shrink
    // to nothing.
    _sequence.Append(engine::Tween::Rotate(tf, glm::vec3(0), _viewConst->StarSpawnItemHideTime1))
        .Append(engine::Tween::Scale(tf, 1.1f, _viewConst->StarSpawnItemHideTime2))
        .Append(engine::Tween::Scale(tf, 0.0f, _viewConst->StarSpawnItemHideTime3))
        .AppendCallback([self = engine::Ref<StarSpawnItem>(this)] {
            StarSpawnItem* item = self.get();
            if (!item) return;
            item->gameObject()->SetActive(false);
            // Back to what the open screens ask for: a dialog opened during
            // the burst keeps the level paused.
            if (GameManager* gm = GameManager::Existing()) gm->ChangePauseState(ScreensPause());
            // The shrink left the scale at 0, and the next burst would be invisible without this.
            // AnimationFinish comes last, when the object is ready for reuse.
            item->transform().SetLocalScale(glm::vec3(1));
            ReviveController::Instance().AnimationFinish();
        })
        .SetTarget(engine::Ref<engine::Object>(this));
}

void StarItem::Awake() { _viewConst = ViewConst(); }

void StarItem::DoAnimation(std::shared_ptr<ProductView> view) {
    _view = std::move(view);
    engine::Transform* tf = &transform();
    tf->SetLocalScale(glm::vec3(0.2f));
    glm::vec3 end = tf->position();
    if (_view && _view->SceneObject()) end = _view->SceneObject()->transform().position();
    // The control point is a random spot in world x and y at the target's depth, not an offset
    // from the star, so each star takes its own arc.
    const glm::vec3 control(static_cast<float>(engine::Random::Range(0, 5)),
                            static_cast<float>(engine::Random::Range(0, 9)), end.z);
    const float time = _viewConst->StarItemBezierMoveTime;
    // The star is pooled and may still carry the sequence of an earlier flight.
    _sequence.Kill();
    _sequence = engine::Sequence::Create();
    _sequence.Append(engine::Tween::BezierMove(tf, control, end, time))
        .Insert(0, engine::Tween::Scale(tf, 1.0f, time))
        .AppendCallback([self = engine::Ref<StarItem>(this)] {
            StarItem* item = self.get();
            if (!item) return;
            // The star goes back to the pool before the product appears in its place. _view is
            // released only after ShowView has used it, so an idle star keeps no product view
            // alive.
            item->Hide();
            item->ShowView();
            item->_view.reset();
        })
        .SetTarget(engine::Ref<engine::Object>(this));
}

void StarItem::Hide() {
    if (GameObjectPool* pool = GameObjectPool::Instance()) pool->Recycle(ReviveController::StarItemName, gameObject());
}

void StarItem::ShowView() {
    if (_view) _view->ShowObject();
}

// Switches the image's object on before playing its state, so the image can stay inactive until
// the event arrives.
void StageProgressComplete::OnStageProgressLight() {
    engine::Animator* animator = completeImageAnimator.get();
    if (!animator) return;
    animator->gameObject()->SetActive(true);
    animator->Play("Show");
}
