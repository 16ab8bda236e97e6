#include "src/gameplay/views/collector_view.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/bundle/node_tree.h"
#include "engine/core/template.h"
#include "engine/time/time.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/views/shelf_view.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

const engine::ComponentRegistration placePointReader(
    "CollectorPlacePoint", [](engine::ComponentReader& r) { r.node().AddComponent<CollectorPlacePoint>(); });

}  // namespace

void CollectorPlacePoint::Capture(ProductView* view) {
    if (view) view->SetCollectorPlacePoint(&transform());
}

engine::Routine CollectorView::Load(engine::Ref<engine::Transform> root) {
    const std::shared_ptr<ViewBase> keep = shared_from_this();
    auto* abm = Orvel::AssetBundles::AssetBundleManager::Instance();
    auto operation = abm->LoadAssetAsync<engine::bundle::AssetType::Template>(PlatformBundle, PlatformAsset);
    co_await operation;
    if (IsDestroyed()) co_return;
    const engine::bundle::Asset* asset = operation.asset();
    if (!asset) {
        GameLog()->Error("CollectorView.Load: the collector model {0}/{1} is missing", PlatformBundle, PlatformAsset);
    } else {
        _holdsBundle = true;
        engine::Transform* parent = root.get();
        engine::GameObject* model = engine::Instantiate(asset->tmpl, parent ? parent->gameObject() : nullptr);
        _sceneObject = model;
        _placePoints.clear();
        for (CollectorPlacePoint* p : model->GetComponentsInChildren<CollectorPlacePoint>(true)) _placePoints.emplace_back(p);
        if (!_placePoints.empty()) _globalProductRotation = _placePoints[0]->transform().localRotation();
    }
    _viewConst = TakeLevelViewConst();
    _subscriber.Subscribe<Collector::ProductCollectedEvent>(
        [this](Collector::ProductCollectedEvent* e) { OnProductCollected(e); });
    _subscriber.Subscribe<ProductView::ProductViewDestroyedEvent>(
        [this](ProductView::ProductViewDestroyedEvent* e) { OnProductViewDestroyed(e); });
    _subscriber.Subscribe<Collector::ProductReturnedToShelf>(
        [this](Collector::ProductReturnedToShelf* e) { OnProductReturnedToShelf(e); });
}

void CollectorView::OnUpdate(float /*deltaTime*/) {
    if (_placePoints.empty() || !_viewConst) return;
    const float degrees = _viewConst->CollectedProductRotatingSpeed * static_cast<float>(engine::Time::deltaTime());
    _globalProductRotation = _globalProductRotation * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
    for (const engine::Ref<CollectorPlacePoint>& p : _placePoints)
        if (CollectorPlacePoint* point = p.get()) point->transform().SetLocalRotation(_globalProductRotation);
}

void CollectorView::OnProductCollected(Collector::ProductCollectedEvent* e) {
    if (!_collector || !e->Product()) return;
    std::shared_ptr<ProductView> view = ProductView::GetProductView(e->Product());
    const int i = e->IndexInCollector();
    const std::vector<Product*>& products = _collector->Products();
    const int count = static_cast<int>(products.size());
    auto at = _productViews.end();
    if (i < count - 1 && i >= 0) {
        const Product* next = products[static_cast<size_t>(i + 1)];
        at = std::find_if(_productViews.begin(), _productViews.end(),
                          [next](const std::shared_ptr<ProductView>& v) { return v->Product() == next; });
    }
    _productViews.insert(at, view);
    RefreshPoints(false);
}

void CollectorView::Remove(const ProductView* view) {
    auto it = std::find_if(_productViews.begin(), _productViews.end(),
                           [view](const std::shared_ptr<ProductView>& v) { return v.get() == view; });
    if (it != _productViews.end()) _productViews.erase(it);
    RefreshPoints(false);
}

void CollectorView::OnProductViewDestroyed(ProductView::ProductViewDestroyedEvent* e) { Remove(e->ProductView()); }

void CollectorView::OnProductReturnedToShelf(Collector::ProductReturnedToShelf* e) {
    if (!e->ReturnedProduct() || !ProductView::HasProductView(e->ReturnedProduct())) return;
    Remove(ProductView::GetProductView(e->ReturnedProduct()).get());
}

void CollectorView::RefreshPoints(bool /*instantly*/) {
    if (_placePoints.empty()) return;
    const size_t last = _placePoints.size() - 1;
    for (size_t i = 0; i < _productViews.size(); ++i)
        if (CollectorPlacePoint* point = _placePoints[std::min(i, last)].get()) point->Capture(_productViews[i].get());
}

void CollectorView::OnDestroy() {
    if (engine::GameObject* model = _sceneObject.get()) engine::Destroy(model);
    _sceneObject.reset();
    _placePoints.clear();
    _productViews.clear();
    if (_holdsBundle) Orvel::AssetBundles::AssetBundleManager::Instance()->UnloadAssetBundle(PlatformBundle);
    _holdsBundle = false;
}

}  // namespace Orvel::Tessarine::GamePlay
