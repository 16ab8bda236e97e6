// The two settings screens: SettingView, the tab bar's dialog (on the
// template SkinSystemManager::GetSettingsDialog names), and SettingsControl,
// the top bar's "Prefabs/UI/SettingsDialog" with the player id, account
// deletion, the legal pages and the asset version. Both share SettingsScreen:
// the sound, music and vibration switches (live at once, written into
// DB::Settings when the screen is hidden or closed), the theme switch, the
// language list on a scroll view, the feedback mail, the rename opener and
// quit. The debug button stays hidden for the screens' whole life unless the
// development setting "showDebugTools" is on.
//
//   SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(SkinSystemManager::Instance().GetSettingsDialog());
//   std::string mail = SettingsScreen::FeedbackMail("feedback@example.com", facts);
//
// Main thread only.
#pragma once

#include <array>
#include <string>

#include "engine/core/event.h"
#include "engine/core/template.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

class MakeSureBox;

class SettingsScreen : public DialogBase {
public:
    engine::Ref<MButton> btnSound;
    engine::Ref<MButton> btnVibrate;
    engine::Ref<MButton> _btnMusic;
    engine::Ref<MButton> btnExpand;
    // [0] while the list is open, [1] while closed.
    std::array<std::string, 2> spBtnExpand{"ui_arrow", "ui_badge_add"};
    engine::Ref<engine::ScrollRect> pScroll;
    // The scroll view's bar, shown only while the list is open.
    engine::Ref<engine::GameObject> verticalScrollbar;
    // One language cell: an MButton with the children "Value" (text) and
    // "Toggle" (toggle).
    engine::Template pCell;
    engine::Ref<engine::Text> ttVersion;
    engine::Ref<MButton> btnReName;
    engine::Ref<MButton> _btnTheme;
    engine::Ref<MButton> _gMButton;
    engine::Ref<MButton> closeButton;
    int nSelectIndex = 0;

    void ClickBtnSound(MButton* button);
    virtual void ClickBtnMusic(MButton* button);
    void ClickBtnVibrate(MButton* button);
    virtual void ClickBtnTheme(MButton* button) = 0;
    virtual void ClickBtnExpand(MButton* button) = 0;
    void ClickBtnItem(MButton* cell);
    void ClickBtnContactUs(MButton* button);
    void ClickQuitBtn(MButton* button);
    void ClickBtnReName(MButton* button);
    void ShowReNameDialog(bool b_cb_close);
    void OpenGM();
    void SetScrollContentPosY(int index);

    // What the feedback mail tells of the device and the player.
    struct MailFacts {
        std::string productName;
        std::string version;
        std::string model;
        std::string os;
        std::string userId;
        std::string region;
    };
    static MailFacts DeviceFacts();
    // The mailto text handed to the platform: each part percent-encoded, so
    // a "&", "#" or "?" in a device text cannot end the body early.
    static std::string FeedbackMail(const std::string& recipient, const MailFacts& facts);
    static std::string FeedbackBody(const MailFacts& facts);
    static void SendMail();

protected:
    void Start() override;
    void OnDisable() override;
    virtual void Setup() = 0;
    // The list's cells are built; the screen's own step after it.
    virtual void OnLanguageCell(engine::GameObject* /*cell*/) {}
    virtual void AfterLanguageList() {}
    void BindSwitches();
    void InitLanguageList();
    void SetListHeight(float height);
    void ShowListOpen(bool open);
    engine::Routine CloseListLater();
    bool _listBuilt = false;
    float _cellHeight = 0.0f;

private:
    void WriteBackSwitches();
};

class SettingView : public SettingsScreen {
public:
    engine::Ref<engine::GameObject> _usingTheme;
    engine::Ref<engine::Image> expandImage;
    bool _themeStage = false;

    void ClickBtnTheme(MButton* button) override;
    void ClickBtnExpand(MButton* button) override;
    void ClickLogin(MButton* button);
    void CloseView();
    // The rename button's rule for this screen.
    static bool _IsShowReNameBtn();

protected:
    void Setup() override;
};

class SettingsControl : public SettingsScreen {
public:
    static constexpr const char* Path = "Prefabs/UI/SettingsDialog";
    using ScrollStatusChangeDelegate = engine::Event<bool>;

    bool _isPuase = false;
    engine::Ref<MButton> _passLevel;
    engine::Ref<engine::Text> _userId;
    engine::Ref<MButton> _clearAccount;
    float _languageCellHeight = 69.0f;
    engine::Ref<engine::Image> expandImage;
    engine::Ref<engine::GameObject> languageImage;
    ScrollStatusChangeDelegate OnScrollStatusChange;

    void ClickBtnMusic(MButton* button) override;
    void ClickBtnTheme(MButton* button) override;
    void ClickBtnExpand(MButton* button) override;
    void ClearAccountInfo(MButton* button);
    void ClickUrlTermsOfUse();
    void ClickUrlPrivacyPolicy();
    void ChangeTheme();

protected:
    void Setup() override;
    void OnLanguageCell(engine::GameObject* cell) override;
    void AfterLanguageList() override;

private:
    void ConfirmDeletion();
};
