// The level's framing: the tray just under the lowest shelf of any stage,
// and the camera's distance and height chosen so that the tallest and
// widest shelf set of the level and the tray fill the band of the screen
// the HUD leaves free. Shelf sets differ from one to six shelves; a fixed
// camera either left the small ones lost in the middle or pushed the tall
// ones under the HUD.
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/physics.h"
#include "engine/screen/screen.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/shelf.h"
#include "src/gameplay/views/collector_view.h"
#include "src/gameplay/views/game_view.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

// The band between the HUD's prop buttons (the bottom 210 of 1920
// reference pixels) and its lowest top element (the stage markers, 410
// from the top), with a little air.
constexpr float kBandBottom = 0.125f;
constexpr float kBandTop = 0.77f;
constexpr float kBandSide = 0.03f;
constexpr float kTrayGap = 0.3f;       // between a tray item's top and the lowest shelf
constexpr float kTrayItemHalf = 0.45f;  // a tray item's reach above and below its point
constexpr float kBoardDepth = 0.08f;    // a shelf's board below its tap box

struct Box {
    glm::vec3 lo{1e9f}, hi{-1e9f};
    bool empty() const { return lo.x > hi.x; }
    void Add(const glm::vec3& p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    void Add(const Box& b) {
        if (b.empty()) return;
        Add(b.lo);
        Add(b.hi);
    }
};

// A collider's world box.
Box ColliderBox(const engine::BoxCollider& c) {
    const glm::mat4 m = c.transform().localToWorldMatrix();
    Box b;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner = c.center + c.size * (glm::vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1) - 0.5f);
        b.Add(glm::vec3(m * glm::vec4(corner, 1.0f)));
    }
    return b;
}

// Screen shares (0..1 up and across) of the box's corners as the camera
// sees them; false when a corner is not in front of the camera (its
// projection would be mirrored).
bool Project(const engine::Camera& cam, const Box& box, glm::vec2& lo, glm::vec2& hi) {
    const float w = static_cast<float>(std::max(1, engine::Screen::width()));
    const float h = static_cast<float>(std::max(1, engine::Screen::height()));
    lo = glm::vec2(1e9f);
    hi = glm::vec2(-1e9f);
    bool ahead = true;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner(i & 1 ? box.hi.x : box.lo.x, i & 2 ? box.hi.y : box.lo.y, i & 4 ? box.hi.z : box.lo.z);
        const glm::vec3 s = cam.WorldToScreenPoint(corner);
        ahead = ahead && s.z > cam.nearClipPlane;
        const glm::vec2 share(s.x / w, s.y / h);
        lo = glm::min(lo, share);
        hi = glm::max(hi, share);
    }
    return ahead;
}

}  // namespace

void GameManager::FrameLevel() {
    engine::Camera* cam = _levelCamera.get();
    engine::Transform* collectorRoot = _collectorRoot.get();
    if (!cam || !collectorRoot || !_shelfModels || !_gameView || !_gameView->CollectorView()) return;

    // Every stage's shelves, as if each stood where the first one stands.
    Box shelves;
    for (const engine::Ref<engine::GameObject>& ref : *_shelfModels) {
        engine::GameObject* model = ref.get();
        if (!model) continue;
        const float x = model->transform().position().x;
        for (ShelfPlaceHolder* shelf : model->GetComponentsInChildren<ShelfPlaceHolder>(true)) {
            const engine::BoxCollider* c = shelf->GetComponent<engine::BoxCollider>();
            if (!c) continue;
            Box b = ColliderBox(*c);
            b.lo.x -= x;
            b.hi.x -= x;
            b.lo.y -= kBoardDepth;
            shelves.Add(b);
        }
    }
    if (shelves.empty()) return;
    const float shelfX = (*_shelfModels)[0] ? (*_shelfModels)[0]->transform().position().x : 0.0f;
    shelves.lo.x += shelfX;
    shelves.hi.x += shelfX;

    // The tray: its points, the items drawn in front of them, and its platform.
    const auto& points = _gameView->CollectorView()->PlacePoints();
    Box items;
    for (const auto& ref : points) {
        const CollectorPlacePoint* point = ref.get();
        if (!point) continue;
        const engine::Transform& t = point->transform();
        const glm::vec3 front = t.TransformPoint({0.0f, 0.0f, -0.8f});
        items.Add(front + glm::vec3(0.0f, kTrayItemHalf, 0.0f));
        items.Add(front - glm::vec3(0.0f, kTrayItemHalf, 0.0f));
        items.Add(t.position());
    }
    if (items.empty()) return;
    const float lift = shelves.lo.y - kTrayGap - items.hi.y;
    collectorRoot->SetPosition(collectorRoot->position() + glm::vec3(0.0f, lift, 0.0f));
    items.lo.y += lift;
    items.hi.y += lift;
    Box tray = items;
    if (engine::GameObject* platform = _gameView->CollectorView()->SceneObject())
        for (engine::MeshRenderer* r : platform->GetComponentsInChildren<engine::MeshRenderer>(true)) {
            const engine::Bounds b = r->bounds();
            tray.Add(b.min());
            tray.Add(b.max());
        }
    Box all = shelves;
    all.Add(tray);
    // Widened to the sides of the tray and the shelves alike, centred on x = 0.
    const float halfWidth = std::max(std::abs(all.lo.x), std::abs(all.hi.x));
    all.lo.x = -halfWidth;
    all.hi.x = halfWidth;

    // The camera looks along its forward from a point in front of the
    // content's middle: for a distance, raise it until the content's
    // middle is the band's middle, and take the nearest distance that fits.
    engine::Transform& eye = cam->transform();
    const glm::vec3 forward = eye.forward();
    const glm::vec3 middle = (all.lo + all.hi) * 0.5f;
    const float bandMiddle = (kBandBottom + kBandTop) * 0.5f;
    const float halfFov = std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.0f);
    auto place = [&](float distance) {
        float rise = 0.0f;
        glm::vec2 lo, hi;
        bool ahead = true;
        for (int i = 0; i < 12; ++i) {
            eye.SetPosition(middle - forward * distance + glm::vec3(0.0f, rise, 0.0f));
            ahead = Project(*cam, all, lo, hi);
            if (!ahead) break;
            const float off = (lo.y + hi.y) * 0.5f - bandMiddle;
            if (std::abs(off) < 1e-4f) break;
            rise += off * 2.0f * distance * halfFov;
        }
        return ahead && hi.y - lo.y <= kBandTop - kBandBottom && lo.x >= kBandSide && hi.x <= 1.0f - kBandSide;
    };
    const glm::vec3 before = eye.position();
    float nearD = 1.0f, farD = 60.0f;
    if (!place(farD)) {  // nothing fits: the camera stays where it was
        eye.SetPosition(before);
        return;
    }
    for (int i = 0; i < 24; ++i) {
        const float d = (nearD + farD) * 0.5f;
        if (place(d)) farD = d;
        else nearD = d;
    }
    place(farD);
}

}  // namespace Orvel::Tessarine::GamePlay
