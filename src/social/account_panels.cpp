/*
 * Runs the account dialogs and panels: signing in and out, showing the account, and choosing
 * between two copies of the progress. A sign-in tap closes its dialog, checks the network and goes
 * to StartLogin, whose reply ends in DataCenterLoginMgr::LoginFinish; both sign-out buttons go
 * through ConfirmSignOut. The settings badge and the summary redraw on "Update_UserData", reading
 * the DB records and GetPlatformID, where -1 means a guest. Callbacks that may outlive a panel
 * hold a Ref or copied values instead of a bare pointer, and the dialogs ignore taps once they are
 * closing or decided.
 */
#include "src/social/account_panels.h"

#include <string>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/device/device.h"
#include "engine/ui/graphic.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/prop_id.h"
#include "src/core/util_helper.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/log_event_login.h"
#include "src/ui/hud_parts.h"
#include "src/ui/language.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"

using engine::GameObject;
using engine::Ref;
using Authentication::PlatformType;

namespace {

// True with a network; otherwise the waiting dialog for 3 s, then the
// message box "Language124".
bool NetworkCheck() {
    if (Util::Helper::IsNetworkReachability()) return true;
    SceneMgr::OpenWaiting(3, 0, [] { Global::CreateMsgBoxDialog("Language124", nullptr, false, ""); });
    return false;
}

// openWay names the place the login was started from and goes only to the log. The reply callback
// captures nothing, so the dialog that started the login may be gone when the answer comes. The
// log entry records the choice of platform, not a successful login.
void StartLogin(PlatformType platform, const char* openWay) {
    Authentication::OwnServerLogin::Instance()->Login(
        platform, [](PlatformType p, int ok, const Authentication::ServerInfo* reply) {
            DataCenterLoginMgr::I().LoginFinish(p, ok, reply);
        });
    LogEventLogin::LogInChoose(openWay, Authentication::PlatformName(platform));
}

template <class D>
void OnTap(const Ref<MButton>& button, D* owner, std::function<void(D&, MButton*)> action) {
    // The handler holds a Ref, so a tap that comes after the owner is destroyed does nothing.
    // Callers write D out, as in OnTap<LoginBox>, because the compiler cannot deduce it from a
    // lambda passed as a std::function.
    Ref<D> self(owner);
    if (MButton* b = button.get()) b->onClick.Add([self, action](MButton* tapped) {
        if (D* d = self.get()) action(*d, tapped);
    });
}

// The user's confirmation, then sign-out of the platform and of the game,
// which resets the player and reloads.
void ConfirmSignOut(std::function<void()> closed) {
    Global::CreateMsgBoxDialog(
        "Language101",
        [closed](bool yes) {
            // Answering no leaves the account and the dialog behind the box as they were.
            if (!yes) return;
            DataCenterLoginMgr::I().Logout();
            DataCenterLoginMgr::I().SignOut(true);
            // Runs only after both sign-outs, so the panel that asked may already be destroyed; a
            // callback that touches it must check a Ref first.
            if (closed) closed();
        },
        true, "");
}

// Reads the given bag's property map directly, so the online and the local copy are counted the
// same way. A null bag or a missing entry gives 0, and find leaves the map unchanged.
int Count(const DataCenter::Bag* bag, PropID id) {
    if (!bag) return 0;
    auto it = bag->Prop().find(PropIDName(id));
    return it == bag->Prop().end() ? 0 : it->second;
}

// A missing panel, node or label is skipped silently, so a path that no longer matches the
// template shows up only as a text that never changes.
void SetChildText(GameObject* panel, const std::string& path, const std::string& text) {
    if (!panel) return;
    if (GameObject* g = panel->Find(path))
        if (auto* label = g->GetComponent<engine::Text>()) label->text = text;
}

}  // namespace

// ---- LoginBox ----

LoginBox* LoginBox::Open() { return SceneMgr::AddTopNode<LoginBox>(TemplatePath); }

void LoginBox::Awake() {
    DialogBase::Awake();
    // Counts how often the prompt has been created, whatever the player then does with it.
    if (DB::Account) DB::Account->PopLoginTimes(DB::Account->PopLoginTimes() + 1);
    LogEventLogin::LogInClick("PurchaseGuild");
    // The toggle means "don't show again" while the account stores "show", hence the inversion:
    // ticking it passes on = true and stores false.
    if (engine::Toggle* t = _openAgain.get()) t->onValueChanged.Add([](bool on) {
        if (DB::Account) DB::Account->IsPopLoginBox(!on);
    });
    // The template puts the Apple and Google buttons at the same position, so just one of them may
    // be active.
    if (MButton* b = _apple.get()) b->gameObject()->SetActive(false);
    if (MButton* b = _google.get()) b->gameObject()->SetActive(true);
    OnTap<LoginBox>(_faceBook, this, [](LoginBox& d, MButton* b) { d.ClickLogin(b, PlatformType::Facebook); });
    OnTap<LoginBox>(_google, this, [](LoginBox& d, MButton* b) { d.ClickLogin(b, PlatformType::Google); });
    OnTap<LoginBox>(_close, this, [](LoginBox& d, MButton*) { d.ClickClose(); });
}

void LoginBox::OnShown() {
    // Set without notifying, because a notification would run the handler from Awake and write the
    // flag back to the account. A stored true leaves the toggle off; a stored false, or no
    // account, turns it on.
    if (engine::Toggle* t = _openAgain.get()) t->SetIsOnWithoutNotify(!(DB::Account && DB::Account->IsPopLoginBox()));
    _Open(nullptr);
}

// The box closes before the network check, so an offline player gets the waiting dialog in place
// of the prompt. Closing() and the disabled button keep a second tap from starting another login.
void LoginBox::ClickLogin(MButton* button, PlatformType platform) {
    if (Closing()) return;
    if (button) button->SetInteractable(false);
    Close();
    if (!NetworkCheck()) return;
    StartLogin(platform, "PurchaseGuild");
}

void LoginBox::ClickClose() {
    if (Closing()) return;
    // "Popup_Closed" is emitted from the callback given to _Close, not at the tap itself.
    _Close([] { DispatcherMgr::Emit("Popup_Closed"); });
}

// ---- LoginDialog ----

LoginDialog* LoginDialog::Open() { return SceneMgr::AddTopNode<LoginDialog>(TemplatePath); }

void LoginDialog::Awake() {
    DialogBase::Awake();
    LogEventLogin::LogInClick("Settings");
    if (MButton* b = btnApple.get()) b->gameObject()->SetActive(false);
    if (MButton* b = btnGoogle.get()) b->gameObject()->SetActive(true);
    // Shows the level to play next: with 12 levels passed it reads 13, and without user data it
    // reads 1.
    if (engine::Text* t = ttLevel.get()) LanguageExtend::SetLBy(t, (DB::User ? DB::User->MaxPassedLevel() : 0) + 1);
    OnTap<LoginDialog>(btnFaceBook, this, [](LoginDialog& d, MButton* b) { d.ClickLogin(b, PlatformType::Facebook); });
    OnTap<LoginDialog>(btnGoogle, this, [](LoginDialog& d, MButton* b) { d.ClickLogin(b, PlatformType::Google); });
    OnTap<LoginDialog>(btnClose, this, [](LoginDialog& d, MButton*) {
        if (!d.Closing()) d._Close(nullptr);
    });
    _Open(nullptr);
}

// Follows the same order as LoginBox::ClickLogin. The log says "Settings" for both ways of opening
// this dialog, the badge and the account summary.
void LoginDialog::ClickLogin(MButton* button, PlatformType platform) {
    if (Closing()) return;
    if (button) button->SetInteractable(false);
    _Close(nullptr);
    if (!NetworkCheck()) return;
    StartLogin(platform, "Settings");
}

// ---- LogoutDialog ----

LogoutDialog* LogoutDialog::Open() { return SceneMgr::AddTopNode<LogoutDialog>(TemplatePath); }

void LogoutDialog::Awake() {
    DialogBase::Awake();
    OnTap<LogoutDialog>(_logout, this, [](LogoutDialog& d, MButton*) { d.ClickLogout(); });
    OnTap<LogoutDialog>(_close, this, [](LogoutDialog& d, MButton*) {
        if (!d.Closing()) d._Close(nullptr);
    });
    _Open(nullptr);
}

void LogoutDialog::ClickLogout() {
    // The message box may still be open when this dialog goes, and the callback runs after the
    // sign-out has reset the player, so the dialog is reached through a Ref.
    Ref<LogoutDialog> self(this);
    ConfirmSignOut([self] {
        if (LogoutDialog* d = self.get()) d->Close();
    });
}

// ---- LoginButtonContent ----

void LoginButtonContent::Awake() {
    DispatcherMgr::On("Update_UserData", this, &LoginButtonContent::Refresh);
    // The event reports only later changes, so the current state is drawn once by hand.
    Refresh();
}

// The dispatcher was given a bare this, so the same event, object and method must be unregistered
// before the component is gone.
void LoginButtonContent::OnDestroy() { DispatcherMgr::Off("Update_UserData", this, &LoginButtonContent::Refresh); }

void LoginButtonContent::Refresh() {
    // The id decides which object shows: -1 the sign-in button, 0 Facebook, 1 Google, 2 Apple. Any
    // other id hides all four.
    const int p = DataCenterLoginMgr::I().GetPlatformID();
    if (GameObject* g = _login.get()) g->SetActive(p == -1);
    if (GameObject* g = _facebookBtn.get()) g->SetActive(p == 0);
    if (GameObject* g = _googleBtn.get()) g->SetActive(p == 1);
    if (GameObject* g = _appleBtn.get()) g->SetActive(p == 2);
}

void LoginButtonContent::ClickLogin() { LoginDialog::Open(); }
void LoginButtonContent::ClickBtnLogout() { LogoutDialog::Open(); }

// ---- InitUserDetailInfoSet ----

void InitUserDetailInfoSet::Awake() {
    DispatcherMgr::On("Update_UserData", this, &InitUserDetailInfoSet::Refresh);
    Refresh();
    LogEventLogin::LogInClick("");
}

void InitUserDetailInfoSet::OnDestroy() {
    DispatcherMgr::Off("Update_UserData", this, &InitUserDetailInfoSet::Refresh);
}

void InitUserDetailInfoSet::Refresh() {
    // All three records are needed; until they exist the panel keeps its present texts and
    // buttons, and a later "Update_UserData" fills them in.
    if (!DB::User || !DB::Bag || !DB::Account) return;
    // One above the highest level passed, the same rule as in the sign-in dialog.
    if (engine::Text* t = textMaxLv.get()) LanguageExtend::SetLBy(t, DB::User->MaxPassedLevel() + 1);
    if (engine::Text* t = textStar.get()) t->text = std::to_string(DB::User->SumStar());
    if (engine::Text* t = textGold.get()) t->text = std::to_string(DB::Bag->GetProp(PropID::Money));
    if (engine::Text* t = textProp1.get()) t->text = std::to_string(DB::Bag->GetProp(PropID::Back));
    if (engine::Text* t = textProp4.get()) t->text = std::to_string(DB::Bag->GetProp(PropID::Hint));
    if (engine::Text* t = textName.get()) t->text = DB::Account->GetName();
    // The "ID:" prefix becomes part of the label's text, which ClickCopyUID later reads back.
    if (engine::Text* t = textUid.get()) t->text = "ID:" + DB::Account->Userid();
    const int p = DataCenterLoginMgr::I().GetPlatformID();
    const bool guest = p == -1;
    if (MButton* b = btnSignIn.get()) b->gameObject()->SetActive(guest);
    if (engine::Text* t = textUid.get()) t->gameObject()->SetActive(!guest);
    // The picture changes only when spPlatform has an entry for the id: with two images, platform
    // 2 keeps the sprite it had.
    if (MButton* b = btnSignOut.get()) {
        b->gameObject()->SetActive(!guest);
        // A guest has no platform picture.
        if (!guest && p < static_cast<int>(spPlatform.size()))
            if (GameObject* img = b->gameObject()->Find("ImgPlatform"))
                if (auto* image = img->GetComponent<engine::Image>()) image->sprite = spPlatform[p];
    }
}

// Opens the same LoginDialog class as the badge does, under its second template path.
void InitUserDetailInfoSet::ClickSignIn() { SceneMgr::AddTopNode<LoginDialog>(LoginDialog::SummaryTemplatePath); }

// The summary is a panel, not a dialog, so nothing has to be closed after the sign-out.
void InitUserDetailInfoSet::ClickSignOut() { ConfirmSignOut({}); }

void InitUserDetailInfoSet::ClickCopyUID() {
    engine::Text* t = textUid.get();
    if (!t || t->text.empty()) return;
    // Copies the label exactly as shown, prefix included: user id 1234 puts "ID:1234" on the
    // clipboard.
    engine::Device::Current().SetClipboard(t->text);
    Global::CreateMsgBoxDialog("Language125", nullptr, false, "");
}

// ---- InitUserInfoComparisonSet ----

InitUserInfoComparisonSet* InitUserInfoComparisonSet::Open(const DataCenter::Account* onlineAccount,
                                                           const DataCenter::User* onlineUser,
                                                           const DataCenter::Bag* onlineBag,
                                                           std::function<void(bool)> chosen,
                                                           std::function<void()> cancelled) {
    auto* dialog = SceneMgr::AddTopNode<InitUserInfoComparisonSet>(TemplatePath);
    // When the dialog cannot be made, neither chosen nor cancelled will run, so the caller has to
    // test the result.
    if (!dialog) return nullptr;
    dialog->callback = std::move(chosen);
    dialog->onCancel = std::move(cancelled);
    // Init turns the online records into label texts and keeps no pointer to them, so they need to
    // live only until Open returns.
    dialog->Init(onlineAccount, onlineUser, onlineBag);
    return dialog;
}

void InitUserInfoComparisonSet::Awake() {
    DialogBase::Awake();
    // Nothing is chosen at first, so both marks are hidden until ClickBtnSel shows one.
    if (GameObject* g = tfOnlineSel.get()) g->SetActive(false);
    if (GameObject* g = tfLocalSel.get()) g->SetActive(false);
    for (auto [panel, tag] : {std::pair{tfOnline, 0}, std::pair{tfLocal, 1}}) {
        if (!panel) continue;
        // The card object itself carries the button and no MButton field refers to it, so the
        // handler is added here without OnTap.
        if (auto* b = panel->GetComponent<MButton>()) {
            Ref<InitUserInfoComparisonSet> self(this);
            // A plain copy, because a C++17 lambda cannot capture the structured binding tag.
            const int t = tag;
            b->onClick.Add([self, t](MButton*) {
                if (auto* d = self.get()) d->ClickBtnSel(t);
            });
        }
    }
    OnTap<InitUserInfoComparisonSet>(btnSure, this, [](InitUserInfoComparisonSet& d, MButton*) { d.ClickBtnSure(); });
    OnTap<InitUserInfoComparisonSet>(btnClose, this, [](InitUserInfoComparisonSet& d, MButton*) { d.ClickClose(); });
}

void InitUserInfoComparisonSet::OnShown() {
    // Confirm stays disabled while _selected is -1; ClickBtnSel enables it.
    if (MButton* b = btnSure.get()) b->SetInteractable(_selected >= 0);
    _Open(nullptr);
}

void InitUserInfoComparisonSet::Init(const DataCenter::Account* online_account, const DataCenter::User* online_user,
                                     const DataCenter::Bag* online_bag) {
    const int p = DataCenterLoginMgr::I().GetPlatformID();
    // With the default list, platform 1 gives "Google account"; a guest's -1 or an id past the end
    // gives an empty line instead of reading outside the list.
    if (engine::Text* t = _languageText.get())
        t->text = p >= 0 && p < static_cast<int>(_languages.size()) ? _languages[p] : std::string();
    struct Side {
        GameObject* panel;
        std::string name;
        const DataCenter::User* user;
        const DataCenter::Bag* bag;
    };
    // Each row pairs a card with its data, so the loop below fills both sides by the same rules.
    // Missing records show as level 1 and zero counts.
    const Side sides[] = {
        {tfOnline.get(), online_account ? online_account->Name() : std::string(), online_user, online_bag},
        {tfLocal.get(), DB::Account ? DB::Account->GetName() : std::string(), DB::User, DB::Bag},
    };
    for (const Side& s : sides) {
        if (!s.panel) continue;
        if (GameObject* g = s.panel->Find("ImageLevel/Text"))
            if (auto* label = g->GetComponent<engine::Text>())
                LanguageExtend::SetLKey(label, "Language29", (s.user ? s.user->MaxPassedLevel() : 0) + 1);
        // These paths must match the node names that the template gives each card.
        SetChildText(s.panel, "NameNode/Text", s.name);
        SetChildText(s.panel, "StarAndGold/Gold/Text", std::to_string(Count(s.bag, PropID::Money)));
        SetChildText(s.panel, "StarAndGold/Star/Text", std::to_string(s.user ? s.user->SumStar() : 0));
        SetChildText(s.panel, "StarAndGold/Back/Text", std::to_string(Count(s.bag, PropID::Back)));
        SetChildText(s.panel, "StarAndGold/Hint/Text", std::to_string(Count(s.bag, PropID::Hint)));
    }
}

void InitUserInfoComparisonSet::ClickBtnSel(int tag) {
    // After a confirmation or a cancel the dialog is on its way out, so the choice can no longer
    // change. Until then the player may switch sides freely.
    if (_decided) return;
    _selected = tag == 0 ? 0 : 1;
    if (GameObject* g = tfOnlineSel.get()) g->SetActive(_selected == 0);
    if (GameObject* g = tfLocalSel.get()) g->SetActive(_selected == 1);
    if (MButton* b = btnSure.get()) b->SetInteractable(true);
}

void InitUserInfoComparisonSet::ClickBtnSure() {
    if (_decided || _selected < 0) return;
    // Set before _Close, and shared with ClickClose, so at most one of chosen and cancelled runs,
    // and only once.
    _decided = true;
    const bool online = _selected == 0;
    // Copied into a local so the closing callback does not need the dialog itself. _selected 0
    // leads to chosen(true), 1 to chosen(false).
    std::function<void(bool)> chosen = callback;
    _Close([chosen, online] {
        // Listeners to "Popup_Closed" are told before the caller acts on the choice.
        DispatcherMgr::Emit("Popup_Closed");
        if (chosen) chosen(online);
    });
}

// Leaves without a choice, even if a card is already marked: the selection is dropped and
// cancelled runs instead of chosen.
void InitUserInfoComparisonSet::ClickClose() {
    if (_decided) return;
    _decided = true;
    std::function<void()> cancelled = onCancel;
    _Close([cancelled] {
        DispatcherMgr::Emit("Popup_Closed");
        if (cancelled) cancelled();
    });
}
