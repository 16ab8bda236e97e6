#include "engine/window/demo_scene.h"

#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine::window {
namespace {

class Spin final : public Component {
public:
    float degreesPerSecond = 40;

protected:
    void Update() override {
        float a = glm::radians(degreesPerSecond * static_cast<float>(Time::deltaTime()));
        transform().SetLocalRotation(transform().localRotation() * glm::angleAxis(a, glm::normalize(glm::vec3(0.3f, 1, 0))));
    }
};

class FillCycle final : public Component {
public:
    Image* bar = nullptr;

protected:
    void Update() override {
        float t = static_cast<float>(Time::time());
        bar->SetFillAmount(t * 0.25f - static_cast<float>(static_cast<int>(t * 0.25f)));
    }
};

RectTransform& Place(GameObject* go, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    auto& rt = go->UseTransform<RectTransform>();
    rt.SetAnchorMin(anchor);
    rt.SetAnchorMax(anchor);
    rt.SetPivot({0.5f, 0.5f});
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return rt;
}

}  // namespace

void BuildDemoScene() {
    auto* cam = GameObject::Create("Demo Camera");
    cam->transform().SetPosition({0, 0, -6});
    auto* c = cam->AddComponent<Camera>();
    c->isMain = true;
    auto* sun = GameObject::Create("Demo Light");
    sun->transform().SetLocalRotation(glm::quat(glm::radians(glm::vec3(45, -30, 0))));
    sun->AddComponent<Light>();

    const glm::vec4 colours[] = {{0.9f, 0.25f, 0.2f, 1}, {0.25f, 0.7f, 0.35f, 1}, {0.25f, 0.45f, 0.95f, 0.6f}};
    for (int i = 0; i < 3; ++i) {
        auto* box = GameObject::Create("Demo Box " + std::to_string(i));
        box->transform().SetPosition({-1.3f + 1.3f * i, 0.2f, 0});
        box->AddComponent<MeshFilter>()->size = glm::vec3(0.85f);
        auto m = std::make_shared<Material>("Standard");
        m->SetColor(colours[i]);
        box->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
        box->AddComponent<Spin>()->degreesPerSecond = 30.0f + 25.0f * i;
    }

    auto* canvas = GameObject::Create("Demo Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->matchWidthOrHeight = 1;
    auto* title = GameObject::Create("Title", canvas);
    Place(title, {0.5f, 1}, {0, -120}, {1000, 100});
    auto* text = title->AddComponent<Text>();
    text->text = "Renderer demo";
    text->fontSize = 72;
    text->alignment = TextAnchor::MiddleCenter;

    auto* back = GameObject::Create("Bar", canvas);
    Place(back, {0.5f, 0}, {0, 420}, {800, 40});
    back->AddComponent<Image>()->color = {0.1f, 0.1f, 0.15f, 0.8f};
    auto* fill = GameObject::Create("Fill", back);
    Place(fill, {0.5f, 0.5f}, {0, 0}, {800, 40});
    auto* img = fill->AddComponent<Image>();
    img->color = {1, 0.8f, 0.2f, 1};
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Horizontal;
    canvas->AddComponent<FillCycle>()->bar = img;

    auto* button = GameObject::Create("Button", canvas);
    Place(button, {0.5f, 0}, {0, 250}, {520, 140});
    button->AddComponent<Image>()->color = {0.2f, 0.55f, 0.95f, 1};
    auto* btn = button->AddComponent<Button>();
    auto* label = GameObject::Create("Label", button);
    Place(label, {0.5f, 0.5f}, {0, 0}, {520, 140});
    auto* lt = label->AddComponent<Text>();
    lt->text = "Click me";
    lt->fontSize = 56;
    lt->alignment = TextAnchor::MiddleCenter;
    lt->raycastTarget = false;
    Ref<Text> ref(lt);
    auto clicks = std::make_shared<int>(0);
    btn->onClick.Add([ref, clicks] {
        if (Text* t = ref.get()) t->text = "Clicked " + std::to_string(++*clicks);
    });
}

}  // namespace engine::window
