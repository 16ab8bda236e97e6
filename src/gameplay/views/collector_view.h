// CollectorView: the tray of the running level in 3D. It loads the
// collector model (a platform with one CollectorPlacePoint per slot), keeps
// the views of the collected products in the tray's order, gives each its
// place point (views past the last point share it), and turns every place
// point about its local z axis so the collected products spin.
//
//   auto view = std::make_shared<CollectorView>(game->Collector());
//   gameView->AddChild(view);
//   co_await view->Load(collectorRoot);    // a routine
#pragma once

#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "src/config/config_consts.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/views/product_view.h"
#include "src/gameplay/views/view_base.h"

namespace Orvel::Tessarine::GamePlay {

// One slot's place in the collector model.
class CollectorPlacePoint : public engine::Component {
public:
    // The view's target becomes this point.
    void Capture(ProductView* view);
};

class CollectorView : public ViewBase {
public:
    static constexpr const char* PlatformBundle = "models/platforms/default";
    static constexpr const char* PlatformAsset = "Platform";

    explicit CollectorView(GamePlay::Collector* collector) : _collector(collector) {}

    GamePlay::Collector* Collector() const { return _collector; }
    const std::vector<engine::Ref<CollectorPlacePoint>>& PlacePoints() const { return _placePoints; }
    engine::GameObject* SceneObject() const { return _sceneObject.get(); }
    const glm::quat& GlobalProductRotation() const { return _globalProductRotation; }
    // In the tray's order.
    const std::vector<std::shared_ptr<ProductView>>& ProductViews() const { return _productViews; }

    engine::Routine Load(engine::Ref<engine::Transform> root);
    // The argument has no effect.
    void RefreshPoints(bool instantly);

    void OnUpdate(float deltaTime) override;
    void OnDestroy() override;

private:
    void OnProductCollected(Collector::ProductCollectedEvent* e);
    void OnProductViewDestroyed(ProductView::ProductViewDestroyedEvent* e);
    void OnProductReturnedToShelf(Collector::ProductReturnedToShelf* e);
    void Remove(const ProductView* view);

    GamePlay::Collector* _collector;
    std::vector<engine::Ref<CollectorPlacePoint>> _placePoints;
    engine::Ref<engine::GameObject> _sceneObject;
    glm::quat _globalProductRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::shared_ptr<const LevelViewConst> _viewConst;
    std::vector<std::shared_ptr<ProductView>> _productViews;
    bool _holdsBundle = false;
};

}  // namespace Orvel::Tessarine::GamePlay
