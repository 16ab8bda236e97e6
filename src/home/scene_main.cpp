/*
 * Keeps the home scene's background in step with BackgroundController and starts the work due on
 * entry: gift info, the pop-up checks and, once server time is synced, the notice request. Awake
 * publishes the scene through ins() and registers its two listeners; OnDestroy withdraws all of
 * that again.
 */
#include "src/home/scene_main.h"

#include "engine/core/service.h"
#include "src/core/dispatcher_mgr.h"
#include "src/economy/economy_services.h"
#include "src/economy/global.h"
#include "src/economy/notice_http_mgr.h"
#include "src/economy/shop_services.h"
#include "src/home/background_controller.h"
#include "src/home/home_neighbours.h"
#include "src/ui/dialog_base.h"

engine::Ref<SceneMain>& SceneMain::ins() {
    static engine::ResetSlot<engine::Ref<SceneMain>> slot;
    return *slot;
}

void SceneMain::Awake() {
    ins() = engine::Ref<SceneMain>(this);
    _subscriber.Subscribe<BackgroundController::UpdateBackgroundEvent>(
        [self = engine::Ref<SceneMain>(this)](BackgroundController::UpdateBackgroundEvent*) {
            if (SceneMain* s = self.get()) s->ShowBackground();
        });
    DispatcherMgr::On("ServerTimeSynced", this, &SceneMain::OnServerTimeSynced);
    // Painted once by hand, for a picture that was there before the subscription above existed.
    ShowBackground();
}

void SceneMain::OnEnable() { engine::Service<IGiftManager>::Get().UpdateGiftInfo(); }

void SceneMain::Start() {
    Global::HideBanner();
    StartRoutine(PopupCheck());
}

void SceneMain::OnDestroy() {
    // A newer scene may have taken the slot in its own Awake; clearing it then would hide the live
    // one.
    if (ins().get() == this) ins() = nullptr;
    _subscriber.Dispose();
    DispatcherMgr::Off("ServerTimeSynced", this, &SceneMain::OnServerTimeSynced);
}

void SceneMain::OnServerTimeSynced() { NoticeHttpMgr::Instance()->GetNotice(); }

void SceneMain::ShowBackground() {
    // No picture loaded: the template's own colour stays.
    const std::string sprite = BackgroundController::Instance().BackGroundSprite();
    if (engine::Image* bg = _background.get(); bg && !sprite.empty()) {
        bg->sprite = sprite;
        bg->color = glm::vec4(1.0f);
    }
}

engine::Routine SceneMain::PopupCheck() {
    // The clear stands before the first wait, so it runs ahead of the entries the home tab's page
    // queues after its 0.2 s delay.
    PopDialogManager::Clear();
    co_await engine::WaitForEndOfFrame{};
    engine::Service<IGiftManager>::Get().CheckGiftPop();
    co_await engine::NextFrame{};
    co_await engine::WaitForEndOfFrame{};
    engine::Service<IHomeTreasureChain>::Get().TryPopupTreasureChainDialog();
}
