#include "src/gameplay/game_loading.h"

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

void Stretch(engine::GameObject& go) {
    engine::RectTransform& rt = go.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
}

// A full-screen door picture that takes every tap while it shows.
const engine::TemplateRegistration doorTemplate(GameLoading::TemplatePath, [](engine::GameObject& root) {
    Stretch(root);
    engine::GameObject* door = engine::GameObject::Create("Door", &root);
    Stretch(*door);
    auto* image = door->AddComponent<engine::Image>();
    image->sprite = "game_loading_door";
    image->color = glm::vec4(0.36f, 0.24f, 0.16f, 1.0f);
    image->raycastTarget = true;
    auto* animator = door->AddComponent<engine::Animator>();
    animator->AddState("close", 0.5f);
    animator->AddState("open", 0.5f);
    root.AddComponent<GameLoading>()->SetAnimator(animator);
});

}  // namespace

void GameLoading::Start() {
    if (engine::Animator* a = _animator.get()) a->Play("close");
}

void GameLoading::OpenTheDoor() {
    if (engine::Animator* a = _animator.get()) a->Play("open");
    StartRoutine(CloseAfterOpen());
}

engine::Routine GameLoading::CloseAfterOpen() {
    co_await engine::WaitForSeconds{CloseDelay};
    Close();
}

}  // namespace Orvel::Tessarine::GamePlay
