#include "src/home/scene_main.h"

#include <string>

#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/energy_box.h"
#include "src/economy/notice_http_mgr.h"
#include "src/gameplay/level_start.h"
#include "src/ui/dialog_base.h"
#include "src/ui/ui_template.h"

using engine::GameObject;
using UITemplate::Node;

engine::Ref<SceneMain>& SceneMain::ins() {
    static engine::ResetSlot<engine::Ref<SceneMain>> slot;
    return *slot;
}

void SceneMain::Awake() {
    ins() = engine::Ref<SceneMain>(this);
    DispatcherMgr::On("ServerTimeSynced", this, &SceneMain::OnServerTimeSynced);
    engine::Ref<SceneMain> self(this);
    if (btnPlay) btnPlay->onClick.Add([self](MButton* b) {
        if (SceneMain* s = self.get()) s->ClickPlay(b);
    });
}

void SceneMain::OnEnable() {
    Refresh();
    NoticeHttpMgr::Instance()->CanShowNotice("Home");
    PopDialogManager::Pop();
}

void SceneMain::OnDestroy() {
    DispatcherMgr::Off("ServerTimeSynced", this, &SceneMain::OnServerTimeSynced);
}

void SceneMain::OnServerTimeSynced() { NoticeHttpMgr::Instance()->GetNotice(); }

void SceneMain::Refresh() {
    const int level = (DB::User ? DB::User->MaxPassedLevel() : 0) + 1;
    if (textLevel) textLevel->text = "Level " + std::to_string(level);
}

// Entering from home checks the energy; only the start-up skips it.
void SceneMain::ClickPlay(MButton* /*button*/) {
    engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Get().RestoreOrNewLevel();
}

namespace {

void BuildMainScene(GameObject& root) {
    UITemplate::Stretch(root);
    root.AddComponent<engine::Image>()->color = {0.55f, 0.78f, 0.93f, 1.0f};
    GameObject* level = Node("TextLevel", &root, {800, 120}, {0, 300});
    auto* label = level->AddComponent<engine::Text>();
    label->fontSize = 72;
    label->alignment = engine::TextAnchor::MiddleCenter;
    GameObject* play = Node("BtnPlay", &root, {480, 160}, {0, -500});
    auto* image = play->AddComponent<engine::Image>();
    image->sprite = "ui_btn_green";
    image->type = engine::Image::Type::Sliced;
    image->color = {0.35f, 0.76f, 0.29f, 1.0f};
    auto* button = play->AddComponent<MButton>();
    GameObject* caption = Node("Text", play, {480, 160}, {0, 0});
    auto* text = caption->AddComponent<engine::Text>();
    text->text = "Play";
    text->fontSize = 60;
    text->alignment = engine::TextAnchor::MiddleCenter;
    auto* screen = root.AddComponent<SceneMain>();
    screen->textLevel = label;
    screen->btnPlay = button;
    auto& energyRt = static_cast<engine::RectTransform&>(UpdateEnergy::Build(&root, {0, 0})->transform());
    energyRt.SetAnchorMin({0.5f, 1});
    energyRt.SetAnchorMax({0.5f, 1});
    energyRt.SetAnchoredPosition({-260, -140});
    screen->energy = energyRt.gameObject()->GetComponent<UpdateEnergy>();
}

const engine::TemplateRegistration mainScene("Prefabs/Scenes/MainScene", BuildMainScene);

}  // namespace
