#include "src/app/init_manager.h"

#include "src/assets/load_mgr.h"

#include <algorithm>
#include <memory>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "engine/text/format.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/app/application_loader.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/bundle_config_source.h"
#include "src/config/cf_const.h"
#include "src/config/config_base.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "src/economy/reward_manager.h"
#include "src/gameplay/level_start.h"
#include "src/home/notification_message_manager.h"
#include "src/service/log_event.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/ui_template.h"

using engine::GameObject;
using engine::RectTransform;
using Orvel::Loading::ApplicationLoader;
using UITemplate::Node;
using UITemplate::Stretch;

// ---- logo ----

void LogoIntro::Awake() {
    if (_logo) _logo->color = {1, 1, 1, 0};
    if (_name) _name->color.a = 0;
}

void LogoIntro::Start() { StartRoutine(Play()); }

engine::Routine LogoIntro::Play() {
    co_await engine::WaitForSeconds{0.3f};
    float t = 0;
    while (t < 1.2f) {
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
        if (_logo) _logo->color.a = std::min(1.0f, t / 1.2f);
        if (_name) _name->color.a = std::min(1.0f, t / 1.2f);
    }
    co_await engine::WaitForSeconds{0.2f};
    t = 0;
    while (t < 0.4f) {
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
        if (_logo) _logo->color.a = std::max(0.0f, 1.0f - t / 0.4f);
        if (_name) _name->color.a = std::max(0.0f, 1.0f - t / 0.4f);
    }
    engine::LoadScene("MainScene");
}

// ---- start-up object ----

void InitManager::UpdateVersionData(std::string file) {
    if (file == "Json/cf_const" || file == "Json2/cf_const") cf_const::Init();
}

void InitManager::Awake() {
    engine::SetConsoleLog(false);
    engine::Application::SetMultiTouchEnabled(true);
    engine::Application::SetNeverSleep(true);
    engine::Application::SetTargetFrameRate(60);
    Orvel::CSVConfig::ConfigBase::InstallErrorLogger();
    Orvel::AssetBundles::AssetBundleManager::Instance()->Init(
        "publish/vc", engine::settings::String("bundlePassword", ""), engine::Application::packagePath());
    Orvel::CSVConfig::ConfigSource::SetCurrent(std::make_shared<Orvel::CSVConfig::BundleConfigSource>());
    Logs::Init();
    engine::Tweens::SetCapacity(500, 50);
    LoadMgr::LoadUiSheet();
    Orvel::UI::Layer::LayerManager::Instance()->AddLayerLoader(&SceneMgr::LayerLoader);
    DispatcherMgr::OnG("UpdateVersionData", &InitManager::UpdateVersionData);
}

void InitManager::Start() {
    if (auto* canvas = Orvel::UI::Layer::LayerManager::Instance()->RootCanvas())
        SceneMgr::SetBasicValues(&canvas->gameObject()->transform());
    SceneMgr::LoadScene(sLoadScene, 4);
}

void InitManager::OnDestroy() { Logs::Destroy(); }

// ---- loading screen ----

std::string SceneLoading::ProgressText(float progress) {
    return engine::text::Format("{0:##0.00}%", progress * 100.0f);
}

void SceneLoading::Start() {
    _subscriber.Subscribe<Orvel::Loading::LoadingProgressUpdated>(this, &SceneLoading::OnLoadingProgressUpdated);
    engine::Ref<SceneLoading> self(this);
    ApplicationLoader::StartLoading([self] {
        if (self) self->_jumpScene();
    });
}

void SceneLoading::OnDestroy() { _subscriber.Dispose(); }

void SceneLoading::OnLoadingProgressUpdated(Orvel::Loading::LoadingProgressUpdated* evt) {
    if (ApplicationLoader::Stopped()) {
        ShowStopped();
        return;
    }
    if (imgProgress) imgProgress->SetFillAmount(evt->Progress());
    if (textProgress) textProgress->text = ProgressText(evt->Progress());
}

void SceneLoading::ShowStopped() {
    engine::Text* label = textProgress.get();
    if (!label) return;
    // A reason names files: broken into lines that fit the label, which
    // grows to hold them.
    RectTransform& rect = label->rectTransform();
    label->text = engine::Text::Wrap("The game cannot start: " + ApplicationLoader::StopMessage(),
                                     static_cast<float>(label->fontSize), rect.rect().width);
    const float height = label->preferredHeight();
    if (height > rect.rect().height) rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
}

void SceneLoading::_jumpScene() {
    if (ApplicationLoader::Stopped()) {
        ShowStopped();
        return;
    }
    SceneMgr::LoadMainScene([] {
        LogEvent::I().Track("Start_Begin_Game").IsNew().Send(false);
        Orvel::Time::TimeManager::Instance()->GetServerTime();
    });
    RewardManager::AddNoviceProps();
    // The loading screen goes first, so that level 1 gets its door too.
    if (auto* loading = Orvel::UI::Layer::LayerManager::Instance()->GetLayerController(4)) loading->CloseCurrent();
    if (DB::User && DB::User->MaxPassedLevel() == 0)
        engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Get().CreateLevel();
}

// ---- templates and scenes ----

namespace {

const glm::vec4 kCream{0.98f, 0.86f, 0.62f, 1.0f};
const glm::vec4 kBrown{0.42f, 0.24f, 0.10f, 1.0f};

// The logo picture with the game's name under it, centred at y.
engine::Image* LogoWithName(GameObject* parent, float size, float y, engine::Text** name) {
    GameObject* logo = Node("Logo", parent, {size, size}, {0, y});
    auto* image = logo->AddComponent<engine::Image>();
    image->sprite = "logo";
    image->preserveAspect = true;
    GameObject* title = Node("GameName", parent, {1000, 150}, {0, y - size * 0.5f - 90});
    auto* label = title->AddComponent<engine::Text>();
    label->text = kGameName;
    label->fontSize = 110;
    label->color = kBrown;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 48;
    label->resizeTextMaxSize = 110;
    if (name) *name = label;
    return image;
}

void BuildLoadingScene(GameObject& root) {
    Stretch(root);
    auto* screen = root.AddComponent<SceneLoading>();
    auto* bg = root.AddComponent<engine::Image>();
    bg->color = kCream;
    LogoWithName(&root, 560, 260, nullptr);
    GameObject* barBack = Node("ProgressBack", &root, {800, 48}, {0, -600});
    auto* back = barBack->AddComponent<engine::Image>();
    back->sprite = "ui_bar_bg";
    back->type = engine::Image::Type::Sliced;
    back->color = {0.3f, 0.2f, 0.1f, 0.5f};
    GameObject* bar = Node("Progress", barBack, {788, 36}, {0, 0});
    auto* fill = bar->AddComponent<engine::Image>();
    fill->sprite = "ui_bar";
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::Image::FillMethod::Horizontal;
    fill->color = {0.35f, 0.76f, 0.29f, 1.0f};
    fill->SetFillAmount(0);
    screen->imgProgress = fill;
    GameObject* text = Node("ProgressText", &root, {1000, 80}, {0, -680});
    auto* label = text->AddComponent<engine::Text>();
    label->fontSize = 40;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->text = SceneLoading::ProgressText(0);
    screen->textProgress = label;
}

const engine::TemplateRegistration loadingScene("Prefabs/Scenes/LoadingScene", BuildLoadingScene);

const engine::SceneRegistration logoScene("Logo", [](engine::Scene&) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->UseTransform<RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0.0f;
    GameObject* back = GameObject::Create("Backdrop", canvas);
    Stretch(*back);
    back->AddComponent<engine::Image>()->color = kCream;
    LoadMgr::LoadUiSheet();
    engine::Text* name = nullptr;
    engine::Image* image = LogoWithName(canvas, 600, 120, &name);
    auto* intro = canvas->AddComponent<LogoIntro>();
    intro->_logo = image;
    intro->_name = name;
});

const engine::SceneRegistration mainScene("MainScene", [](engine::Scene&) {
    GameObject* root = GameObject::Create("Canvas");
    root->UseTransform<RectTransform>();
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0.0f;
    root->AddComponent<Orvel::UI::Layer::LayerManager>();
    GameObject::Create("InitManager")->AddComponent<InitManager>();
    NotificationMessageManager::EnsureCreated();
});

}  // namespace
