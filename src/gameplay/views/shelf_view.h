// ShelfView: one shelf of the current stage in 3D. It takes over the
// shelf's scene object from the stage model (or makes one for the no-push
// shelf), gives it a trigger tap box on the "Shelf" layer, maps a tapped
// point to a slot, says where a product stands, makes and attaches the
// product views of the products that arrive, and plays the shelf's "Show"
// and "Hide" animations.
//
//   auto view = std::make_shared<ShelfView>(level->Shelves()[i]);
//   co_await view->Load(levelView, placeHolder);     // a routine
//   int slot = view->GetIndexByWorldPosition(hit.point);   // -1 off the slots
//
// Loading spreads the product views over frames, five per frame. A shelf
// with a depth jitter re-seeds the engine's shared generator with its
// index, so a shelf index gets the same offsets on every load.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/scene3d/physics.h"
#include "src/config/config_consts.h"
#include "src/gameplay/shelf.h"
#include "src/gameplay/views/view_base.h"

namespace Orvel::Tessarine::GamePlay {

class LevelView;
class ProductView;
class ShelfView;

class ShelfViewStateBase;

class ShelfView : public ViewBase {
public:
    enum class State : int { None = 0, Show = 1, Hide = 2 };

    // The engine layer named "Shelf"; the tap input casts against it.
    static int ShelfLayerID();

    explicit ShelfView(ShelfBase* shelf);
    ~ShelfView() override;

    engine::GameObject* SceneObject() const { return _sceneObject.get(); }
    ShelfBase* Shelf() const { return _shelf; }
    GamePlay::LevelView* LevelView() const;
    const std::vector<engine::Ref<engine::Animator>>& ShelfAnimators() const { return _shelfAnimators; }
    // The placeholder's slot width, or 0.5 without a placeholder.
    float TileWidth() const;
    ShelfPlaceHolder* PlaceHolder() const { return _placeHolder.get(); }
    engine::BoxCollider* Collider() const { return _collider.get(); }
    // One depth offset per slot; empty without a jitter.
    const std::vector<float>& ZRandomValues() const { return _zRandomValues; }
    // The views of the products that stand on the shelf now.
    const std::vector<std::shared_ptr<ProductView>>& ProductViews() const { return _productViews; }
    const LevelViewConst& ViewConst() const { return *_viewConst; }

    // A shelf with a placeholder (its scene object becomes the shelf's).
    engine::Routine Load(GamePlay::LevelView* levelView, engine::Ref<ShelfPlaceHolder> placeHolder);
    // A shelf without placeholder: a new object under parent, no tap box,
    // no animators, no states; its products get views only as they arrive.
    engine::Routine Load(GamePlay::LevelView* levelView, engine::Ref<engine::Transform> parent);

    // The product's view, attached here and loaded on this shelf; with
    // setState, placed at once as Front or Back.
    std::shared_ptr<ProductView> LoadProductView(Product* product, bool setState);
    // The slot under a world point, or -1 (below 0 or above the shelf's
    // height, or off the slots).
    int GetIndexByWorldPosition(const glm::vec3& worldPosition) const;
    // Local to the shelf's scene object.
    glm::vec3 GetProductLocalPosition(int index, int size, bool front) const;
    static glm::vec3 GetProductLocalPosition(float tileWidth, float centerIndex, float z) {
        return {tileWidth * centerIndex, 0.0f, z};
    }

    void InitStates();
    void AddState(std::unique_ptr<ShelfViewStateBase> state);
    ShelfViewStateBase* GetState(State state) const;
    void SetState(State state);
    State CurrentState() const { return _states.Current(); }

    void OnUpdate(float deltaTime) override;

private:
    void Subscribe();
    void JoinList(const std::shared_ptr<ProductView>& view);
    void TakeConst(GamePlay::LevelView* levelView);

    std::vector<std::shared_ptr<ProductView>> _productViews;
    engine::Ref<engine::GameObject> _sceneObject;
    engine::Ref<engine::Transform> _transform;
    engine::Ref<engine::BoxCollider> _collider;
    ShelfBase* _shelf;
    std::weak_ptr<ViewBase> _levelView;
    std::shared_ptr<const LevelViewConst> _viewConst;
    std::vector<engine::Ref<engine::Animator>> _shelfAnimators;
    engine::Ref<ShelfPlaceHolder> _placeHolder;
    std::vector<float> _zRandomValues;
    ViewStateMachine<State, ShelfViewStateBase, 3> _states;
};

class ShelfViewStateBase : public ViewStateBase {
public:
    explicit ShelfViewStateBase(ShelfView* view) : _view(view) {}
    virtual ShelfView::State State() const = 0;

protected:
    ShelfView* _view;
};

class ShelfViewStateShow : public ShelfViewStateBase {
public:
    using ShelfViewStateBase::ShelfViewStateBase;
    ShelfView::State State() const override { return ShelfView::State::Show; }
    void Enter() override;
};

class ShelfViewStateHide : public ShelfViewStateBase {
public:
    using ShelfViewStateBase::ShelfViewStateBase;
    ShelfView::State State() const override { return ShelfView::State::Hide; }
    void Enter() override;
};

// The view constants from the configuration; a table of zeros (logged)
// while none is loaded.
std::shared_ptr<const LevelViewConst> TakeLevelViewConst();

}  // namespace Orvel::Tessarine::GamePlay
