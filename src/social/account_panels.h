// The account panels: the sign-in prompt a guest sees after a purchase
// (LoginBox), the sign-in dialog of the settings (LoginDialog), the
// sign-out confirmation (LogoutDialog), the settings badge showing the
// platform (LoginButtonContent), the account summary (InitUserDetailInfoSet)
// and the choice between the device's and the service's copy of the
// progress after a social sign-in (InitUserInfoComparisonSet).
//
//   LoginBox::Open();                      // the prompt, on layer 3
//   LoginDialog::Open();                   // from the settings
//   InitUserInfoComparisonSet::Open(onlineAccount, onlineUser, onlineBag, chosen, cancelled);
//
// The sign-in buttons check the network first: without it the waiting
// dialog shows for 3 s, then the message box "Language124", and no login
// starts. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "engine/ui/selectable.h"
#include "src/service/own_server_login.h"
#include "src/data/bag.h"
#include "src/data/records_account.h"
#include "src/ui/dialog_base.h"

class MButton;

class LoginBox : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Login/LoginDialogBox";
    static LoginBox* Open();

    engine::Ref<MButton> _faceBook;
    engine::Ref<MButton> _google;
    engine::Ref<MButton> _apple;
    engine::Ref<MButton> _close;
    engine::Ref<engine::Toggle> _openAgain;  // "do not show again"

    void ClickLogin(MButton* button, Authentication::PlatformType platform);
    void ClickClose();

protected:
    void Awake() override;
    void OnShown() override;
};

class LoginDialog : public DialogBase {
public:
    // The settings badge's path; the account summary's "Prefabs/Login/LoginDialog"
    // is the same template.
    static constexpr const char* TemplatePath = "Prefabs/UI/Login/LoginDialog";
    static constexpr const char* SummaryTemplatePath = "Prefabs/Login/LoginDialog";
    static LoginDialog* Open();

    engine::Ref<engine::Text> ttLevel;
    engine::Ref<MButton> btnFaceBook;
    engine::Ref<MButton> btnGoogle;
    engine::Ref<MButton> btnApple;
    engine::Ref<MButton> btnClose;

    void ClickLogin(MButton* button, Authentication::PlatformType platform);

protected:
    void Awake() override;
};

class LogoutDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Login/LogoutDialog";
    static LogoutDialog* Open();

    engine::Ref<MButton> _logout;
    engine::Ref<MButton> _close;

    void ClickLogout();

protected:
    void Awake() override;
};

// The settings badge: exactly one of its four objects shows, by platform.
class LoginButtonContent : public engine::Component {
public:
    engine::Ref<engine::GameObject> _googleBtn;
    engine::Ref<engine::GameObject> _appleBtn;
    engine::Ref<engine::GameObject> _facebookBtn;
    engine::Ref<engine::GameObject> _login;

    void Refresh();
    void ClickLogin();
    void ClickBtnLogout();

protected:
    void Awake() override;
    void OnDestroy() override;
};

// The account summary panel of the settings.
class InitUserDetailInfoSet : public engine::Component {
public:
    engine::Ref<engine::Text> textName, textUid, textMaxLv, textStar, textGold;
    engine::Ref<engine::Text> textProp1, textProp2, textProp3, textProp4;
    engine::Ref<MButton> btnSignIn, btnSignOut;
    // Platform images by platform id (0 Facebook, 1 Google, 2 Apple), set by
    // the panel's template.
    std::vector<std::string> spPlatform;

    void Refresh();
    void ClickSignIn();
    void ClickSignOut();
    void ClickCopyUID();

protected:
    void Awake() override;
    void OnDestroy() override;
};

class InitUserInfoComparisonSet : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Login/LoginComparisonDialog";
    // chosen(true) when the online side was confirmed; cancelled when the
    // dialog was closed without a choice.
    static InitUserInfoComparisonSet* Open(const DataCenter::Account* onlineAccount,
                                           const DataCenter::User* onlineUser, const DataCenter::Bag* onlineBag,
                                           std::function<void(bool)> chosen, std::function<void()> cancelled);

    std::function<void(bool)> callback;
    std::function<void()> onCancel;
    engine::Ref<engine::GameObject> tfOnline, tfLocal;
    engine::Ref<engine::GameObject> tfOnlineSel, tfLocalSel;
    engine::Ref<MButton> btnSure;
    engine::Ref<MButton> btnClose;
    engine::Ref<engine::Text> _languageText;
    std::vector<std::string> _languages{"Facebook account", "Google account", "Apple account"};

    void Init(const DataCenter::Account* online_account, const DataCenter::User* online_user,
              const DataCenter::Bag* online_bag);
    // tag 0: the online side; any other: the local side.
    void ClickBtnSel(int tag);
    void ClickBtnSure();
    void ClickClose();
    // -1 before a side is chosen.
    int selected() const { return _selected; }

protected:
    void Awake() override;
    void OnShown() override;

private:
    int _selected = -1;
    bool _decided = false;
};
