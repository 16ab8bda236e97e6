#include "src/gameplay/views/product_view_states.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/smooth_damp.h"
#include "src/gameplay/views/collector_view.h"
#include "src/gameplay/views/shelf_view.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

const glm::vec4 kWhite{1.0f};
const glm::quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// A duration of 0 (or a bad negative one) ends the move on its first frame.
float Progress(float timer, float duration) {
    if (!(duration > 0.0f)) return 1.0f;
    return std::clamp(timer / duration, 0.0f, 1.0f);
}

template <class T>
T Lerp(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}

float Duration(const ProductView& view, float LevelViewConst::*key) {
    const LevelViewConst* c = view.ViewConst();
    return c ? c->*key : 0.0f;
}

// The largest world height and width among the model's renderers.
void ModelSize(const ProductView& view, float& height, float& width) {
    height = 0;
    width = 0;
    for (const auto& r : view.MeshRenderers()) {
        if (!r) continue;
        const glm::vec3 size = r->bounds().size;
        height = std::max(height, size.y);
        width = std::max(width, size.x);
    }
}

constexpr float kTrayFill = 0.9f;    // of the tray's spacing an item's sweep may take
constexpr float kTrayDepth = -0.8f;  // an item's middle in front of its tray point

// The distance from a tray point to its nearest neighbour, 0 without one.
float TraySpacing(const engine::Transform* point) {
    const engine::Transform* tray = point ? point->parent() : nullptr;
    if (!tray) return 0.0f;
    float nearest = 0.0f;
    for (size_t i = 0; i < tray->gameObject()->childCount(); ++i) {
        const engine::GameObject* other = tray->gameObject()->child(i);
        if (&other->transform() == point || !other->GetComponent<CollectorPlacePoint>()) continue;
        const float d = glm::length(other->transform().localPosition() - point->localPosition());
        if (d > 0.0f && (nearest == 0.0f || d < nearest)) nearest = d;
    }
    return nearest;
}

void PlaceOnSlot(ProductView& view) {
    if (engine::Transform* t = view.Transform()) t->SetLocalPosition(view.GetProductLocalPosition(view.Product()->Front()));
}

// Row placement of the standing states.
void Stand(ProductView& view, const glm::vec4& tint) {
    view.SetColor(tint);
    if (engine::Transform* t = view.Transform()) {
        t->SetLocalPosition(view.GetProductLocalPosition(view.Product()->Front()));
        t->SetLocalRotation(kIdentity);
        t->SetLocalScale(view.OnShelfScale());
    }
}

}  // namespace

const glm::vec4 ProductViewStateBack::BackColor{0.5f, 0.5f, 0.5f, 1.0f};

// ---- Back and Front --------------------------------------------------------

void ProductViewStateBack::Enter() {
    Stand(*_view, BackColor);
    _view->ApplyBackMaterialSettings();
}

void ProductViewStateBack::UpdateTransform() { PlaceOnSlot(*_view); }

void ProductViewStateFront::Enter() {
    Stand(*_view, kWhite);
    _view->ApplyFrontMaterialSettings();
}

void ProductViewStateFront::UpdateTransform() { PlaceOnSlot(*_view); }

// ---- timed moves ------------------------------------------------------------

void ProductViewStateTimedMove::BeginMove() {
    if (engine::Transform* t = _view->Transform()) {
        _startLocalPosition = t->localPosition();
        _startLocalRotation = t->localRotation();
        _startLocalScale = t->localScale();
    } else {
        _startLocalPosition = glm::vec3(0.0f);
        _startLocalRotation = kIdentity;
        _startLocalScale = glm::vec3(1.0f);
    }
    _timer = 0;
}

float ProductViewStateTimedMove::Advance(float deltaTime, float LevelViewConst::*durationKey, float& duration) {
    _timer += deltaTime;
    duration = Duration(*_view, durationKey);
    return Progress(_timer, duration);
}

void ProductViewStateTimedMove::MoveTo(float t) {
    if (engine::Transform* tf = _view->Transform()) tf->SetLocalPosition(Lerp(_startLocalPosition, _endLocalPosition, t));
}

// ---- row moves -------------------------------------------------------------

void ProductViewStateRowMove::Enter() {
    BeginMove();
    _endLocalPosition = _view->GetProductLocalPosition(_toFront);
    if (_toFront) _view->ApplyFrontMaterialSettings();
    else _view->ApplyBackMaterialSettings();
}

void ProductViewStateRowMove::Update(float deltaTime) {
    float duration = 0;
    const auto key = _toFront ? &LevelViewConst::ProductPushFrontDuration : &LevelViewConst::ProductPullBackDuration;
    const float t = Advance(deltaTime, key, duration);
    MoveTo(t);
    const glm::vec4& back = ProductViewStateBack::BackColor;
    _view->SetColor(_toFront ? Lerp(back, kWhite, t) : Lerp(kWhite, back, t));
    if (_timer >= duration) _view->SetState(_toFront ? ProductView::State::Front : ProductView::State::Back);
}

void ProductViewStateRowMove::UpdateTransform() { _endLocalPosition = _view->GetProductLocalPosition(_toFront); }

// ---- into the tray ---------------------------------------------------------

void ProductViewStateCollecting::Enter() {
    _view->SetColor(kWhite);
    BeginMove();
    float height = 0, width = 0;
    ModelSize(*_view, height, width);
    if (_view->Product()->Config().ReverseCollectedRotation != 0) {
        _endLocalPosition = {0.0f, 0.0f, kTrayDepth};
        _endLocalRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    } else {
        _endLocalPosition = {0.0f, -height * 0.5f, kTrayDepth};
        _endLocalRotation = kIdentity;
    }
    // A model with nothing to measure counts as small.
    const float larger = std::max(height, width);
    const float factor = larger > 0.0f ? std::clamp(1.0f / larger, 0.0f, 1.0f) : 1.0f;
    _endLocalScale = glm::vec3(1.0f) * Lerp(0.4f, 1.1f, factor);
    FitTray();
}

void ProductViewStateCollecting::FitTray() {
    // The tray's points turn about their own z axis, so an item spins in its
    // point's x-y plane: the circle its box sweeps there about its middle
    // stays inside the tray's spacing, so seven items stand apart, and its
    // middle sits on the point. The tray point may be given after the
    // flight starts.
    const float spacing = TraySpacing(_view->CollectorPlacePoint());
    const glm::vec3 half = _view->ModelSize() * 0.5f;
    float reach = 0.0f;  // the farthest corner from the spin axis at scale 1
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        const glm::vec3 turned = _endLocalRotation * corner;
        reach = std::max(reach, std::hypot(turned.x, turned.y));
    }
    if (spacing > 0.0f && 2.0f * reach * _endLocalScale.x > spacing * kTrayFill)
        _endLocalScale = glm::vec3(spacing * kTrayFill / (2.0f * reach));
    if (spacing > 0.0f) {
        const glm::vec3 middle = _endLocalRotation * (_view->ModelCentre() * _endLocalScale);
        _endLocalPosition = glm::vec3(-middle.x, -middle.y, kTrayDepth - middle.z);
    }
}

void ProductViewStateCollecting::Update(float deltaTime) {
    float duration = 0;
    const float t = Advance(deltaTime, &LevelViewConst::ProductCollectingDuration, duration);
    FitTray();
    MoveTo(t);
    if (engine::Transform* tf = _view->Transform()) {
        tf->SetLocalScale(Lerp(_startLocalScale, _endLocalScale, t));
        tf->SetLocalRotation(glm::slerp(_startLocalRotation, _endLocalRotation, t));
    }
    if (_timer >= duration)
        _view->SetState(_view->Product()->Destroyed() ? ProductView::State::Destroying : ProductView::State::Collected);
}

void ProductViewStateCollected::Enter() {
    _followVelocity = glm::vec3(0.0f);
    engine::Transform* t = _view->Transform();
    _targetPosition = t ? t->localPosition() : glm::vec3(0.0f);
}

void ProductViewStateCollected::Update(float deltaTime) {
    if (!_view->CollectorPlacePoint()) return;
    engine::Transform* t = _view->Transform();
    if (!t) return;
    const glm::vec3 d = t->localPosition() - _targetPosition;
    if (glm::dot(d, d) > 0.00001f) {
        t->SetLocalPosition(engine::SmoothDamp(t->localPosition(), _targetPosition, _followVelocity, SmoothTime, deltaTime));
    } else {
        _followVelocity = glm::vec3(0.0f);
    }
}

// ---- back to a shelf -------------------------------------------------------

void ProductViewStateReturning::Enter() {
    BeginMove();
    _endLocalPosition = _view->GetProductLocalPosition(_view->Product()->Front());
    _endLocalScale = glm::vec3(0.0f);
    _bigLocalScale = glm::vec3(1.0f) * 0.5f;
}

void ProductViewStateReturning::Update(float deltaTime) {
    float duration = 0;
    const float t = Advance(deltaTime, &LevelViewConst::ProductReturningDuration, duration);
    MoveTo(t);
    if (engine::Transform* tf = _view->Transform()) {
        tf->SetLocalRotation(glm::slerp(_startLocalRotation, kIdentity, t));
        if (t < _toBigRatio)
            tf->SetLocalScale(Lerp(_startLocalScale, _bigLocalScale, t / _toBigRatio));
        else
            tf->SetLocalScale(Lerp(_bigLocalScale, _endLocalScale, (t - _toBigRatio) / (1.0f - _toBigRatio)));
    }
    // Past the end (a zero duration ends on the first frame that moves time).
    if (_timer > duration || !(duration > 0.0f)) _view->SetState(ProductView::State::None);
}

// ---- the merge of a cleared triple -----------------------------------------

ProductViewStateDestroying::ProductViewStateDestroying(ProductView* view)
    : ProductViewStateBase(view), _viewConst(TakeLevelViewConst()) {
    _productViewsDestroyedTogether.reserve(3);
}

void ProductViewStateDestroying::SetTogetherDestroyedProducts(std::span<GamePlay::Product* const> products) {
    _productViewsDestroyedTogether.clear();
    for (GamePlay::Product* p : products)
        if (p) _productViewsDestroyedTogether.push_back(ProductView::GetProductView(p));
}

void ProductViewStateDestroying::Enter() {
    engine::Transform* own = _view->Transform();
    _startPosition = own ? own->position() : glm::vec3(0.0f);
    _targetPosition = _startPosition;
    // The middle one of the triple; a view entered without its triple (or
    // whose partner has no model) stays where it is.
    if (!_productViewsDestroyedTogether.empty()) {
        const size_t middle = _productViewsDestroyedTogether.size() / 2;
        if (auto v = _productViewsDestroyedTogether[middle].lock())
            if (engine::Transform* t = v->Transform()) _targetPosition = t->position();
    }
}

void ProductViewStateDestroying::Update(float deltaTime) {
    // All of the triple wait for the last one to land.
    for (const auto& w : _productViewsDestroyedTogether) {
        const std::shared_ptr<ProductView> v = w.lock();
        if (!v) continue;
        const ProductView::State s = v->CurrentState();
        if (s != ProductView::State::Destroying && s != ProductView::State::Destroyed) return;
    }
    _timer += deltaTime;
    const float duration = _viewConst->ProductDestroyDuration;
    if (engine::Transform* t = _view->Transform())
        t->SetPosition(Lerp(_startPosition, _targetPosition, Progress(_timer, duration)));
    if (_timer >= duration) _view->SetState(ProductView::State::Destroyed);
}

void ProductViewStateDestroying::Exit() {
    Orvel::EventSystem::EventDispatcher::DispatchEvent(_view, Orvel::EventSystem::Witness<ProductView::ProductViewDestroyedEvent>::_,
                                                       _view);
}

}  // namespace Orvel::Tessarine::GamePlay
