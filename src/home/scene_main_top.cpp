/*
 * Feeds the currencies bar and opens the store and the settings from it. Account and user data
 * events lead to UpdateData and UpdateRedDot while the bar is enabled. The two buttons prefer the
 * tab bar when it is linked and fall back to dialogs of their own. The store dialog is cached in a
 * static slot shared by all callers of OpenStoreDialog.
 */
#include "src/home/scene_main_top.h"

#include "engine/core/service.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/energy_box.h"
#include "src/home/scene_main_bottom.h"
#include "src/service/log_event.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/update_prop.h"

engine::Ref<Orvel::UI::Layer::LayerContent>& SceneMainTop::_storeDialog() {
    static engine::ResetSlot<engine::Ref<Orvel::UI::Layer::LayerContent>> slot;
    return *slot;
}

// Without an account the platform is an empty string, which falls through to -1 like any name
// other than these three.
int SceneMainTop::GetPlatformID() {
    const std::string platform = DB::Account ? DB::Account->LoginPlatform() : std::string();
    if (platform == "facebook") return 0;
    if (platform == "google") return 1;
    if (platform == "apple") return 2;
    return -1;
}

void SceneMainTop::Awake() {
    if (MButton* b = btnStore.get()) b->onClick.Add(engine::Bind(this, &SceneMainTop::OnStoreButtonClick));
    if (MButton* b = btnSetting.get()) {
        engine::Ref<SceneMainTop> self(this);
        b->onClick.Add([self](MButton* button) {
            // The bar is looked up at the tap, not when the handler is added, so a link set later
            // still counts.
            SceneMainTop* top = self.get();
            if (!top) return;
            // The themed settings of the tab bar when there is one.
            if (SceneMainBottom* bar = top->sceneMainBottom.get())
                bar->ClickBtnSetting(button);
            else
                top->ClickSettings();
        });
    }
}

void SceneMainTop::OnEnable() {
    DispatcherMgr::On("Update_Account", this, &SceneMainTop::UpdateData);
    DispatcherMgr::On("Update_UserData", this, &SceneMainTop::UpdateRedDot);
    // Events sent while the bar was disabled did not reach it, so the stars and the dot are
    // brought up to date here.
    ShowStarCount();
    UpdateRedDot();
}

void SceneMainTop::OnDisable() {
    DispatcherMgr::Off("Update_Account", this, &SceneMainTop::UpdateData);
    DispatcherMgr::Off("Update_UserData", this, &SceneMainTop::UpdateRedDot);
}

void SceneMainTop::ClickSettings() {
    SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>("Prefabs/UI/SettingsDialog");
}

void SceneMainTop::OpenStoreBox() { OpenStoreDialog("NoGold", "Home", true); }

void SceneMainTop::OnStoreButtonClick(MButton* /*button*/) {
    SceneMainBottom* bar = sceneMainBottom.get();
    MButton* shop = bar ? bar->btnShop.get() : nullptr;
    // A shop tab without its page (locked) would open nothing.
    if (shop && SceneMainBottom::TabOpen(shop)) {
        shop->ClickSelf();
        return;
    }
    OpenStoreDialog("NoGold", "Home", true);
}

IStoreDialog* SceneMainTop::OpenStoreDialog(const std::string& openType, const std::string& openWay, bool isMaxLevel) {
    engine::Ref<Orvel::UI::Layer::LayerContent>& cached = _storeDialog();
    // A dialog that is still there is reused instead of stacking a second one; the tracking event
    // below is sent in both cases.
    if (!cached) cached = SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(StorePopDialogPath);
    // Null when the content could not be opened or is no IStoreDialog, and the caller gets that
    // null.
    auto* dialog = dynamic_cast<IStoreDialog*>(cached.get());
    if (dialog) dialog->isMainIconClick = false;
    LogEvent::I()
        .Track("Pop_Store_Open")
        .Add("OpenType", openType)
        .Add("OpenWay", openWay)
        .CommonAttr(isMaxLevel)
        .ResourceVersion()
        .Send(false);
    return dialog;
}

void SceneMainTop::UpdateData() {
    if (UpdateEnergy* e = pEnergy.get()) e->Refresh();
    if (UpdateProp* g = pPropGold.get()) g->Refresh();
    ShowStarCount();
}

void SceneMainTop::ShowStarCount() {
    // Shows 0 until user data exists.
    if (engine::Text* t = _allStarCount.get()) t->text = std::to_string(DB::User ? DB::User->SumStar() : 0);
}

void SceneMainTop::UpdateRedDot() {
    _nPlatformID = GetPlatformID();
    // The dot shows while the login platform is none of the three known to GetPlatformID.
    if (engine::GameObject* dot = _redDot.get()) dot->SetActive(_nPlatformID == -1);
}
