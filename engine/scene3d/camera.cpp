#include "engine/scene3d/camera.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

Camera* FirstMain(const Scene& scene) {
    for (size_t i = 0; i < scene.rootCount(); ++i)
        for (Camera* c : scene.root(i)->GetComponentsInChildren<Camera>())
            if (c->isMain && c->enabled()) return c;
    return nullptr;
}

}  // namespace

Camera* Camera::main() {
    for (size_t i = 0; i < OpenSceneCount(); ++i)
        if (Camera* c = FirstMain(OpenScene(i))) return c;
    return nullptr;
}

ScreenRect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    ScreenRect r = pixelRect();
    return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

glm::vec2 Camera::HalfExtent() const {
    float h = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f);
    return {h * aspect(), h};
}

glm::vec3 Camera::ViewportToCamera(const glm::vec3& v) const {
    glm::vec2 ndc = glm::vec2(v) * 2.0f - 1.0f;
    glm::vec2 xy = ndc * HalfExtent();
    if (!orthographic) xy *= v.z;
    return {xy, v.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const Transform& t = transform();
    glm::vec3 c = glm::inverse(t.rotation()) * (world - t.position());
    glm::vec2 ndc = glm::vec2(c) / HalfExtent();
    if (!orthographic) ndc /= c.z;
    glm::vec2 v = (ndc + 1.0f) * 0.5f;
    ScreenRect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, c.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    const Transform& t = transform();
    return t.position() + t.rotation() * ViewportToCamera(viewport);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    ScreenRect r = pixelRect();
    return ViewportToWorldPoint({(screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z});
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const {
    glm::vec3 onNear = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    glm::vec3 dir = orthographic ? transform().forward() : onNear - transform().position();
    return Ray(onNear, dir);
}

}  // namespace engine
