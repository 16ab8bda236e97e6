/*
 * Flies an item by tweening a curve parameter from 0 to 1 and placing the item at the matching
 * Bezier point on each step. Both flights mark the item busy, switch it on, replace the previous
 * move and finish in Arrive. The lambdas hold Refs rather than bare pointers, since the item can
 * be destroyed in flight.
 */
#include "src/ui/fly_item.h"

#include "engine/core/game_object.h"
#include "src/core/util_math.h"

void FlyItem::CacheSelf() {
    if (!self) self = &transform();
}

glm::vec3 FlyItem::Fly2DPoint(float t, glm::vec3 s, glm::vec2 e) {
    // From (0, 0) to (200, 300) the control points are (0, -100) and (100, -100). The flight ends
    // at z 0 whatever the start's z.
    return MBezier::GetPoint(t, s, {s.x, s.y - 100, 0}, {(s.x + e.x) / 2, s.y - 100, 0}, {e.x, e.y, 0});
}

void FlyItem::Arrive(const std::function<void()>& cback) {
    // Freed and hidden before the callback, which may therefore start the next flight on this same
    // item; hiding it afterwards would switch that flight off.
    isFree = true;
    gameObject()->SetActive(false);
    if (cback) cback();
}

void FlyItem::Fly2D(engine::Transform* pNode, glm::vec3 sPos, glm::vec2 ePos, std::function<void()> cback) {
    isFree = false;
    CacheSelf();
    gameObject()->SetActive(true);
    engine::Transform* tf = self.get();
    tf->SetLocalPosition(sPos);
    if (pNode) gameObject()->SetParent(pNode->gameObject(), false);
    // Last among its siblings, so it draws over them.
    gameObject()->SetAsLastSibling();
    moveTw.Kill();
    engine::Ref<FlyItem> me(this);
    engine::Ref<engine::Transform> target(tf);
    // Shared by the getter and the setter, and kept alive by them after this method returns.
    auto param = std::make_shared<float>(0.0f);
    moveTw = engine::Tween::To<float>([param] { return *param; },
                                      [param, target, sPos, ePos](float v) {
                                          *param = v;
                                          if (auto* t = target.get()) t->SetLocalPosition(Fly2DPoint(v, sPos, ePos));
                                      },
                                      1.0f, 0.6f)
                 .SetTarget(engine::Ref<engine::Object>(this))
                 .OnComplete([me, cback] {
                     if (FlyItem* f = me.get()) f->Arrive(cback);
                 });
}

void FlyItem::Fly(engine::Transform* pNode, glm::vec3 sPos, glm::vec3 ePos, std::function<void()> cback) {
    isFree = false;
    CacheSelf();
    engine::Transform* tf = self.get();
    tf->SetPosition(sPos);
    if (pNode) gameObject()->SetParent(pNode->gameObject(), false);
    gameObject()->SetActive(true);
    // Both control points lie 1 below the start in z, the second already at the target's x: (0, 0,
    // 0) to (3, 4, 0) gives (0, 0, -1) and (3, 0, -1).
    glm::vec3 p1{sPos.x, sPos.y, sPos.z - 1}, p2{ePos.x, sPos.y, sPos.z - 1};
    moveTw.Kill();
    scaleTw.Kill();
    engine::Ref<FlyItem> me(this);
    engine::Ref<engine::Transform> target(tf);
    auto param = std::make_shared<float>(0.0f);
    moveTw = engine::Tween::To<float>([param] { return *param; },
                                      [param, target, sPos, p1, p2, ePos](float v) {
                                          *param = v;
                                          if (auto* t = target.get())
                                              t->SetPosition(MBezier::GetPoint(v, sPos, p1, p2, ePos));
                                      },
                                      1.0f, 0.6f)
                 .SetTarget(engine::Ref<engine::Object>(this))
                 .OnComplete([me, cback] {
                     if (FlyItem* f = me.get()) f->Arrive(cback);
                 });
    // Lasts as long as the move, so the shrinking ends on arrival.
    scaleTw = engine::Tween::Scale(tf, glm::vec3(0.4f), 0.6f);
}

void FlyItem::OnDestroy() {
    moveTw.Kill();
    scaleTw.Kill();
}
