// Small screen pieces around the game service and the player's name:
//
//   NetworkTips      overlay a team or ranking screen shows while its request runs
//   NoWifiBox        "Prefabs/UI/GeneralPopBox/NoWifiBox", layer 3: close or retry
//   RetryDialog      "Prefabs/RetryDialog", top node: close or retry (Global::ShowRetryDialog)
//   UpdateName       a label that always shows the player's display name
//   InitUrlProvision buttons opening the terms-of-use and privacy pages
//   InitRankingSet   a marker component without behaviour
//
//   auto* box = SceneMgr::AddNode<NoWifiBox>(NoWifiBox::TemplatePath, 3);
//   box->CallBack = [](bool retry) { if (retry) Ask(); };
//
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "src/ui/dialog_base.h"
#include "src/ui/layer_manager.h"

class MButton;

class NetworkTips : public engine::Component {
public:
    engine::Ref<engine::GameObject> _gameObject;

    // Only while the object still exists, and only when it changes anything.
    void Show();
    void Hide();

protected:
    void Awake() override;
};

class NoWifiBox : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GeneralPopBox/NoWifiBox";

    std::function<void(bool)> CallBack;  // true: retry

    // Reports false, then closes.
    void ClickClose(MButton* btn);
    // Closes, then reports true.
    void ClickRetry(MButton* btn);
};

class RetryDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/RetryDialog";

    engine::Ref<engine::Text> msgTex;
    std::function<void(bool)> cback;  // true: retry

    void Show(const std::string& msg);
    // Both close first and report once the close has finished; a failure
    // inside the callback is dropped so the close always completes.
    void ClickClose(MButton* btn);
    void ClickRetry(MButton* btn);

private:
    void CloseAndReport(bool retry);
};

class UpdateName : public engine::Component {
public:
    static constexpr const char* UpdateKey = "Update_User_Name";

    engine::Ref<engine::Text> nameTex;

    void Refresh();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void OnNameChanged() { Refresh(); }
};

class InitUrlProvision : public engine::Component {
public:
    static constexpr const char* TermsOfUsePath = "/eula.html";
    static constexpr const char* PrivacyPolicyPath = "/pp.html";

    // On the publisher's web host (the setting "publisherWebHost").
    void ClickUrlTermsOfUse(MButton* button);
    void ClickUrlPrivacyPolicy(MButton* button);
};

class InitRankingSet : public engine::Component {};
