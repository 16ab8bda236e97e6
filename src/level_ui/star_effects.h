// Stars inside a level. StarCollectLayer flies pooled star images across
// the HUD (one per merged product, and the time left at a win) and shows
// the level's star count as each lands; the gold-block activity flies its
// blocks over a layer of its own (IGoldBlockCollectLayer). StarSpawnItem is
// the 3D burst of a revive that sends one StarItem to each product changed into a star product, then reveals
// the front products and closes. StageProgressComplete lights the complete
// image of a stage marker when the marker's animation reaches it.
//
//   layer->AddStar(start, end, offset, game->ComboCount(), 2, -1);   // default duration
//   burst->SpawnStars(products);            // the level paused by the caller
//
// Flights are stepped by their layer in one loop each frame, not one tween
// per star. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/config/config_consts.h"
#include "src/level_ui/revive_controller.h"

namespace Orvel::Tessarine::GamePlay {
class Product;
class ProductView;
}  // namespace Orvel::Tessarine::GamePlay

// Pooled images flying from a start to an end point in the layer's local
// space, with a sideways swing that vanishes at both ends.
class UiFlightLayer : public engine::Component {
public:
    struct Flight {
        engine::Ref<engine::RectTransform> Star;
        glm::vec2 StartPosition{0};
        glm::vec2 EndPosition{0};
        glm::vec2 Offset{0};
        float Duration = 0;
        float _currentTimer = 0;
        int StarCount = 0;
        engine::AnimationCurve Curve;
        int PathMagnification = 1;

        // One step; true when the flight has ended.
        bool Step(float dt);
    };

    float _animationDuration = 0.3f;
    engine::Template _starPrefab;
    engine::AnimationCurve _animationCurve;

    // An idle image, active: from the pool, else a new one.
    engine::RectTransform* GetStar();
    int PoolSize() const { return static_cast<int>(_starPool.size()); }
    int FlightCount() const { return static_cast<int>(_animations.size()); }
    const std::vector<Flight>& Flights() const { return _animations; }

protected:
    UiFlightLayer();
    // A flight from start to end; a negative duration is the default one.
    void AddFlight(glm::vec2 start, glm::vec2 end, glm::vec2 offset, int starCount, int pathMagnification,
                   float duration, bool jitter);
    virtual void OnLanded() {}
    void Update() override;
    void OnDisable() override;

private:
    void Recycle(engine::RectTransform* star);

    std::vector<engine::Ref<engine::RectTransform>> _starPool;  // top last
    std::vector<Flight> _animations;
};

class StarCollectLayer : public UiFlightLayer {
public:
    using StarAnimation = Flight;

    engine::Ref<engine::Text> _starCount;

    // start, end and offset in the layer's local space; duration < 0 is
    // _animationDuration, and every flight lasts ±20 % of it at random.
    void AddStar(glm::vec2 start, glm::vec2 end, glm::vec2 offset, int starCount, int pathMagnification,
                 float duration);

protected:
    void OnLanded() override;
};

// The gold-block activity's flights of collected blocks to the HUD's
// counter. The activity puts its collect layer on the HUD's layer object and
// flies over it; without the activity nothing flies.
class IGoldBlockCollectLayer {
public:
    virtual ~IGoldBlockCollectLayer() = default;
    // Called once by the HUD's template with its empty layer object and the
    // image each flight carries.
    virtual void Attach(engine::GameObject& /*layer*/, const engine::Template& /*image*/) {}
    // start, end and offset in the layer's local space.
    virtual void AddAnimation(engine::GameObject& /*layer*/, glm::vec2 /*start*/, glm::vec2 /*end*/,
                              glm::vec2 /*offset*/, int /*pathMagnification*/) {}
};

// The 3D burst of a revive that places star products.
class StarSpawnItem : public StarSpawnBase {
public:
    static constexpr const char* BundlePath = "res/effect/prefabs/starspawn";
    static constexpr const char* AssetName = "StarSpawn";

    glm::quat _globalProductRotation{1, 0, 0, 0};
    std::shared_ptr<const LevelViewConst> _viewConst;
    engine::Sequence _sequence;
    bool _close = true;

    void SpawnStars(const std::vector<Orvel::Tessarine::GamePlay::Product*>& products) override;
    void CloseAnimation();

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Routine SpawnRoutine(std::vector<Orvel::Tessarine::GamePlay::Product*> products);
};

// One flying 3D star of the burst.
class StarItem : public engine::Component {
public:
    engine::Sequence _sequence;
    std::shared_ptr<Orvel::Tessarine::GamePlay::ProductView> _view;
    std::shared_ptr<const LevelViewConst> _viewConst;

    void DoAnimation(std::shared_ptr<Orvel::Tessarine::GamePlay::ProductView> view);
    void Hide();
    void ShowView();

protected:
    void Awake() override;
};

// On a stage marker: bound to its animation's event.
class StageProgressComplete : public engine::Component {
public:
    engine::Ref<engine::Animator> completeImageAnimator;

    void OnStageProgressLight();
};
