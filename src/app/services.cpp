/*
 * Joins interfaces to the managers, records and live screens that answer them: small adapter
 * classes pass each call on, and InstallServices puts the adapters into the engine's service
 * slots. An adapter finds its target at the time of a call, not at install, so it can be installed
 * before the records, a game or the home scene exist. Where an adapter checks for a missing
 * target, it answers with a default or null, or does nothing. Apart from the sign-in copy in
 * LoginAuthSource, the adapters declare no fields of their own. InstallShop runs as the last step
 * of InstallServices and can also run alone.
 */
#include "src/app/services.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/bridge/platform_bridge.h"
#include "engine/core/service.h"
#include "engine/host/host.h"
#include "engine/ui/text.h"
#include "src/app/application_loader.h"
#include "src/app/star_league_home.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "src/config/data_cfg.h"
#include "src/config/user_label_getters.h"
#include "src/core/time_manager.h"
#include "src/data/data_neighbours.h"
#include "src/data/db.h"
#include "src/data/player_dates.h"
#include "src/data/user_label_records.h"
#include "src/economy/ad_manager.h"
#include "src/economy/ad_reward_box_manager.h"
#include "src/economy/desktop_test_ads.h"
#include "src/economy/analytics_screens.h"
#include "src/economy/energy_manager.h"
#include "src/economy/gift_manager.h"
#include "src/economy/gift_pop.h"
#include "src/economy/global.h"
#include "src/economy/iap_manager.h"
#include "src/economy/pig_bank.h"
#include "src/economy/sandbox_store.h"
#include "src/economy/store_dialog.h"
#include "src/economy/stores_mgr.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_bottom.h"
#include "src/home/scene_main_top.h"
#include "src/social/team/team_home.h"
#include "src/social/account_panels.h"
#include "src/economy/player_manager.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_analytics.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/gameplay/level_start.h"
#include "src/home/background_controller.h"
#include "src/home/home_neighbours.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_bottom.h"
#include "src/home/scene_main_content.h"
#include "src/home/skin_system_manager.h"
#include "src/gameplay/neighbours.h"
#include "src/level_ui/offered_ad_button.h"
#include "src/level_ui/product_unlock_dialogs.h"
#include "src/level_ui/revive_controller.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/liveops/battle_pass/battle_pass_manager.h"
#include "src/liveops/battle_pass/battle_pass_services.h"
#include "src/liveops/battle_pass/battle_pass_ui.h"
#include "src/liveops/chests/chest_services.h"
#include "src/liveops/store_multiple/store_multiple_coming.h"
#include "src/liveops/victories/victories_screens.h"
#include "src/liveops/victories/victories_services.h"
#include "src/service/data_analytics.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/document_sender.h"
#include "src/service/label_analytics.h"
#include "src/service/log_event_neighbours.h"
#include "src/service/server_time_request.h"
#include "src/social/desktop_sign_in.h"
#include "src/social/ranking/rank_manager.h"
#include "src/social/team/team_http_mgr.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/ui_services.h"

namespace App {

namespace {

// Language files through the configuration reader, so a user segment's
// replacement files count.
class SegmentLanguageSource final : public ILanguageSource {
public:
    std::optional<std::string> LoadText(const std::string& path) override { return DataCfg::LoadText(path); }
};

// Counts of props in the player's bag. Before the bag record exists each count reads 0, so a
// caller can't tell an empty bag from one not loaded yet.
class BagPropCounts final : public IPropCounts {
public:
    int GetProp(PropID id) const override { return DB::Bag ? DB::Bag->GetProp(id) : 0; }
};

// The start-up's "build the next level" through the game manager.
class GameManagerLevelStart final : public Orvel::Tessarine::GamePlay::ILevelStart {
public:
    void CreateLevel() override { Orvel::Tessarine::GamePlay::GameManager::Instance()->CreateLevel(); }
    void RestoreOrNewLevel() override { Orvel::Tessarine::GamePlay::GameManager::Instance()->RestoreOrNewLevel(); }
};

// Passes a bundle fault on to TellBundleFault. Whether there is a window is asked at each fault,
// so the report can be installed before the window opens and still picks the right way to tell the
// player.
class BundleFaultToPlayer final : public Orvel::AssetBundles::IBundleFaultReport {
public:
    void BundleFailed(const std::string& bundleName, const std::string& message) override {
        TellBundleFault(bundleName, message, engine::host::HasWindow());
    }
};

// The player's music and sound switches from the settings record; its
// defaults before the records exist.
class SettingsAudio final : public AudioSettingsSource {
public:
    // The record is looked up on each call, so a switch the player flips is heard at the next
    // question and the default gives way as soon as the record exists.
    bool MusicOn() const override { return DB::Settings ? DB::Settings->BMusic() : true; }
    bool SoundOn() const override { return DB::Settings ? DB::Settings->BSound() : true; }
};

// The account record's copy of the current sign-in, from the login manager.
class LoginAuthSource final : public DataCenter::IAccountAuthSource {
public:
    // Null while nobody is signed in. Otherwise the pointer leads to this object's own copy, which
    // the next call overwrites and which dies with the service: read it at once, and copy what
    // must be kept.
    const DataCenter::AccountAuth* pAuth() const override {
        const std::optional<Authentication::Data>& auth = DataCenterLoginMgr::I().pAuth;
        if (!auth) return nullptr;
        // Starts from an empty copy because the user part below is optional. Without this, a
        // sign-in that has a token but no user would still show the e-mail and ids of the user
        // copied before.
        _copy = DataCenter::AccountAuth{};
        _copy.token = auth->token;
        if (const auto& u = auth->user) {
            _copy.Email = u->Email;
            _copy.DisplayName = u->DisplayName;
            _copy.PhotoUrl = u->PhotoUrl;
            _copy.ProviderId = u->ProviderId;
            _copy.UserId = u->UserId;
            _copy.ExternalId = u->ExternalId;
        }
        return &_copy;
    }

private:
    // Mutable because pAuth() is const yet refills it. It also makes the call unfit for two
    // threads at once, as both would write the same copy.
    mutable DataCenter::AccountAuth _copy;
};

// The ad gates count the level the game manager runs or has just ended.
class GameManagerAdLevel final : public IAdLevelFacts {
public:
    int CurrentLevel() const override {
        auto* gm = Orvel::Tessarine::GamePlay::GameManager::Existing();
        // Both the manager and its game must be there; with either missing, the base class's
        // answer stands in. A level that has ended still counts for as long as the manager holds
        // its game.
        return gm && gm->Game() ? gm->CurrentLevel() : IAdLevelFacts::CurrentLevel();
    }
};

// The level start's daily renewals through the player manager.
class PlayerManagerDates final : public IPlayerDates {
public:
    void CheckLoginDate() override { PlayerManager::Instance().CheckLoginDate(); }
    void UpdatePlayerDate() override { PlayerManager::Instance().UpdatePlayerDate(); }
};

// The analytics' view of the dynamic-difficulty manager; the login analytics'
// days of absence go to the manager.
class DifficultyManagerFacts final : public IDifficultyFacts {
public:
    bool HasDifficultyRow() const override { return Row() != nullptr; }
    // 0 also stands for "no row", here and in DifficultyId, so a caller that must tell the two
    // apart asks HasDifficultyRow first.
    int LevelIndex() const override { return Row() ? Row()->LevelIndex : 0; }
    int DifficultyId() const override { return Row() ? Row()->Id : 0; }
    bool IsLoginFix() const override { return DynamicDifficultyManager::Instance().IsLoginFix(); }
    void SetLoginFixDay(int days) override {
        // The days go to two places: the base class does its own part with them, and the manager,
        // which answers IsLoginFix above, gets the same number. Dropping either call would leave
        // the two with different knowledge of the absence.
        IDifficultyFacts::SetLoginFixDay(days);
        DynamicDifficultyManager::Instance().SetLoginFixDay(days);
    }

private:
    // A bare pointer to the manager's current row, null when there is none. The methods above
    // fetch it anew each time and don't keep it, so they follow the manager when it moves to
    // another row.
    static const ::DifficultyLevel* Row() { return DynamicDifficultyManager::Instance().DifficultyLevel().get(); }
};

// What the login shows and resets, through the screens and the player manager.
class LoginScreens final : public ILoginScreens {
public:
    void CloseWaiting() override { SceneMgr::CloseWaiting(); }
    void MessageBox(const std::string& languageKey) override {
        Global::CreateMsgBoxDialog(languageKey, nullptr, false, "");
    }
    void AudioInit() override {
        // Without an audio manager there is nothing to set up, and the login goes on silently.
        if (AudioMgr* audio = AudioMgr::I()) audio->Init();
    }
    void CloseAndReload() override {
        // What the layer's controller holds is closed before the player's data is loaded again, so
        // those dialogs don't stay up over the reload. A missing controller skips only the
        // closing; Loading() runs either way.
        if (auto* controller = Orvel::UI::Layer::LayerManager::Instance()->GetLayerController(3)) controller->CloseAll();
        PlayerManager::Instance().Loading();
    }
};

// The login's data initialisation sets energy up.
class EnergyManagersInit final : public ILoginManagersInit {
public:
    void InitManagers() override { EnergyManager::Instance().Init(); }
};

// A step routine of the application loader advanced once per frame, as the
// loading runner does.
engine::Routine RunLoaderStep(engine::StepRoutine step) {
    while (step.MoveNext()) co_await engine::NextFrame{};
}

// The start-up steps a configuration reload at a level start runs again.
class LoaderSteps final : public Orvel::Tessarine::GamePlay::IApplicationLoaderSteps {
public:
    // The step routine is handed over by value, so the coroutine owns it and it outlives this
    // call. If its MoveNext() gives true twice and then false, the returned routine waits two
    // frames and ends on the third advance; a step that is finished at the first advance waits for
    // no frame at all.
    engine::Routine InitUserlabel() override { return RunLoaderStep(Orvel::Loading::ApplicationLoader::InitUserlabel()); }
    engine::Routine PostProcessData() override {
        return RunLoaderStep(Orvel::Loading::ApplicationLoader::PostProcessData());
    }
};

// The won level's background step and the analytics' skin name, from the
// home background controller.
class HomeBackground final : public Orvel::Tessarine::GamePlay::IBackgroundController, public IHomeBackgroundFacts {
public:
    void UpdateBackground() override { BackgroundController::Instance().UpdateBackground(); }
    std::string MainSceneSkinName() const override { return BackgroundController::Instance().SpriteAssetName(); }
};

// The battle pass's home side: its issue, its guide, its entrance.
class HomeBattlePass final : public IHomeBattlePass {
public:
    bool Available() const override {
        // Either one is enough: after the activity stops being valid, the pass stays available for
        // as long as HasReward() holds, so the home doesn't drop it while there is still something
        // to collect.
        return BattlePassManager::Instance().IsActivityValid() || BattlePassManager::Instance().HasReward();
    }
    bool TrySetNewIssue() override { return BattlePassManager::Instance().TrySetNewIssue(); }
    bool IsCanGuide() const override { return BattlePassManager::Instance().IsCanGuide(); }
    // The guide's state is split: the manager says whether a guide may start, the controller
    // whether one is running and at which stage.
    bool isInGuid() const override { return BattlePassController::Instance().IsInGuid(); }
    void SetGuideStageGetFreeReward() override {
        BattlePassController::Instance().SetGudiStage(BattlePassController::GuidType::GetFreeReward);
    }
    void UpdateInfo() override {
        // With no current entrance there is nothing to refresh, and the call is dropped, not kept
        // for later. StartBattlePassGuid below does the same, so a guide asked for too early has
        // to be asked for again.
        if (BattlePassActivityEntrance* entrance = BattlePassActivityEntrance::Current()) entrance->UpdateInfo();
    }
    void StartBattlePassGuid() override {
        if (BattlePassActivityEntrance* entrance = BattlePassActivityEntrance::Current()) entrance->StartBattlePassGuid();
    }
    void CheckOpenBattlePass() override { BattlePassController::Instance().CheckOpenBattlePass(); }
    std::string BattlePassDialogPath() const override { return BattlePassController::BattlePassDialogPath; }
};

// The winning streak's home side: its judgement and the live page's
// entrance; its dialogs from the theme.
class HomeVictories final : public IHomeVictories, public IVictoriesActivitySkin {
public:
    int JudgeAutoEject() const override { return VictoriesActivityMgr::I().JudgeAutoEject(); }
    void Init() override {
        // Does nothing while the entrance can't be found, as do the two dialog calls below; the
        // caller gets no sign of it.
        if (VictoriesActivityEntrance* e = Entrance()) e->Init();
    }
    void EnterActivityStartNoticeDialog() override {
        if (VictoriesActivityEntrance* e = Entrance()) e->EnterActivityStartNoticeDialog();
    }
    void EnterActivityDialog() override {
        if (VictoriesActivityEntrance* e = Entrance()) e->EnterActivityDialog();
    }
    std::string GetPath(const std::string& key) const override { return SkinSystemManager::Instance().GetResourceName(key); }

private:
    // Walks from the home scene to its content page, to the entrance's node and to the component
    // on it, and gives null at the first link that is missing. The walk is repeated for each call,
    // so no pointer is held across a change of scene or page.
    static VictoriesActivityEntrance* Entrance() {
        SceneMain* home = SceneMain::ins().get();
        auto* page = home ? home->gameObject()->GetComponentInChildren<SceneMainContent>(true) : nullptr;
        engine::GameObject* node = page ? page->victoriesActivityEntrance.get() : nullptr;
        return node ? node->GetComponent<VictoriesActivityEntrance>() : nullptr;
    }
};

// The store promotion's box leads to the shop tab.
class StoreMultipleShop final : public IStoreMultipleShop {
public:
    void ClickBtnShop() override {
        // The bar's own click handler is called, so this takes the same path as a tap on the tab;
        // null stands in for the argument a real click would bring. Without a bottom bar nothing
        // happens.
        if (SceneMainBottom* bar = SceneMainBottom::instance().get()) bar->ClickBtnShop(nullptr);
    }
};

// The home's first-start request for the lives team mates sent, through
// the energy client.
class TeamLives final : public IHomeTeamLives {
public:
    void GetEnergy(const std::string& key) override { DedazAvodu::EnergyHttpMgr::I()->GetEnergy(key); }
};

// The team pages' view of the home: its currency icons and the team tab.
class TeamHome final : public ITeamHome {
public:
    // Null when the home scene is not there or has no such icon, so the caller must check before
    // it uses the position. The pointer belongs to the scene and should not be kept beyond it.
    engine::Transform* GoldIcon() override {
        SceneMain* scene = SceneMain::ins().get();
        return scene ? scene->goldIcon.get() : nullptr;
    }
    engine::Transform* EnergyIcon() override {
        SceneMain* scene = SceneMain::ins().get();
        return scene ? scene->energyIcon.get() : nullptr;
    }
    void ClickBtnTeam() override {
        if (SceneMainBottom* bar = SceneMainBottom::instance().get()) bar->ClickBtnTeam(nullptr);
    }
};

// The store pop-ups through the home top bar's opener and the purchase flow.
class StoreScreens final : public IStoresDialogs, public IStorePopUp {
public:
    // This one goes through the stores manager, which is given the trigger. The two methods below
    // share the top bar's opener: OpenStoreDialog drops the dialog it returns, Open hands it to a
    // caller that wants to work with it.
    void PopStoreDialog(GiftTriggerType trigger, bool pause, bool hideBanner) override {
        StoresMgr::Instance().PopStoreDialog(trigger, pause, hideBanner);
    }
    void OpenStoreDialog(const std::string& openType, const std::string& openWay, bool isMaxLevel) override {
        SceneMainTop::OpenStoreDialog(openType, openWay, isMaxLevel);
    }
    IStoreDialog* Open(const std::string& openType, const std::string& openWay, bool isMaxLevel) override {
        return SceneMainTop::OpenStoreDialog(openType, openWay, isMaxLevel);
    }
};

// The store's gift and battle-pass cells in the current theme.
class StoreCellSkins final : public IStoreCellSkins {
public:
    engine::Template GetStorePropGiftItemPrefab(int index) const override {
        return TemplateOf(SkinSystemManager::Instance().GetStorePropGiftItemPrefab(index));
    }
    engine::Template GetBattlePassGiftItemPrefab() const override {
        return TemplateOf(SkinSystemManager::Instance().GetBattlePassGiftItemPrefab());
    }

private:
    // A theme without the asset gives an empty Template, so the optional is never read while
    // empty. Callers see the lack as an empty template, not as an error.
    static engine::Template TemplateOf(const std::optional<engine::bundle::Asset>& asset) {
        return asset ? asset->tmpl : engine::Template();
    }
};

class LoginBoxAfterPurchase final : public ILoginBoxOpener {
public:
    void OpenLoginBox() override { LoginBox::Open(); }
};

// Answers only whether the purchase manager is ready, and asks whichever IIAPManager is installed
// at that moment, so it follows a manager that is replaced later. One must be installed before the
// first question.
class IapReadiness final : public IPurchaseService {
public:
    bool IsInitialized() const override { return engine::Service<IIAPManager>::Get().IsInitialized(); }
};

// A purchase during a level eases the level's difficulty.
class PurchaseInLevel final : public IPurchaseLevelEffects {
public:
    void PurchasedInLevel() override {
        auto* gm = Orvel::Tessarine::GamePlay::GameManager::Existing();
        // A purchase made with no game in progress, such as one from the home, changes no
        // difficulty.
        if (!gm || !gm->Game()) return;
        // The last argument tells whether the level is still in its first stage: a purchase at
        // stage 0 passes true, one at stage 1 or later passes false.
        Orvel::Tessarine::GamePlay::DynamicDifficultyManager::Instance().ChangeDifficultyInLevelWithType(
            Orvel::Tessarine::GamePlay::DynamicDifficultyManager::ChangeDifficultyType::Cash,
            gm->CurrentStage() == 0);
    }
};

}  // namespace

void TellBundleFault(const std::string& bundleName, const std::string& message, bool window) {
    if (!window) {
        std::fprintf(stderr, "shelfgame: %s\n", message.c_str());
        // Pushes the line out at once, so it is not lost should the run end right after the fault.
        std::fflush(stderr);
        return;
    }
    // The box names only the bundle: for "ui/shop" it reads: The game's files are damaged
    // ("ui/shop"). The technical message goes to the headless line alone.
    const std::string text = "The game's files are damaged (\"" + bundleName + "\"). Reinstall the game to repair them.";
    // The box's body is 780 wide and fits its text down to size 28.
    Global::CreateMsgBoxDialog(engine::Text::Wrap(text, 36, 780), nullptr, false, "");
}

// Only fills slots: the adapters above do no work until they are called. As a second install
// replaces the first, pointers taken from the old services must not be kept across it.
void InstallServices() {
    engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<ServerTimeRequest>());
    engine::Service<Orvel::UserLabel::IUserLabelRecords>::Install(std::make_shared<DataCenter::UserLabelRecords>());
    engine::Service<Orvel::Tessarine::GamePlay::ILevelAnalytics>::Install(
        std::make_shared<Orvel::Tessarine::GamePlay::LevelAnalytics>());
    // Handed to the label getters directly instead of through a service slot, so replacing the
    // slots elsewhere doesn't touch it.
    Orvel::UserLabel::UserLabelGetters::SetAnalytics(std::make_shared<LabelAnalytics>());
    engine::Service<IScreenFacts>::Install(std::make_shared<LayerScreenFacts>());
    engine::Service<ILanguageSource>::Install(std::make_shared<SegmentLanguageSource>());
    engine::Service<IPropCounts>::Install(std::make_shared<BagPropCounts>());
    engine::Service<DataCenter::IDocumentSender>::Install(std::make_shared<DocumentSender>());
    engine::Service<Orvel::AssetBundles::IBundleFaultReport>::Install(std::make_shared<BundleFaultToPlayer>());
    engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Install(std::make_shared<GameManagerLevelStart>());
    // The object comes from ReviveController itself and is not made here, so that class decides
    // which one the slot shares.
    engine::Service<Orvel::Tessarine::GamePlay::IReviveController>::Install(ReviveController::Service());
    engine::Service<IPlayerDates>::Install(std::make_shared<PlayerManagerDates>());
    engine::Service<IDifficultyFacts>::Install(std::make_shared<DifficultyManagerFacts>());
    engine::Service<Orvel::Tessarine::GamePlay::IApplicationLoaderSteps>::Install(std::make_shared<LoaderSteps>());
    engine::Service<DataCenter::IDataAnalytics>::Install(std::make_shared<DataAnalytics>());
    engine::Service<DataCenter::IAccountAuthSource>::Install(std::make_shared<LoginAuthSource>());
    engine::Service<AudioSettingsSource>::Install(std::make_shared<SettingsAudio>());
    engine::Service<IEnergyManager>::Install(std::make_shared<IEnergyManager::Forward>());
    engine::Service<IGiftManager>::Install(std::make_shared<GiftManagerService>());
    engine::Service<IGiftPop>::Install(std::make_shared<GiftPopService>());
    engine::Service<IProductUnlockProgressDialog>::Install(std::make_shared<ProductUnlockProgressDialogService>());
    engine::Service<ILoginManagersInit>::Install(std::make_shared<EnergyManagersInit>());
    // One object fills two slots: the level's end updates the background through one interface and
    // the analytics read its skin name through the other. The slots share ownership, so replacing
    // one leaves the other working.
    auto background = std::make_shared<HomeBackground>();
    engine::Service<Orvel::Tessarine::GamePlay::IBackgroundController>::Install(background);
    engine::Service<IHomeBackgroundFacts>::Install(background);
    engine::Service<Orvel::Tessarine::GamePlay::IHomePlayButton>::Install(std::make_shared<HomePlayButton>());
    engine::Service<Orvel::Tessarine::GamePlay::IOfferedAdButton>::Install(std::make_shared<OfferedAdButton>());
    engine::Service<ILoginScreens>::Install(std::make_shared<LoginScreens>());
    engine::Service<Authentication::IDesktopSignIn>::Install(std::make_shared<DesktopSignIn>());
    engine::Service<Orvel::Tessarine::GamePlay::IRankManager>::Install(std::make_shared<RankUploadService>());
    engine::Service<IAdLevelFacts>::Install(std::make_shared<GameManagerAdLevel>());
    engine::Service<IAdRewardBoxManager>::Install(std::make_shared<AdRewardBoxRefresh>());
    engine::Service<engine::PlatformBridge>::Install(std::make_shared<DesktopAdsBridge>());
    // From here on some lines call a module's own installer, which fills slots not named in this
    // list; look there before adding a slot that seems to be missing. InstallStarLeague, for one,
    // also installs the home page's star activity.
    BattlePass::InstallServices();
    InstallStarLeague();
    engine::Service<IHomeBattlePass>::Install(std::make_shared<HomeBattlePass>());
    engine::Service<IHomeTeamLives>::Install(std::make_shared<TeamLives>());
    engine::Service<ITeamHome>::Install(std::make_shared<TeamHome>());
    InstallGoldBlockAndTreasureChain();
    Victories::InstallServices();
    Chests::InstallServices();
    // Again one object behind two slots, here for the entrance's actions and for the dialogs'
    // resource names.
    auto victories = std::make_shared<HomeVictories>();
    engine::Service<IHomeVictories>::Install(victories);
    engine::Service<IVictoriesActivitySkin>::Install(victories);
    engine::Service<IStoreMultipleShop>::Install(std::make_shared<StoreMultipleShop>());
    InstallShop();
}

// Fills the shop's slots and no others. Called alone, it leaves the rest as they were, so a path
// that reaches beyond the shop needs its services installed separately.
void InstallShop() {
    // The engine's slot for the store itself, not to be confused with IPurchaseService at the end,
    // which only reports readiness. It is filled before IAPManager is built, so the store can be
    // found from that constructor onwards.
    engine::Service<engine::PurchaseService>::Install(std::make_shared<SandboxPurchaseService>());
    engine::Service<IIAPManager>::Install(std::make_shared<IAPManager>());
    engine::Service<IStoresMgr>::Install(std::make_shared<StoresMgrService>());
    // Shared by both slots, so a pop-up and a directly opened store go through the same adapter.
    auto screens = std::make_shared<StoreScreens>();
    engine::Service<IStoresDialogs>::Install(screens);
    engine::Service<IStorePopUp>::Install(screens);
    engine::Service<ILoginBoxOpener>::Install(std::make_shared<LoginBoxAfterPurchase>());
    engine::Service<IStoreCellSkins>::Install(std::make_shared<StoreCellSkins>());
    engine::Service<IPurchaseLevelEffects>::Install(std::make_shared<PurchaseInLevel>());
    engine::Service<IPigBankManager>::Install(std::make_shared<PigBankService>());
    engine::Service<IPurchaseService>::Install(std::make_shared<IapReadiness>());
}

}  // namespace App
