// ProductView: one product of the level as a 3D model, darker in the back
// row, lit in the front row, flying into the tray, merging with its triple
// or returning to a shelf (the movements are the states in
// product_view_states.h). There is one view per product, kept in a cache
// and made by whoever asks first; shelf views attach and load them.
//
//   auto view = ProductView::GetProductView(product);   // made on first ask
//   view->Load(shelfView, viewConst);                   // model on first load
//   view->SetState(ProductView::State::Front);
//   ProductView::ClearProductViewCache();               // with the level's views
//
// The model comes from the product row's Model asset reference, one
// reference per instantiation, given back when the model is destroyed. A
// missing model is logged and the view goes on without one: its states
// still run and end, there is simply nothing to move.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/fx/particle_system.h"
#include "engine/scene3d/material.h"
#include "engine/scene3d/mesh.h"
#include "src/assets/asset_ref.h"
#include "src/config/config_consts.h"
#include "src/core/event_system.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/product.h"
#include "src/gameplay/shelf.h"
#include "src/gameplay/views/view_base.h"

namespace Orvel::Tessarine::GamePlay {

class ShelfView;
class ProductViewStateBase;
class ProductViewStateDestroying;

class ProductView : public ViewBase, public Orvel::EventSystem::IEventSender {
public:
    enum class State : int {
        None = 0,
        Back = 1,
        MovingFront = 2,
        MovingBack = 3,
        Front = 4,
        Collecting = 5,
        Collected = 6,
        Returning = 7,
        Destroying = 8,
        Destroyed = 9,
    };

    // A view's merge has ended; raised once per view of a cleared triple.
    // The model still exists while the handlers run.
    class ProductViewDestroyedEvent : public Orvel::EventSystem::EventBase<GamePlay::ProductView*> {
    public:
        GamePlay::ProductView* ProductView() const { return Field1(); }
    };

    static constexpr const char* StarEffectPath = "res/effect/prefabs/gm_changestar_eff";
    static constexpr const char* StarEffectName = "GM_changestar_eff";

    // The cached view of the product, made (not loaded) on first ask.
    static std::shared_ptr<ProductView> GetProductView(GamePlay::Product* product);
    static bool HasProductView(const GamePlay::Product* product);
    // Empties the cache; the game view does it when it is destroyed.
    static void ClearProductViewCache();
    static int BumpMapID();
    static int BaseMapID();

    explicit ProductView(GamePlay::Product* product);
    ~ProductView() override;

    GamePlay::Product* Product() const { return _product; }
    engine::GameObject* SceneObject() const { return _sceneObject.get(); }
    engine::Transform* Transform() const { return _transform.get(); }
    const std::vector<engine::Ref<engine::MeshRenderer>>& MeshRenderers() const { return _meshRenderers; }
    const std::vector<glm::vec4>& MeshRendererOriginColors() const { return _meshRendererOriginColors; }
    bool Loaded() const { return _loaded; }
    // Null until the first load.
    const LevelViewConst* ViewConst() const { return _viewConst.get(); }
    engine::Transform* CollectorPlacePoint() const { return _collectorPlacePoint.get(); }
    // Moves the model under the place point, keeping its world placement.
    void SetCollectorPlacePoint(engine::Transform* placePoint);
    GamePlay::ShelfView* ShelfView() const;
    engine::ParticleSystem* StarEffect() const { return _starEffect.get(); }
    engine::Material* GoldMaterial() const { return _goldMaterial.get(); }
    engine::GameObject* GoldLightEffect() const { return _goldLightEffect.get(); }
    const glm::vec3& GoldLightOffsetPosition() const { return _goldLightOffsetPosition; }

    void Load(GamePlay::ShelfView* shelfView, std::shared_ptr<const LevelViewConst> viewConst);
    void InstantiateProductObject();
    // The revive's star change: a new model from the product's current row,
    // world rotation identity, hidden, state None without Exit or Enter.
    void UpdateProductObject();
    // Destroys the model and gives its asset reference back.
    void DestroyProductObject();
    // The glow back to its pool, then DestroyProductObject.
    void DestroySceneObject();
    // Shows the model, and plays the star effect when there is one.
    void ShowObject();
    // (1, 1, 1) × ProductScale, made smaller where the model would not fit
    // its slot (see kSlotFill).
    glm::vec3 OnShelfScale() const;
    // The model's size at scale 1 (the box around all its meshes).
    glm::vec3 ModelSize() const { return _modelSize; }
    // The middle of the model's meshes in its own axes at scale 1.
    glm::vec3 ModelCentre() const { return _modelCentre; }
    // The share of a slot's width and a shelf's height a product may fill.
    static constexpr float kSlotFill = 0.94f;
    // The shelf view's slot position for the product's slot and size.
    glm::vec3 GetProductLocalPosition(bool front) const;

    // Each renderer's own first material: its recorded colour × color.
    void SetColor(const glm::vec4& color);
    // "_PBR_ON" on and "_DARKEN" off on every material of the model.
    void ApplyFrontMaterialSettings();
    void ApplyBackMaterialSettings();

    void SetProductGoldMaterial();
    void SetGoldLightEffect(int hitPoint);
    void SetGoldInfo(int hitPoint);

    void InitStates();
    void AddState(std::unique_ptr<ProductViewStateBase> state);
    ProductViewStateBase* GetState(State state) const;
    void SetState(State state);
    State CurrentState() const { return _states.Current(); }
    // Places the model again for the product's slot (or retargets a move).
    void UpdateTransform();

    void OnUpdate(float deltaTime) override;
    bool Dead() const override { return _states.Current() == State::Destroyed; }
    void OnDestroy() override;

private:
    void Subscribe();
    void OnProductCollected(Collector::ProductCollectedEvent* e);
    void OnProductsDestroyed(Collector::ProductsDestroyedEvent* e);
    void OnProductPushedFront(ShelfBase::ProductPushedFrontEvent* e);
    void OnProductPulledBack(ShelfBase::ProductPulledBackEvent* e);
    void OnProductReturnToStash(ShelfBase::ProductReturnToStashEvent* e);
    void SetKeywords(bool front);
    void LoadStarEffect();
    engine::MeshRenderer* RootRenderer() const;

    GamePlay::Product* _product;
    engine::Ref<engine::GameObject> _sceneObject;
    engine::Ref<engine::ParticleSystem> _starEffect;
    std::string _starEffectPath;
    std::string _starEffectName;
    engine::Ref<engine::Transform> _transform;
    static glm::vec3 MeasureModel(engine::GameObject& model, glm::vec3* centre = nullptr);
    std::vector<engine::Ref<engine::MeshRenderer>> _meshRenderers;
    glm::vec3 _modelSize{0.0f};
    glm::vec3 _modelCentre{0.0f};
    std::vector<glm::vec4> _meshRendererOriginColors;
    bool _loaded = false;
    std::shared_ptr<const LevelViewConst> _viewConst;
    engine::Ref<engine::Transform> _collectorPlacePoint;
    std::weak_ptr<ViewBase> _shelfView;
    std::shared_ptr<engine::Material> _goldMaterial;
    engine::Ref<engine::GameObject> _goldLightEffect;
    glm::vec3 _goldLightOffsetPosition{0.0f};
    ViewStateMachine<State, ProductViewStateBase, 10> _states;
    // The reference the model was loaded through (the row may change
    // before the model goes), while it holds one.
    AssetRefPtr _modelRef;
    int _starEffectRefs = 0;
};

}  // namespace Orvel::Tessarine::GamePlay
