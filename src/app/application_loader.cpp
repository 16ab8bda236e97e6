#include "src/app/application_loader.h"
#include "src/social/login_finish_listen.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/service.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "src/app/asset_bundle_update_processor.h"
#include "src/app/loading_manager.h"
#include "src/app/save_guard.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "src/config/data_cfg.h"
#include "src/config/user_label.h"
#include "src/config/user_label_getters.h"
#include "src/core/logger.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "src/economy/ad_manager.h"
#include "src/economy/global.h"
#include "src/economy/startup_neighbours.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/log_event.h"
#include "src/service/log_event_login.h"
#include "src/service/platform_sdks.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/word_filter.h"

namespace Orvel::Loading {

namespace {

constexpr float kLoginTimeOut = 2.0f;
constexpr float kDocumentTimeOut = 2.0f;
constexpr float kStoreTimeOut = 2.0f;

std::string& StopText() {
    static engine::ResetSlot<std::string> text;
    return *text;
}

// The stop reason for a bundle the start-up needs: what the bundle manager
// found, else the general words.
std::string BundleStopText(const std::string& name) {
    const auto& faults = AssetBundles::AssetBundleManager::Instance()->BundleFaults();
    auto it = faults.find(name);
    return it != faults.end() ? it->second : "the bundle \"" + name + "\" is missing or damaged";
}

// The first configuration bundle found missing or damaged, if any.
std::optional<std::string> FailedConfigBundle() {
    for (const auto& kv : AssetBundles::AssetBundleManager::Instance()->BundleFaults())
        if (kv.first.rfind("config/", 0) == 0) return kv.first;
    return std::nullopt;
}

// A frame time that does not divide the time-out would report a share past
// the step's end, and the bar would step back when the next step starts.
float WaitProgress(float timer, float timeOut) { return std::min(timer / timeOut, 1.0f); }

// Set by a callback that may come after its step has ended.
struct Flag {
    bool set = false;
};

}  // namespace

bool& ApplicationLoader::_sdkInitialized() {
    static engine::ResetSlot<bool> flag;
    return *flag;
}

void ApplicationLoader::Stop(const std::string& message) {
    if (!StopText().empty()) return;
    StopText() = message;
    engine::LogError("Start-up stopped: " + message);
    engine::host::ReportFatal("The game cannot start: " + message, engine::host::kExitCannotGoOn);
}

bool ApplicationLoader::Stopped() { return !StopText().empty(); }
const std::string& ApplicationLoader::StopMessage() { return StopText(); }

void ApplicationLoader::StartLoading(std::function<void()> callback) {
    LoadingManager::Instance()->CreateLoadingProcess(GetLoaders(), std::move(callback));
}

std::vector<engine::StepRoutine> ApplicationLoader::GetLoaders() {
    std::vector<engine::StepRoutine> steps;
    steps.reserve(12);
    steps.push_back(InitDataCenter());
    steps.push_back(InitSDKs());
    steps.push_back(AssetBundleUpdateProcessor::Create()->LoadVersionInfo());
    steps.push_back(InitLayers());
    steps.push_back(LoadPreloadAssetBundles());
    steps.push_back(LoginDataCenter());
    steps.push_back(InitManagers());
    steps.push_back(InitUserlabel());
    steps.push_back(LoadConfig(LoadingManager::Instance()));
    steps.push_back(InitIAP());
    steps.push_back(SendInfo());
    steps.push_back(PostProcessData());
    return steps;
}

engine::StepRoutine ApplicationLoader::InitDataCenter() {
    if (Stopped()) co_return;
    if (AssetBundles::AssetBundleManager::Instance()->VersionNumber() <= 0) {
        Stop("the version file publish/vc is missing or damaged");
        co_return;
    }
    // A new player's records over a store that cannot keep them would be a throw-away game.
    const std::string problem = App::SavingProblem();
    if (!problem.empty()) {
        Stop(App::CannotSaveMessage(problem));
        co_return;
    }
    DB::Init();
    Orvel::Time::TimeManager::Instance()->GetServerTime();
    DataCenter::DataManager::I().SetUrl(LoginCfg::OwnDataUrl());
    DataCenterLoginMgr::I().Init();
    // A returning player's document download is bounded as the login is:
    // past it the start-up goes on with the local records, and a late
    // answer is still handled.
    float timer = 0;
    while (!DataCenterLoginMgr::I().bInitEnd) {
        if (timer >= kDocumentTimeOut) {
            engine::LogWarning(
                "Start-up: no player document within 2.0 s; going on with the local records while it downloads");
            break;
        }
        timer += engine::Time::deltaTime();
        co_yield WaitProgress(timer, kDocumentTimeOut);
    }
    co_yield 1.0f;
}

void ApplicationLoader::OnATTTrack(const std::string& status) {
    LogEvent::I().Track("").Add("AttActive", status).UserSet();
}

void ApplicationLoader::OnConversionDataSuccess(const std::string& conversionData) {
    if (conversionData.empty()) return;
    const auto json = nlohmann::json::parse(conversionData, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return;
    std::string source = "Organic";
    if (auto it = json.find("media_source"); it != json.end() && it->is_string()) source = it->get<std::string>();
    using Orvel::UserLabel::UserLabelGetters;
    UserLabelGetters::SetOrganic(source == "Organic");
    auto props = LogEvent::I().Track("");
    props.Add("Label_organic_new", source);
    if (auto it = json.find("campaign"); it != json.end()) {
        const std::string campaign = it->is_string() ? it->get<std::string>() : it->dump();
        if (UserLabelGetters::Campaign().empty()) Global::SetNeedReloadConfig(true);
        UserLabelGetters::SetCampaign(campaign);
        props.Add("Label_campaign", UserLabelGetters::Campaign());
    }
    props.UserSet();
    if (auto it = json.find("is_first_launch"); it != json.end() && it->is_boolean() && it->get<bool>()) {
        engine::LogInfo("init : " + source);
        LogEvent::I().Track("").Add("Source", source).UserSet();
    }
}

engine::StepRoutine ApplicationLoader::InitSDKs() {
    if (Stopped() || _sdkInitialized()) co_return;
    _sdkInitialized() = true;
    VeskUtils::Initialize();
    VeskUtils::Delegate().OnATTTrackDelegate = &ApplicationLoader::OnATTTrack;
    co_yield 0.2f;
    NativePlatform::Helper::Init();
    ThinkingAnalyticsSDK::Initialize();
    co_yield 0.4f;
    {
        auto conversion = std::make_shared<AppsflyerConversionDelegate>();
        conversion->OnConversionDataSuccess = &ApplicationLoader::OnConversionDataSuccess;
        AppsflyerSDK::Initialize(conversion);
    }
    co_yield 0.6f;
    AdvertisingProxy::Initialize("Admob");
    AdManager::Initialize();
    co_yield 0.8f;
    FirebaseSDK::Initialize();
    FacebookSDK::Initialize();
    co_yield 1.0f;
}

engine::StepRoutine ApplicationLoader::InitLayers() {
    if (Stopped()) co_return;
    using namespace Orvel::UI::Layer;
    LayerManager::Instance()->CreateLayer(3, std::make_unique<StackLayerController>());
    co_yield 0.5f;
    LayerManager::Instance()->CreateLayer(5, std::make_unique<DefaultLayerController>());
    Authentication::OwnServerLogin::Instance()->openMask = [](bool on) {
        if (on)
            SceneMgr::OpenWaiting(-1, 1);
        else
            SceneMgr::CloseWaiting();
    };
    // The document merge listens before the first login can finish.
    LoginFinishListen::Create();
    co_yield 1.0f;
}

engine::StepRoutine ApplicationLoader::LoadPreloadAssetBundles() {
    if (Stopped()) co_return;
    if (!AssetBundles::AssetBundleManager::Instance()->LoadAssetBundle("shaders", true)) {
        Stop(BundleStopText("shaders"));
        co_return;
    }
    // A bundle gone from the package is told now, before anything needs it.
    AssetBundles::AssetBundleManager::Instance()->ReportMissingBundles();
    co_yield 0.3f;
    if (!Orvel::WordBlocker::TextFilterCenter::LoadWordsBlock()) {
        Stop("the word list WordsBlock is missing");
        co_return;
    }
    co_yield 1.0f;
}

engine::StepRoutine ApplicationLoader::LoginDataCenter() {
    if (Stopped()) co_return;
    if (DataCenter::DataManager::I().bLogined) {
        co_yield 1.0f;
        co_return;
    }
    auto success = std::make_shared<Flag>();
    DataCenterLoginMgr::I().onLoginAndGerDataSuccess = [weak = std::weak_ptr<Flag>(success)] {
        if (auto f = weak.lock()) f->set = true;
    };
    engine::Service<IOwnServerLogin>::Get().Login(
        LoginPlatform::Guest, [](LoginPlatform platform, int ok, const Authentication::ServerInfo* reply) {
            DataCenterLoginMgr::I().LoginFinish(platform, ok, reply);
        });
    float timer = 0;
    while (true) {
        if (success->set) break;
        if (timer >= kLoginTimeOut) {
            engine::LogWarning("Start-up: no login within 2.0 s; going on offline while the login goes on");
            break;
        }
        timer += engine::Time::deltaTime();
        co_yield WaitProgress(timer, kLoginTimeOut);
    }
    co_yield 1.0f;
}

engine::StepRoutine ApplicationLoader::InitManagers() {
    if (Stopped()) co_return;
    if (AudioMgr* audio = AudioMgr::I()) audio->Init();
    co_yield 0.3f;
    LogEvent::I().Init();
    co_yield 0.6f;
    LogEventLogin::Init();
    co_yield 1.0f;
}

void ApplicationLoader::UpdateUserSetLabelInfo() { Orvel::UserLabel::SendLabelUserProperties(); }

engine::StepRoutine ApplicationLoader::InitUserlabel() {
    if (Stopped()) co_return;
    using namespace Orvel::UserLabel;
    UserLabelManager::Instance().Clear();
    UserLabelConfigLoader::LoadConfig();
    UserLabelGetters::Fetch();
    UserLabelManager::Instance().RefreshMatchedRule();
    UpdateUserSetLabelInfo();
    co_yield 1.0f;
}

engine::StepRoutine ApplicationLoader::LoadConfig(engine::Component* runner) {
    if (Stopped()) co_return;
    engine::Ref<engine::Component> host(runner);
    if (!host) {
        Stop("no runner for the configuration load");
        co_return;
    }
    host->StartRoutine(ConfigManager::Instance().LoadConfigs());
    while (!ConfigManager::Instance().Loaded()) co_yield 0.0f;
    // Tables from a damaged bundle would leave the levels without their data.
    if (std::optional<std::string> failed = FailedConfigBundle()) {
        Stop(BundleStopText(*failed));
        co_return;
    }
    if (!ConfigManager::Instance().GetConfig<CommonConst>()) {
        Stop("the configuration config/const/CommonConst is missing or damaged");
        co_return;
    }
    DataCfg::Init();
    co_yield 1.0f;
}

engine::StepRoutine ApplicationLoader::InitIAP() {
    if (Stopped()) co_return;
    auto done = std::make_shared<Flag>();
    engine::Service<IStoresMgr>::Get().Init([weak = std::weak_ptr<Flag>(done)](bool) {
        if (auto f = weak.lock()) f->set = true;
    });
    float timer = 0;
    while (true) {
        if (done->set || timer >= kStoreTimeOut) break;
        timer += engine::Time::deltaTime();
        co_yield WaitProgress(timer, kStoreTimeOut);
    }
    co_yield 1.0f;
}

engine::StepRoutine ApplicationLoader::SendInfo() {
    if (Stopped()) co_return;
    AdvertisingProxy::SendSegment("");
    co_yield 1.0f;
}

engine::StepRoutine ApplicationLoader::PostProcessData() {
    if (Stopped()) co_return;
    engine::Service<Orvel::Tessarine::GamePlay::IStarActivityManager>::Get().UpdateRankConfig();
    engine::Service<IAdRewardBoxManager>::Get().UpdateInfo();
    engine::Service<IBattlePassController>::Get().RefreshData();
    co_yield 1.0f;
}

}  // namespace Orvel::Loading
