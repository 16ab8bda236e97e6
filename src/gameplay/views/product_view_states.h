// The movements of a product's model, one state object each, run by its
// ProductView: standing in the back or front row, moving between the rows,
// flying into the tray, waiting there, merging with its triple, returning
// from the tray to a shelf. The model's events and the shelf views start
// them; the timed ones end themselves.
//
// Every timed move is linear over its duration from the view constants: t
// is the timer over the duration, clamped to [0, 1], and 1 from the first
// frame for a duration of 0 or less. Rotations turn by spherical
// interpolation along the shorter arc. In the tray the model follows its
// target by critically damped smoothing (0.06 s, no speed limit, the
// velocity kept from frame to frame, never past the target).
//
// "Local" values are in the space of the model's current parent: the shelf
// view's object on a shelf, the tray place point in the tray.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "src/gameplay/views/product_view.h"

namespace Orvel::Tessarine::GamePlay {

class ProductViewStateBase : public ViewStateBase {
public:
    explicit ProductViewStateBase(ProductView* view) : _view(view) {}
    virtual ProductView::State State() const = 0;
    // Places the model again for the product's current slot and row.
    virtual void UpdateTransform() {}

protected:
    ProductView* _view;
};

class ProductViewStateBack : public ProductViewStateBase {
public:
    static const glm::vec4 BackColor;  // (0.5, 0.5, 0.5, 1)

    using ProductViewStateBase::ProductViewStateBase;
    ProductView::State State() const override { return ProductView::State::Back; }
    void Enter() override;
    void UpdateTransform() override;
};

class ProductViewStateFront : public ProductViewStateBase {
public:
    using ProductViewStateBase::ProductViewStateBase;
    ProductView::State State() const override { return ProductView::State::Front; }
    void Enter() override;
    void UpdateTransform() override;
};

// A move timed by a duration from the view constants: the start pose it
// was entered with, where it goes, and how long it has run.
class ProductViewStateTimedMove : public ProductViewStateBase {
protected:
    using ProductViewStateBase::ProductViewStateBase;
    // Takes the model's current local pose as the start and zeroes the timer.
    void BeginMove();
    // Adds deltaTime to the timer; gives the duration and the progress t.
    float Advance(float deltaTime, float LevelViewConst::*durationKey, float& duration);
    // Local position Lerp(start, end, t).
    void MoveTo(float t);

    glm::vec3 _startLocalPosition{0.0f};
    glm::quat _startLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _startLocalScale{1.0f};
    glm::vec3 _endLocalPosition{0.0f};
    float _timer = 0;
};

// Between the rows: the position and the tint follow, rotation and scale
// stay.
class ProductViewStateRowMove : public ProductViewStateTimedMove {
public:
    void Enter() override;
    void Update(float deltaTime) override;
    void UpdateTransform() override;

protected:
    ProductViewStateRowMove(ProductView* view, bool toFront) : ProductViewStateTimedMove(view), _toFront(toFront) {}

private:
    bool _toFront;
};

class ProductViewStateMovingFront : public ProductViewStateRowMove {
public:
    explicit ProductViewStateMovingFront(ProductView* view) : ProductViewStateRowMove(view, true) {}
    ProductView::State State() const override { return ProductView::State::MovingFront; }
};

class ProductViewStateMovingBack : public ProductViewStateRowMove {
public:
    explicit ProductViewStateMovingBack(ProductView* view) : ProductViewStateRowMove(view, false) {}
    ProductView::State State() const override { return ProductView::State::MovingBack; }
};

class ProductViewStateCollecting : public ProductViewStateTimedMove {
public:
    using ProductViewStateTimedMove::ProductViewStateTimedMove;
    ProductView::State State() const override { return ProductView::State::Collecting; }
    void Enter() override;
    void Update(float deltaTime) override;

private:
    void FitTray();
    glm::vec3 _endLocalScale{1.0f};
    glm::quat _endLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class ProductViewStateCollected : public ProductViewStateBase {
public:
    static constexpr float SmoothTime = 0.06f;

    using ProductViewStateBase::ProductViewStateBase;
    ProductView::State State() const override { return ProductView::State::Collected; }
    void Enter() override;
    void Update(float deltaTime) override;

private:
    glm::vec3 _followVelocity{0.0f};
    glm::vec3 _targetPosition{0.0f};
};

class ProductViewStateReturning : public ProductViewStateTimedMove {
public:
    using ProductViewStateTimedMove::ProductViewStateTimedMove;
    ProductView::State State() const override { return ProductView::State::Returning; }
    void Enter() override;
    void Update(float deltaTime) override;
    void UpdateTransform() override {}

private:
    glm::vec3 _endLocalScale{0.0f};
    glm::vec3 _bigLocalScale{0.5f};
    float _toBigRatio = 0.1f;
};

class ProductViewStateDestroying : public ProductViewStateBase {
public:
    explicit ProductViewStateDestroying(ProductView* view);
    ProductView::State State() const override { return ProductView::State::Destroying; }
    void Enter() override;
    void Update(float deltaTime) override;
    // Raises ProductView::ProductViewDestroyedEvent.
    void Exit() override;

    // The views of the triple, in the given order.
    void SetTogetherDestroyedProducts(std::span<GamePlay::Product* const> products);
    size_t TogetherDestroyedCount() const { return _productViewsDestroyedTogether.size(); }

private:
    float _timer = 0;
    std::shared_ptr<const LevelViewConst> _viewConst;
    std::vector<std::weak_ptr<ProductView>> _productViewsDestroyedTogether;
    glm::vec3 _startPosition{0.0f};
    glm::vec3 _targetPosition{0.0f};
};

}  // namespace Orvel::Tessarine::GamePlay
