/*
 * Builds the scene side of a shelf and keeps its list of product views in step with game events.
 * One loading routine takes over a placeholder's object, gives it a tap box and makes the product
 * views over several frames; the other creates a bare object under a parent. Once subscribed, the
 * view adds entries for added and returned products and drops those of collected ones. Placing
 * products and finding the slot under a world point share one tile width, so a change to it moves
 * both.
 */
#include "src/gameplay/views/shelf_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/views/level_view.h"
#include "src/gameplay/views/product_view.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

// The project's layer for the shelves' tap boxes.
const int kShelfLayer = engine::Layers::DefineDefault(8, "Shelf");

// With 12 products, loading pauses after the 5th and the 10th, which spreads the cost over frames.
constexpr int kProductViewsPerFrame = 5;
constexpr float kNoPlaceHolderTileWidth = 0.5f;

// The shared pointer is allocated once and never deleted, so it stays valid even while other
// statics are destroyed at exit.
std::shared_ptr<const LevelViewConst> ZeroConst() {
    static const auto* zero = new std::shared_ptr<const LevelViewConst>(std::make_shared<const LevelViewConst>());
    return *zero;
}

std::string ShelfName(const ShelfBase* shelf) { return "Shelf_" + std::to_string(shelf->Index()); }

}  // namespace

// The result is never null: without a loaded config the caller gets the shared default object, so
// views can read it unchecked.
std::shared_ptr<const LevelViewConst> TakeLevelViewConst() {
    if (auto c = ConfigManager::Instance().GetConfig<LevelViewConst>()) return c;
    // Once, not once per view: a level has hundreds.
    static auto* told = new engine::ResetSlot<bool>(false);
    if (!**told) {
        **told = true;
        GameLog()->Error("LevelViewConst is not loaded; the views use zeros");
    }
    return ZeroConst();
}

int ShelfView::ShelfLayerID() {
    static const int id = engine::Layers::NameToLayer("Shelf");
    return id >= 0 ? id : kShelfLayer;
}

// Starting with the default constants keeps _viewConst non-null before either Load has run.
ShelfView::ShelfView(ShelfBase* shelf) : _shelf(shelf), _viewConst(ZeroConst()) { _productViews.reserve(8); }

ShelfView::~ShelfView() = default;

// The lock is dropped on return, so the raw pointer does not keep the level view alive; it is null
// once that view is gone.
GamePlay::LevelView* ShelfView::LevelView() const { return static_cast<GamePlay::LevelView*>(_levelView.lock().get()); }

float ShelfView::TileWidth() const {
    const ShelfPlaceHolder* p = _placeHolder.get();
    return p ? p->TileWidth() : kNoPlaceHolderTileWidth;
}

void ShelfView::TakeConst(GamePlay::LevelView* levelView) {
    _levelView = levelView ? levelView->weak_from_this() : std::weak_ptr<ViewBase>();
    _viewConst = TakeLevelViewConst();
}

engine::Routine ShelfView::Load(GamePlay::LevelView* levelView, engine::Ref<ShelfPlaceHolder> placeHolder) {
    // The routine may outlive the tree's hold on this view.
    const std::shared_ptr<ViewBase> keep = shared_from_this();
    _placeHolder = placeHolder;
    TakeConst(levelView);
    ShelfPlaceHolder* holder = placeHolder.get();
    if (!holder) {
        GameLog()->Error("ShelfView.Load: shelf {0} has no placeholder object; it is loaded without a model", _shelf->Index());
        co_return;
    }
    engine::GameObject* go = holder->gameObject();
    _sceneObject = go;
    _transform = &go->transform();
    go->SetName(ShelfName(_shelf));

    const float tile = TileWidth();
    const float height = _viewConst->ShelfHieght;
    const float size = static_cast<float>(_shelf->Size());
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    // The shelf's origin is its lower left corner, so the box is shifted by half its size. Six
    // slots of 0.5 give a width of 3 centred at x 1.5.
    box->center = {tile * size * 0.5f, height * 0.5f, 0.0f};
    box->size = {tile * size, height, 1.0f};
    _collider = box;
    go->SetLayer(ShelfLayerID());

    _shelfAnimators.clear();
    for (engine::Animator* a : go->GetComponentsInChildren<engine::Animator>(true)) _shelfAnimators.emplace_back(a);

    _zRandomValues.clear();
    const float z = holder->ZRandom();
    if (z > 0.0f) {
        // Seeding with the shelf's index gives the same shelf the same offsets on every load. A
        // ZRandom of 0.4 yields magnitudes from 0.1 to 0.2, with the sign drawn separately.
        engine::Random::InitState(static_cast<uint32_t>(_shelf->Index()));
        _zRandomValues.reserve(static_cast<size_t>(std::max(0, _shelf->Size())));
        for (int i = 0; i < _shelf->Size(); ++i) {
            const float magnitude = engine::Random::Range(z * 0.25f, z * 0.5f);
            const int odd = engine::Random::Range(0, 2);
            _zRandomValues.push_back(odd % 2 == 1 ? -magnitude : magnitude);
        }
    }

    // The view can be destroyed during any wait. The held pointer keeps its memory valid but not
    // its scene objects, so each resume checks before going on.
    co_await engine::NextFrame{};
    if (IsDestroyed()) co_return;

    std::vector<Product*> products;
    _shelf->AllProducts(products);
    int made = 0;
    for (Product* p : products) {
        JoinList(LoadProductView(p, true));
        if (++made % kProductViewsPerFrame == 0) {
            co_await engine::NextFrame{};
            if (IsDestroyed()) co_return;
        }
    }

    // The states must exist before the subscription, whose handler may switch them. Visibility is
    // read last, so a change made during the waits above is still picked up.
    InitStates();
    Subscribe();
    SetState(_shelf->IsShow() ? State::Show : State::Hide);
}

// This variant adds no collider, animators, states or views for products already on the shelf.
// Without a placeholder the tile width stays at the fallback of 0.5.
engine::Routine ShelfView::Load(GamePlay::LevelView* levelView, engine::Ref<engine::Transform> parent) {
    const std::shared_ptr<ViewBase> keep = shared_from_this();
    TakeConst(levelView);
    engine::GameObject* go = engine::GameObject::Create(ShelfName(_shelf));
    if (engine::Transform* p = parent.get()) go->SetParent(p->gameObject(), true);
    _sceneObject = go;
    _transform = &go->transform();
    go->SetLayer(ShelfLayerID());

    co_await engine::NextFrame{};
    if (IsDestroyed()) co_return;
    Subscribe();
}

// The view is loaded before any state is set, because entering a state may use its transform and
// constants. Passing false lets the caller choose the first state.
std::shared_ptr<ProductView> ShelfView::LoadProductView(Product* product, bool setState) {
    std::shared_ptr<ProductView> view = ProductView::GetProductView(product);
    AddChild(view);
    view->Load(this, _viewConst);
    if (setState) view->SetState(product->Front() ? ProductView::State::Front : ProductView::State::Back);
    return view;
}

// A product that comes back may still have its entry, so the search keeps each view in the list
// once.
void ShelfView::JoinList(const std::shared_ptr<ProductView>& view) {
    if (std::find(_productViews.begin(), _productViews.end(), view) == _productViews.end()) _productViews.push_back(view);
}

// Gives the slot under a world point, or -1 outside the shelf; depth is ignored. With a tile of
// 0.5, a local x of 1.2 gives floor(2.4), slot 2.
int ShelfView::GetIndexByWorldPosition(const glm::vec3& worldPosition) const {
    const engine::Transform* t = _transform.get();
    if (!t) return -1;
    const glm::vec3 local = t->InverseTransformPoint(worldPosition);
    if (local.y < 0.0f || local.y > _viewConst->ShelfHieght) return -1;
    // A slot width of 0 (or less) has no slots to hit.
    const float tile = TileWidth();
    if (!(tile > 0.0f)) return -1;
    const float index = std::floor(local.x / tile);
    // The range is checked while the value is still a float, since converting an out-of-range
    // float to int is undefined. The negated test also rejects NaN.
    if (!(index >= 0.0f) || index >= static_cast<float>(_shelf->Size())) return -1;
    return static_cast<int>(index);
}

// The random offset depends on the index alone, so front and back products at the same index stay
// exactly BackProductZ apart. An index outside the list adds no offset.
glm::vec3 ShelfView::GetProductLocalPosition(int index, int size, bool front) const {
    float z = front ? 0.0f : _viewConst->BackProductZ;
    if (index >= 0 && static_cast<size_t>(index) < _zRandomValues.size()) z += _zRandomValues[static_cast<size_t>(index)];
    return GetProductLocalPosition(TileWidth(), _shelf->GetProductCenterIndex(index, size), z);
}

// ---- states ----------------------------------------------------------------

void ShelfView::InitStates() {
    AddState(std::make_unique<ShelfViewStateShow>(this));
    AddState(std::make_unique<ShelfViewStateHide>(this));
}

void ShelfView::AddState(std::unique_ptr<ShelfViewStateBase> state) { _states.Add(std::move(state)); }

ShelfViewStateBase* ShelfView::GetState(State state) const { return _states.Get(state); }

void ShelfView::SetState(State state) { _states.Set(state); }

void ShelfView::OnUpdate(float deltaTime) { _states.Update(deltaTime); }

namespace {
void PlayAll(ShelfView* view, const char* state) {
    // An animator may have been destroyed since loading, so each reference is resolved again
    // before playing.
    for (const auto& a : view->ShelfAnimators())
        if (engine::Animator* animator = a.get()) animator->Play(state);
}
}  // namespace

void ShelfViewStateShow::Enter() { PlayAll(_view, "Show"); }
void ShelfViewStateHide::Enter() { PlayAll(_view, "Hide"); }

// ---- events ----------------------------------------------------------------

void ShelfView::Subscribe() {
    _subscriber.Subscribe<ShelfBase::ProductAddedToShelfEvent>([this](ShelfBase::ProductAddedToShelfEvent* e) {
        if (e->Shelf() == _shelf) JoinList(LoadProductView(e->Product(), true));
    });
    // Returning is set directly instead of a standing state, which would snap the model into its
    // row before the flight could start from its current pose.
    _subscriber.Subscribe<ShelfBase::ProductReturnToShelfEvent>([this](ShelfBase::ProductReturnToShelfEvent* e) {
        if (e->Shelf() != _shelf) return;
        std::shared_ptr<ProductView> view = LoadProductView(e->Product(), false);
        view->SetState(ProductView::State::Returning);
        JoinList(view);
    });
    _subscriber.Subscribe<ShelfBase::ShelfChangeStateEvent>([this](ShelfBase::ShelfChangeStateEvent* e) {
        if (e->Shelf() == _shelf) SetState(e->IsShown() ? State::Show : State::Hide);
    });
    // The product must still report this shelf when the event arrives, or its entry stays. Only
    // the list entry is removed here; the view's state is left alone.
    _subscriber.Subscribe<Collector::ProductCollectedEvent>([this](Collector::ProductCollectedEvent* e) {
        if (e->Product()->Shelf() != _shelf) return;
        auto it = std::find_if(_productViews.begin(), _productViews.end(),
                               [e](const std::shared_ptr<ProductView>& v) { return v->Product() == e->Product(); });
        if (it != _productViews.end()) _productViews.erase(it);
    });
}

}  // namespace Orvel::Tessarine::GamePlay
