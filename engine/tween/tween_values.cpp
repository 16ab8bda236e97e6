// What a tween animates: the start and end it reads, and the eased value it
// writes to a getter and setter or to a transform.
#include "engine/tween/tween_manager.h"

#include <cmath>

namespace engine::detail::tween {

void Manager::Capture(Record& r) {
    if (IsAdditive(r.kind)) {
        r.start = glm::vec4(0);
        r.end = r.given;
        r.applied = glm::vec4(0);
        return;
    }
    glm::vec4 cur = Read(r);
    glm::vec4 to = r.given;
    glm::vec3 ctrl = r.givenControl;
    if (r.relative) {
        to += cur;
        ctrl += glm::vec3(cur);
    }
    r.control = ctrl;
    r.start = r.from ? to : cur;
    r.end = r.from ? cur : to;
}

glm::vec4 Manager::Read(const Record& r) {
    if (r.kind == Kind::Value) {
        if (auto* a = std::get_if<Access<float>>(&r.access)) return {a->get(), 0, 0, 0};
        if (auto* a = std::get_if<Access<int>>(&r.access)) return {static_cast<float>(a->get()), 0, 0, 0};
        if (auto* a = std::get_if<Access<glm::vec2>>(&r.access)) return {a->get(), 0, 0};
        if (auto* a = std::get_if<Access<glm::vec3>>(&r.access)) return {a->get(), 0};
        if (auto* a = std::get_if<Access<glm::vec4>>(&r.access)) return a->get();
        return glm::vec4(0);
    }
    Transform* tf = TransformOf(r);
    switch (r.kind) {
        case Kind::Move:
        case Kind::Bezier:
            return {tf->position(), 0};
        case Kind::LocalMove:
        case Kind::LocalMoveBy:
        case Kind::LocalBezier:
            return {tf->localPosition(), 0};
        case Kind::LocalScale:
        case Kind::ScaleBy:
            return {tf->localScale(), 0};
        case Kind::Rotate:
            return {tf->eulerAngles(), 0};
        case Kind::LocalRotate:
            return {tf->localEulerAngles(), 0};
        default:
            return glm::vec4(0);
    }
}

void Manager::Write(const Record& r, const glm::vec4& v) {
    if (r.kind == Kind::Value) {
        if (auto* a = std::get_if<Access<float>>(&r.access))
            a->set(v.x);
        else if (auto* ai = std::get_if<Access<int>>(&r.access))
            ai->set(static_cast<int>(std::lround(v.x)));
        else if (auto* a2 = std::get_if<Access<glm::vec2>>(&r.access))
            a2->set(glm::vec2(v));
        else if (auto* a3 = std::get_if<Access<glm::vec3>>(&r.access))
            a3->set(glm::vec3(v));
        else if (auto* a4 = std::get_if<Access<glm::vec4>>(&r.access))
            a4->set(v);
        return;
    }
    Transform* tf = TransformOf(r);
    const glm::vec3 p(v);
    switch (r.kind) {
        case Kind::Move:
        case Kind::Bezier:
            tf->SetPosition(p);
            break;
        case Kind::LocalMove:
        case Kind::LocalMoveBy:
        case Kind::LocalBezier:
            tf->SetLocalPosition(p);
            break;
        case Kind::LocalScale:
        case Kind::ScaleBy:
            tf->SetLocalScale(p);
            break;
        case Kind::Rotate:
            tf->SetEulerAngles(p);
            break;
        case Kind::LocalRotate:
            tf->SetLocalEulerAngles(p);
            break;
        default:
            break;
    }
}

void Manager::Apply(Record& r, int64_t loop, double x) {
    if (r.loopType == LoopType::Yoyo && (loop & 1)) x = 1 - x;
    const float e = static_cast<float>(EaseOf(r, x));
    const float inc = r.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
    if (IsAdditive(r.kind)) {
        glm::vec4 v = r.end * (inc + e);
        glm::vec4 delta = v - r.applied;
        r.applied = v;
        Write(r, Read(r) + delta);
        return;
    }
    glm::vec4 v;
    if (r.kind == Kind::Bezier || r.kind == Kind::LocalBezier) {
        const float u = 1 - e;
        v = r.start * (u * u) + glm::vec4(r.control, 0) * (2 * u * e) + r.end * (e * e);
    } else {
        v = Lerp(r.start, r.end, e);
    }
    if (inc != 0) v += (r.end - r.start) * inc;
    Write(r, v);
}

}  // namespace engine::detail::tween
