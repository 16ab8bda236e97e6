/*
 * Turns a product into a scene model and keeps that model in step with the game's events. The
 * first load instantiates the model, measures and scales it, adds gold and star extras, then
 * builds the states and subscribes. From then on the event handlers pick out their own product and
 * switch the state machine, which OnUpdate drives each frame. Asset loads are counted, and each
 * counted load is matched by a release when the model or the view goes. The view cache and the
 * star effect's asset reference are shared by all views.
 */
#include "src/gameplay/views/product_view.h"

#include <array>
#include <unordered_map>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "src/core/time_manager.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/neighbours.h"
#include "src/gameplay/views/product_view_states.h"
#include "src/gameplay/views/shelf_view.h"

namespace Orvel::Tessarine::GamePlay {

using engine::bundle::AssetType;
using Orvel::EventSystem::Witness;

namespace {

constexpr float kBreakEffectSeconds = 2.0f;

// Order never shows: lookups by product only.
using Cache = std::unordered_map<const GamePlay::Product*, std::shared_ptr<ProductView>>;

engine::ResetSlot<Cache>& TheCache() {
    static auto* slot = new engine::ResetSlot<Cache>();  // lives to process end
    return *slot;
}

// The star effect's one shared reference, as a row's model reference is.
AssetRef& StarEffectRef() {
    static auto* slot = new engine::ResetSlot<AssetRefPtr>();
    AssetRefPtr& ref = **slot;
    if (!ref) ref = std::make_shared<AssetRef>(ProductView::StarEffectPath, ProductView::StarEffectName);
    return *ref;
}

// Loads through ref; true when the load counted a holder (a type error
// does not).
const engine::bundle::Asset* LoadCounted(AssetRef& ref, bool& counted) {
    // A null asset does not tell whether a holder was counted, so the counter itself is compared.
    // Callers must release exactly when counted is true, even if they got no asset.
    const int before = ref.refCounter();
    const engine::bundle::Asset* asset = ref.Load<AssetType::Template>();
    counted = ref.refCounter() != before;
    return asset;
}

}  // namespace

// The key is the product's address and the cache holds a share of the view, so a view lives at
// least until the cache is cleared.
std::shared_ptr<ProductView> ProductView::GetProductView(GamePlay::Product* product) {
    Cache& cache = *TheCache();
    auto it = cache.find(product);
    if (it != cache.end()) return it->second;
    auto view = std::make_shared<ProductView>(product);
    cache.emplace(product, view);
    return view;
}

bool ProductView::HasProductView(const GamePlay::Product* product) { return TheCache()->count(product) > 0; }

// Drops the cache's shares and nothing more. A view still held elsewhere lives on, but the next
// GetProductView for its product makes a second one.
void ProductView::ClearProductViewCache() { TheCache()->clear(); }

int ProductView::BumpMapID() {
    static const int id = engine::Shader::PropertyToID("_BumpMap");
    return id;
}

int ProductView::BaseMapID() {
    static const int id = engine::Shader::PropertyToID("_BaseMap");
    return id;
}

ProductView::ProductView(GamePlay::Product* product)
    : _product(product), _starEffectPath(StarEffectPath), _starEffectName(StarEffectName) {}

ProductView::~ProductView() = default;

// Null once the shelf view is gone, as the link is weak. The cast holds because Load, the one
// place that sets the link, takes a ShelfView.
GamePlay::ShelfView* ProductView::ShelfView() const {
    return static_cast<GamePlay::ShelfView*>(_shelfView.lock().get());
}

// The point is remembered even when there is no model. A null point takes the model out from under
// its parent.
void ProductView::SetCollectorPlacePoint(engine::Transform* placePoint) {
    _collectorPlacePoint = placePoint;
    if (engine::GameObject* model = _sceneObject.get())
        model->SetParent(placePoint ? placePoint->gameObject() : nullptr, true);
}

// ---- loading and the model -------------------------------------------------

void ProductView::Load(GamePlay::ShelfView* shelfView, std::shared_ptr<const LevelViewConst> viewConst) {
    // Set before anything else: instantiation reads it back through ShelfView() for the model's
    // parent and for the slot width that limits its scale.
    _shelfView = shelfView ? shelfView->weak_from_this() : std::weak_ptr<ViewBase>();
    if (!_loaded) {
        _loaded = true;
        _viewConst = viewConst ? std::move(viewConst) : TakeLevelViewConst();
        InstantiateProductObject();
        // States come before subscriptions, because the event handlers switch states and must find
        // them in place.
        InitStates();
        Subscribe();
        return;
    }
    // A later load shows the existing model and moves it under the new shelf, keeping its world
    // placement. The viewConst passed then is ignored, and the state stays as it is.
    if (engine::GameObject* model = _sceneObject.get()) {
        model->SetActive(true);
        model->SetParent(shelfView ? shelfView->SceneObject() : nullptr, true);
    }
}

// Each early return leaves the view without a new model and with no reference owed, so callers
// need not check for failure. The order of the later steps matters: measure, scale, then the gold
// parts, which read the scale.
void ProductView::InstantiateProductObject() {
    const ::ProductData& row = _product->Config();
    if (!row.Model) {
        GameLog()->Error("ProductView: product {0} has no model reference; it is shown without a model", row.Id);
        return;
    }
    bool counted = false;
    const engine::bundle::Asset* asset = LoadCounted(*row.Model, counted);
    if (!asset) {
        GameLog()->Error("ProductView: the model {0}/{1} of product {2} is missing; it is shown without a model",
                         row.Model->AssetBundlePath(), row.Model->AssetName(), row.Id);
        // The load can count a holder and still yield no asset. _modelRef is not set yet, so
        // nobody else would give this reference back.
        if (counted) row.Model->Release();
        return;
    }
    GamePlay::ShelfView* shelf = ShelfView();
    engine::GameObject* model = engine::Instantiate(asset->tmpl, shelf ? shelf->SceneObject() : nullptr);
    if (!model) {
        if (counted) row.Model->Release();
        return;
    }
    _modelRef = counted ? row.Model : nullptr;
    _sceneObject = model;
    _transform = &model->transform();

    // These two lists run in parallel and SetColor uses one index for both. They are emptied first
    // because UpdateProductObject fills them again for a new model.
    _meshRenderers.clear();
    _meshRendererOriginColors.clear();
    for (engine::MeshRenderer* r : model->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        _meshRenderers.emplace_back(r);
        const std::shared_ptr<engine::Material> shared = r->sharedMaterial();
        // A renderer without a material is recorded as white, which keeps the indices of both
        // lists equal.
        _meshRendererOriginColors.push_back(shared ? shared->color() : glm::vec4(1.0f));
    }
    // Must precede the scaling below, since OnShelfScale works from _modelSize.
    _modelSize = MeasureModel(*model, &_modelCentre);
    model->transform().SetLocalScale(OnShelfScale());

    if (_product->ProductExtra() == ProductExtra::Gold && RootRenderer()) SetProductGoldMaterial();
    const auto star = engine::Service<IReviveController>::Get().ProductData();
    if (star && star->Id == row.Id) LoadStarEffect();
}

void ProductView::LoadStarEffect() {
    AssetRef& ref = StarEffectRef();
    bool counted = false;
    const engine::bundle::Asset* asset = LoadCounted(ref, counted);
    // Counted before the asset is checked, so a load that failed but took a holder is also paid
    // back in OnDestroy.
    if (counted) ++_starEffectRefs;
    if (!asset) {
        GameLog()->Error("ProductView: the star effect {0}/{1} is missing", _starEffectPath, _starEffectName);
        return;
    }
    engine::GameObject* effect = engine::Instantiate(asset->tmpl, _sceneObject.get());
    if (!effect) return;
    _starEffect = effect->GetComponentInChildren<engine::ParticleSystem>(true);
    // Stays hidden until ShowObject activates and plays it.
    effect->SetActive(false);
}

// Call DestroyProductObject first: the instantiation overwrites _sceneObject and _modelRef without
// releasing what they held.
void ProductView::UpdateProductObject() {
    InstantiateProductObject();
    if (engine::Transform* t = _transform.get()) t->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    _states.Force(State::None);
    if (engine::GameObject* model = _sceneObject.get()) model->SetActive(false);
}

// May be called again without harm, since both the model and the reference are reset after use.
// The release goes through _modelRef, not the row, so it reaches the reference that was loaded.
void ProductView::DestroyProductObject() {
    if (engine::GameObject* model = _sceneObject.get()) engine::Destroy(model);
    _sceneObject.reset();
    _transform.reset();
    if (_modelRef) {
        _modelRef->Release();
        _modelRef.reset();
    }
}

void ProductView::DestroySceneObject() {
    // The glow is pooled, so it is handed back while the model still stands instead of being
    // destroyed.
    if (engine::GameObject* glow = _goldLightEffect.get())
        engine::Service<IGoldProductManager>::Get().BackGoldLightEffect(glow);
    _goldLightEffect.reset();
    DestroyProductObject();
}

void ProductView::ShowObject() {
    if (engine::GameObject* model = _sceneObject.get()) model->SetActive(true);
    if (engine::ParticleSystem* star = _starEffect.get()) {
        star->gameObject()->SetActive(true);
        star->Play();
    }
}

glm::vec3 ProductView::MeasureModel(engine::GameObject& model, glm::vec3* centre) {
    // The union of the model's meshes at scale 1, in the model's own axes
    // (models stand upright, unturned, when they are made).
    const glm::vec3 keep = model.transform().localScale();
    // Scale 1 makes the result independent of the scale the model has now; that scale is put back
    // before returning.
    model.transform().SetLocalScale(glm::vec3(1.0f));
    glm::vec3 lo(0.0f), hi(0.0f);
    bool any = false;
    for (engine::MeshRenderer* r : model.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        // Renderers without a mesh do not count. If none has one, size and centre are both zero.
        if (!r->GetComponent<engine::MeshFilter>()) continue;
        const engine::Bounds b = r->bounds();
        lo = any ? glm::min(lo, b.min()) : b.min();
        hi = any ? glm::max(hi, b.max()) : b.max();
        any = true;
    }
    // Taken while the scale is still 1, so the centre comes out in the model's own unscaled axes.
    if (centre) *centre = any ? model.transform().InverseTransformPoint((lo + hi) * 0.5f) : glm::vec3(0.0f);
    model.transform().SetLocalScale(keep);
    const glm::vec3 parentScale = model.transform().parent() ? model.transform().parent()->lossyScale() : glm::vec3(1.0f);
    // The bounds include the parent's scale, which is divided out here: 3 wide under a parent
    // scaled 1.5 gives 2. The absolute value keeps sizes positive under mirrored parents, and the
    // small floor prevents a division by zero.
    return (hi - lo) / glm::max(glm::abs(parentScale), glm::vec3(1e-6f));
}

// The model's scale times the share that keeps it inside its slot: no
// wider than the slots it takes, no taller than the shelf's tap box, so it
// never reaches into its neighbours or the shelf above.
glm::vec3 ProductView::OnShelfScale() const {
    // Example with ProductScale 1, tile width 1, shelf height 2.5 and a size 1 product measuring 2
    // by 3: the width allows 0.94 / 2 = 0.47, the height 2.35 / 3 = 0.78, and the smaller, 0.47,
    // wins. One factor serves all axes, so proportions are kept. Without level constants the
    // result is 0.
    const float scale = _viewConst ? _viewConst->ProductScale : 0.0f;
    float fit = 1.0f;
    const GamePlay::ShelfView* shelf = ShelfView();
    const float room = (shelf ? shelf->TileWidth() : 0.0f) * static_cast<float>(std::max(1, _product->Size()));
    const float width = _modelSize.x * scale, height = _modelSize.y * scale;
    // Without a shelf view room is 0 and the width sets no limit. The factor can shrink a model
    // but never enlarge it.
    if (room > 0.0f && width > room * kSlotFill) fit = std::min(fit, room * kSlotFill / width);
    const float shelfHeight = _viewConst ? _viewConst->ShelfHieght : 0.0f;
    if (shelfHeight > 0.0f && height > shelfHeight * kSlotFill) fit = std::min(fit, shelfHeight * kSlotFill / height);
    return glm::vec3(scale * fit);
}

glm::vec3 ProductView::GetProductLocalPosition(bool front) const {
    GamePlay::ShelfView* shelf = ShelfView();
    if (!shelf) return glm::vec3(0.0f);
    return shelf->GetProductLocalPosition(_product->Index(), _product->Size(), front);
}

// ---- colour and material switches ------------------------------------------

void ProductView::SetColor(const glm::vec4& color) {
    // Multiplies the recorded colour, not the current one, so repeated calls do not add up: an
    // original 0.8 tinted with 0.5 gives 0.4 each time. Alpha is multiplied too.
    for (size_t i = 0; i < _meshRenderers.size(); ++i) {
        engine::MeshRenderer* r = _meshRenderers[i].get();
        if (!r) continue;
        if (const std::shared_ptr<engine::Material>& m = r->material()) m->SetColor(_meshRendererOriginColors[i] * color);
    }
}

void ProductView::SetKeywords(bool front) {
    for (const auto& ref : _meshRenderers) {
        engine::MeshRenderer* r = ref.get();
        if (!r) continue;
        // Covers the whole material list, so a gold overlay added behind the first material is
        // switched as well.
        for (const std::shared_ptr<engine::Material>& m : r->materials()) {
            if (!m) continue;
            if (front) {
                m->EnableKeyword("_PBR_ON");
                m->DisableKeyword("_DARKEN");
            } else {
                m->DisableKeyword("_PBR_ON");
                m->EnableKeyword("_DARKEN");
            }
        }
    }
}

void ProductView::ApplyFrontMaterialSettings() { SetKeywords(true); }
void ProductView::ApplyBackMaterialSettings() { SetKeywords(false); }

// ---- golden products -------------------------------------------------------

engine::MeshRenderer* ProductView::RootRenderer() const {
    // Looks at the model's top object alone. A model whose renderers all sit on children gets no
    // gold material.
    engine::GameObject* model = _sceneObject.get();
    return model ? model->GetComponent<engine::MeshRenderer>() : nullptr;
}

void ProductView::SetProductGoldMaterial() {
    engine::MeshRenderer* renderer = RootRenderer();
    if (!renderer) return;
    auto& gold = engine::Service<IGoldProductManager>::Get();
    std::shared_ptr<engine::Material> shared = gold.GetGoldMaterial();
    if (!shared) {
        GameLog()->Warning("ProductView: no gold material; golden product {0} is drawn without its overlay", _product->ID());
    } else {
        std::vector<std::shared_ptr<engine::Material>> list = renderer->materials();
        const std::shared_ptr<engine::Material> first = list.empty() ? nullptr : list[0];
        // The overlay goes last, behind the model's own materials. SetGoldInfo relies on this when
        // it cuts the list back to the first entry.
        list.push_back(std::move(shared));
        renderer->SetMaterials(std::move(list));
        // Read back from the renderer, so the texture settings below reach the material it now
        // holds.
        _goldMaterial = renderer->materials().back();
        if (first) _goldMaterial->SetTexture(BumpMapID(), first->GetTexture(BumpMapID()));
        // The mask spans the model once; a flat side keeps the scale 1.
        const glm::vec3 size = renderer->bounds().size;
        // For a model 4 wide and 2 deep the scale is 0.25 by 0.5: the bounds' x and z are used,
        // not the height.
        _goldMaterial->SetTextureScale(BaseMapID(),
                                       {size.x > 0.0f ? 1.0f / size.x : 1.0f, size.z > 0.0f ? 1.0f / size.z : 1.0f});
        _goldMaterial->SetTextureOffset(BaseMapID(), {0.5f, 0.0f});
    }
    // Runs without a gold material too, so the glow does not depend on the overlay.
    SetGoldLightEffect(gold.GoldProductHitPoint());
}

// Above 0 makes sure there is one glow, and a second call keeps the one it has. Exactly 0 gives it
// back to the pool; a negative value changes nothing.
void ProductView::SetGoldLightEffect(int hitPoint) {
    auto& gold = engine::Service<IGoldProductManager>::Get();
    if (hitPoint > 0) {
        if (_goldLightEffect) return;
        engine::GameObject* model = _sceneObject.get();
        // The glow sits on the root's mesh; a model without one gets none.
        const engine::MeshFilter* mesh = model ? model->GetComponent<engine::MeshFilter>() : nullptr;
        if (!mesh) return;
        engine::GameObject* glow = gold.PopGoldLightEffect(&model->transform());
        if (!glow) return;
        _goldLightEffect = glow;
        const glm::vec3 size = mesh->localBounds().size;
        // Read from the model, so the shelf scale must already be set when the glow is added.
        const float s = model->transform().localScale().x;
        _goldLightOffsetPosition = {0.0f, size.y * s * 0.5f, size.z * s * 0.5f};
        glow->transform().SetLocalPosition(_goldLightOffsetPosition);
        if (auto* ps = glow->GetComponentInChildren<engine::ParticleSystem>(true)) {
            const float k = s * 0.9f;
            ps->shape.scale = {size.x * s * k, size.y * s * k, k};
        }
    } else if (hitPoint == 0) {
        if (engine::GameObject* glow = _goldLightEffect.get()) gold.BackGoldLightEffect(glow);
        _goldLightEffect.reset();
    }
}

void ProductView::SetGoldInfo(int hitPoint) {
    auto& gold = engine::Service<IGoldProductManager>::Get();
    if (engine::GameObject* model = _sceneObject.get()) {
        // The break effect plays for each hit, the last one included, at the model's world
        // position.
        if (engine::GameObject* effect = gold.PopGoldBreakEff(model->transform().position())) {
            effect->SetActive(true);
            engine::Ref<engine::GameObject> ref(effect);
            // The callback holds a Ref and not this view: the view may be gone after the two
            // seconds, and an effect destroyed by then reads as null and is skipped.
            Orvel::Time::TimeManager::Instance()->SetupAlert(kBreakEffectSeconds, [ref] {
                if (engine::GameObject* e = ref.get()) engine::Service<IGoldProductManager>::Get().BackGoldBreakEff(e);
            });
        }
    }
    if (hitPoint == 0) {
        if (engine::MeshRenderer* renderer = RootRenderer()) {
            std::vector<std::shared_ptr<engine::Material>> list = renderer->sharedMaterials();
            if (list.size() > 1) {
                // After the last hit the first material stays and the overlay goes. Earlier hits
                // swap the overlay's texture for the one of the remaining hit points.
                list.resize(1);
                renderer->SetSharedMaterials(std::move(list));
            }
        }
    } else if (_goldMaterial) {
        _goldMaterial->SetMainTexture(gold.GetGoldMaterialTexture(hitPoint));
    }
    SetGoldLightEffect(hitPoint);
}

// ---- states ----------------------------------------------------------------

void ProductView::InitStates() {
    // None and Destroyed get no state object, so code that asks for the current state must be
    // ready for null, as UpdateTransform is.
    AddState(std::make_unique<ProductViewStateBack>(this));
    AddState(std::make_unique<ProductViewStateFront>(this));
    AddState(std::make_unique<ProductViewStateMovingFront>(this));
    AddState(std::make_unique<ProductViewStateMovingBack>(this));
    AddState(std::make_unique<ProductViewStateCollecting>(this));
    AddState(std::make_unique<ProductViewStateCollected>(this));
    AddState(std::make_unique<ProductViewStateReturning>(this));
    AddState(std::make_unique<ProductViewStateDestroying>(this));
}

void ProductView::AddState(std::unique_ptr<ProductViewStateBase> state) { _states.Add(std::move(state)); }

ProductViewStateBase* ProductView::GetState(State state) const { return _states.Get(state); }

void ProductView::SetState(State state) { _states.Set(state); }

void ProductView::UpdateTransform() {
    if (ProductViewStateBase* s = _states.Get(_states.Current())) s->UpdateTransform();
}

void ProductView::OnUpdate(float deltaTime) { _states.Update(deltaTime); }

// ---- events ----------------------------------------------------------------

void ProductView::Subscribe() {
    // These events are not addressed to one view. Each handler compares the product with its own
    // and ignores the rest.
    _subscriber.Subscribe<Collector::ProductCollectedEvent>([this](Collector::ProductCollectedEvent* e) { OnProductCollected(e); });
    _subscriber.Subscribe<Collector::ProductsDestroyedEvent>(
        [this](Collector::ProductsDestroyedEvent* e) { OnProductsDestroyed(e); });
    _subscriber.Subscribe<ShelfBase::ProductPushedFrontEvent>(
        [this](ShelfBase::ProductPushedFrontEvent* e) { OnProductPushedFront(e); });
    _subscriber.Subscribe<ShelfBase::ProductPulledBackEvent>(
        [this](ShelfBase::ProductPulledBackEvent* e) { OnProductPulledBack(e); });
    _subscriber.Subscribe<ShelfBase::ProductReturnToStashEvent>(
        [this](ShelfBase::ProductReturnToStashEvent* e) { OnProductReturnToStash(e); });
}

void ProductView::OnProductCollected(Collector::ProductCollectedEvent* e) {
    if (e->Product() == _product) SetState(State::Collecting);
}

void ProductView::OnProductsDestroyed(Collector::ProductsDestroyedEvent* e) {
    if (!e->ContainsProduct(_product)) return;
    const std::array<GamePlay::Product*, 3> triple = e->GetDestroyedProducts();
    // The triple is stored before the switch below, so the destroying state has it when it is
    // entered.
    if (auto* destroying = static_cast<ProductViewStateDestroying*>(_states.Get(State::Destroying)))
        destroying->SetTogetherDestroyedProducts(triple);
    // A product still flying to the tray only notes its triple here and keeps its state; the merge
    // does not cut the flight short.
    if (CurrentState() == State::Collected) SetState(State::Destroying);
}

void ProductView::OnProductPushedFront(ShelfBase::ProductPushedFrontEvent* e) {
    if (e->Product() == _product) SetState(State::MovingFront);
}

void ProductView::OnProductPulledBack(ShelfBase::ProductPulledBackEvent* e) {
    if (e->Product() == _product) SetState(State::MovingBack);
}

void ProductView::OnProductReturnToStash(ShelfBase::ProductReturnToStashEvent* e) {
    if (e->Product() != _product) return;
    // Hidden, not destroyed: the model and its reference stay, and a later Load shows it again.
    if (engine::GameObject* model = _sceneObject.get()) model->SetActive(false);
    SetState(State::None);
}

// ---- destruction -----------------------------------------------------------

void ProductView::OnDestroy() {
    _collectorPlacePoint.reset();
    DestroySceneObject();
    // It lay under the model and went with it.
    _starEffect.reset();
    AssetRef& star = StarEffectRef();
    // The reference is shared by all views, so this one releases exactly as many holders as its
    // own loads counted.
    for (; _starEffectRefs > 0; --_starEffectRefs) star.Release();
}

}  // namespace Orvel::Tessarine::GamePlay
