/*
 * Runs the small boxes and labels around the game service: a waiting overlay, two close-or-retry
 * boxes, the name label and the legal links. The boxes hand the player's choice to a callback as a
 * bool, and with no callback set they just close. The label listens for UpdateKey from Awake until
 * OnDestroy and reads the name from DB::Account each time.
 */
#include "src/economy/service_boxes.h"

#include <exception>

#include "engine/core/game_object.h"
#include "engine/device/device.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"

using engine::Ref;

// ---- network overlay ----

void NetworkTips::Awake() {
    _gameObject = gameObject();
    gameObject()->SetActive(false);
}

void NetworkTips::Show() {
    engine::GameObject* go = _gameObject.get();
    if (go && !go->activeSelf()) go->SetActive(true);
}

void NetworkTips::Hide() {
    engine::GameObject* go = _gameObject.get();
    if (go && go->activeSelf()) go->SetActive(false);
}

// ---- no-network box ----

void NoWifiBox::ClickClose(MButton* /*btn*/) {
    if (CallBack) CallBack(false);
    Close();
}

void NoWifiBox::ClickRetry(MButton* /*btn*/) {
    // Copied first, so the report does not depend on the box still existing after Close.
    std::function<void(bool)> report = CallBack;
    Close();
    if (report) report(true);
}

// ---- retry dialog ----

void RetryDialog::Show(const std::string& msg) {
    if (engine::Text* t = msgTex.get()) t->text = msg;
    _Open(nullptr);
}

void RetryDialog::ClickClose(MButton* /*btn*/) { CloseAndReport(false); }

void RetryDialog::ClickRetry(MButton* /*btn*/) { CloseAndReport(true); }

void RetryDialog::CloseAndReport(bool retry) {
    // The Ref lets the closing step notice a dialog destroyed in the meantime; then nothing is
    // reported. cback is read at that point, not at the click.
    Ref<RetryDialog> self(this);
    _Close([self, retry] {
        RetryDialog* d = self.get();
        std::function<void(bool)> report = d ? d->cback : nullptr;
        if (!report) return;
        try {
            report(retry);
        } catch (const std::exception& e) {
            engine::LogWarning(std::string("RetryDialog: the answer failed: ") + e.what());
        } catch (...) {
            engine::LogWarning("RetryDialog: the answer failed");
        }
    });
}

// ---- player name label ----

void UpdateName::Awake() { DispatcherMgr::On(UpdateKey, this, &UpdateName::OnNameChanged); }

// Fills the label whenever it is shown, since no name event need arrive by then.
void UpdateName::OnEnable() { Refresh(); }

void UpdateName::OnDestroy() { DispatcherMgr::Off(UpdateKey, this, &UpdateName::OnNameChanged); }

void UpdateName::Refresh() {
    engine::Text* t = nameTex.get();
    // Without an account the label keeps the text it has.
    if (t && DB::Account) t->text = DB::Account->GetName();
}

// ---- legal pages ----

void InitUrlProvision::ClickUrlTermsOfUse(MButton* /*button*/) {
    engine::Device::Current().OpenUrl(engine::settings::String("publisherWebHost", "") + TermsOfUsePath);
}

void InitUrlProvision::ClickUrlPrivacyPolicy(MButton* /*button*/) {
    engine::Device::Current().OpenUrl(engine::settings::String("publisherWebHost", "") + PrivacyPolicyPath);
}
