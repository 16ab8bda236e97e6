#include "engine/ui/rect_transform.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

const RectTransform* AsRect(const Transform* t) { return dynamic_cast<const RectTransform*>(t); }

}  // namespace

void RectTransform::Resync(const Rect& pr) const {
    glm::vec3 lp = localPosition();
    glm::vec2 local(lp.x, lp.y);
    glm::vec2 ref = AnchorReference(pr);
    if (!synced_ || local != written_) {
        // First sight, or moved through the Transform API: it stays put.
        anchored_ = local - ref;
        written_ = local;
        reference_ = ref;
        synced_ = true;
        return;
    }
    if (ref == reference_) return;
    reference_ = ref;
    written_ = ref + anchored_;
    const_cast<RectTransform*>(this)->SetLocalPosition({written_, lp.z});
}

void RectTransform::Place(const Rect& pr) {
    reference_ = AnchorReference(pr);
    written_ = reference_ + anchored_;
    synced_ = true;
    SetLocalPosition({written_, localPosition().z});
}

void RectTransform::SyncChain() const {
    std::vector<const Transform*> chain;
    for (const Transform* t = this; t; t = t->parent()) chain.push_back(t);
    Rect pr;
    for (size_t i = chain.size(); i-- > 0;) {
        if (const RectTransform* rt = AsRect(chain[i])) {
            rt->Sync(pr);
            pr = rt->RectIn(pr);
        } else {
            pr = Rect{};
        }
    }
}

Rect RectTransform::parentRect() const {
    const RectTransform* p = AsRect(parent());
    return p ? p->rect() : Rect{};
}

Rect RectTransform::rect() const { return RectIn(parentRect()); }

glm::vec2 RectTransform::anchoredPosition() const {
    Sync(parentRect());
    return anchored_;
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (glm::vec2(1.0f) - pivot_); }

void RectTransform::SetAnchorMin(const glm::vec2& v) {
    Rect pr = parentRect();
    Sync(pr);
    anchorMin_ = v;
    Place(pr);
}

void RectTransform::SetAnchorMax(const glm::vec2& v) {
    Rect pr = parentRect();
    Sync(pr);
    anchorMax_ = v;
    Place(pr);
}

void RectTransform::SetPivot(const glm::vec2& v) {
    Rect pr = parentRect();
    Sync(pr);
    pivot_ = v;
    Place(pr);
}

void RectTransform::SetSizeDelta(const glm::vec2& v) { sizeDelta_ = v; }

void RectTransform::SetAnchoredPosition(const glm::vec2& v) {
    Rect pr = parentRect();
    Sync(pr);
    anchored_ = v;
    Place(pr);
}

void RectTransform::SetOffsetMin(const glm::vec2& v) {
    Rect pr = parentRect();
    Sync(pr);
    glm::vec2 shift = v - (anchored_ - sizeDelta_ * pivot_);
    sizeDelta_ -= shift;
    anchored_ += shift * (glm::vec2(1.0f) - pivot_);
    Place(pr);
}

void RectTransform::SetOffsetMax(const glm::vec2& v) {
    Rect pr = parentRect();
    Sync(pr);
    glm::vec2 shift = v - (anchored_ + sizeDelta_ * (glm::vec2(1.0f) - pivot_));
    sizeDelta_ += shift;
    anchored_ += shift * pivot_;
    Place(pr);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    Rect pr = parentRect();
    sizeDelta_[i] = size - pr.size()[i] * (anchorMax_[i] - anchorMin_[i]);
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const {
    SyncChain();
    Rect r = rect();
    glm::mat4 m = localToWorldMatrix();
    std::array<glm::vec3, 4> out;
    const glm::vec2 local[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = glm::vec3(m * glm::vec4(local[i], 0.0f, 1.0f));
    return out;
}

Rect RectTransform::GetScreenRect() const {
    auto c = WorldCorners();
    glm::vec2 lo(c[0]), hi(c[0]);
    for (auto& p : c) {
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return Rect::MinMax(lo, hi);
}

bool RectTransform::ScreenPointToLocal(const glm::vec2& screenPoint, glm::vec2& local) const {
    SyncChain();
    glm::mat4 inv = worldToLocalMatrix();
    glm::vec3 o(inv * glm::vec4(screenPoint, 0.0f, 1.0f));
    glm::vec3 d(inv * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    if (glm::abs(d.z) < 1e-6f) return false;
    float t = -o.z / d.z;
    local = glm::vec2(o) + t * glm::vec2(d);
    return true;
}

bool RectTransform::Contains(const glm::vec2& screenPoint) const {
    glm::vec2 local;
    return ScreenPointToLocal(screenPoint, local) && rect().Contains(local);
}

void RectTransform::CopyFrom(const Transform& other) {
    Transform::CopyFrom(other);
    if (const RectTransform* o = AsRect(&other)) {
        anchorMin_ = o->anchorMin_;
        anchorMax_ = o->anchorMax_;
        pivot_ = o->pivot_;
        sizeDelta_ = o->sizeDelta_;
        anchored_ = o->anchored_;
        written_ = o->written_;
        reference_ = o->reference_;
        synced_ = o->synced_;
    } else {
        synced_ = false;  // a plain transform's position is adopted as it is
    }
}

void RectTransform::FindParts() const {
    GameObject* go = gameObject();
    size_t n = go ? go->componentCount() : 0;
    parts_ = detail::UiParts{};
    parts_.count = n;
    parts_.last = n ? go->component(n - 1)->handle() : Handle{};
    for (size_t i = 1; i < n; ++i) {
        Component* c = go->component(i);
        int index = static_cast<int>(i);
        if (parts_.graphic < 0 && dynamic_cast<Graphic*>(c)) parts_.graphic = index;
        if (parts_.group < 0 && dynamic_cast<CanvasGroup*>(c)) parts_.group = index;
        if (parts_.canvas < 0 && dynamic_cast<Canvas*>(c)) parts_.canvas = index;
        if (parts_.mask < 0 && dynamic_cast<RectMask2D*>(c)) parts_.mask = index;
    }
}

}  // namespace engine
