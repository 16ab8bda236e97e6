// FlyItem: flies an icon along a curve to its target and reports arrival.
// Fly2D works in the local 2D space of a parent (the icon dips 100 units
// below its start, then swings over to the target); Fly works in world
// space and shrinks the icon on the way. Both take 0.6 s; afterwards the
// item is inactive and free for the next flight.
//
//   item->Fly2D(&panel->transform(), {0, 0, 0}, {200, 300}, [] { ... });
//
// An item destroyed during a flight never calls back.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

class FlyItem : public engine::Component {
public:
    bool isFree = true;
    engine::Ref<engine::Transform> self;
    engine::Tween moveTw;
    engine::Tween scaleTw;

    void Fly2D(engine::Transform* pNode, glm::vec3 sPos, glm::vec2 ePos, std::function<void()> cback);
    void Fly(engine::Transform* pNode, glm::vec3 sPos, glm::vec3 ePos, std::function<void()> cback);

    // The 2D flight's point at curve parameter t (0 start, 1 target).
    static glm::vec3 Fly2DPoint(float t, glm::vec3 sPos, glm::vec2 ePos);

protected:
    void OnDestroy() override;

private:
    void CacheSelf();
    void Arrive(const std::function<void()>& cback);
};
