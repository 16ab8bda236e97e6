/*
 * Runs the two settings screens on a shared base. Start calls the derived Setup, which gives the
 * switches their first state, binds the clicks and builds the language list, and then opens the
 * dialog. A switch click acts on audio, vibration or theme at once; WriteBackSwitches later copies
 * the live sound, music and vibration states into DB::Settings. A language click goes through
 * ClickBtnItem, which stores the choice and folds the list by way of the screen's own
 * ClickBtnExpand. Account deletion passes two confirm boxes before data is cleared.
 */
#include "src/home/settings_screens.h"

#include <exception>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/device/device.h"
#include "engine/log/log.h"
#include "engine/net/http_client.h"
#include "engine/settings/settings.h"
#include "engine/text/format.h"
#include "engine/tween/tween.h"
#include "engine/ui/selectable.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/storage_mgr.h"
#include "src/data/db.h"
#include "src/economy/account_clear_http_manager.h"
#include "src/economy/global.h"
#include "src/economy/player_manager.h"
#include "src/home/skin_system_manager.h"
#include "src/service/http_senders.h"
#include "src/service/log_event.h"
#include "src/social/ranking/rank_name_dialog.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/common_boxes.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/vibration_controller.h"

namespace {

using Zentrel::Rollvan::Vibration::VibrationController;

// A switch keeps its on/off state in the button's interactable flag, so flipping the flag flips
// the switch.
void Flip(MButton* button) {
    if (button) button->SetInteractable(!button->interactable());
}

bool On(MButton* button) { return button && button->interactable(); }

// An off switch is a non-interactable button, so the same handler goes on both events and serves
// turning on as well as off. A virtual handler given as a SettingsScreen member still reaches the
// derived override.
void BindSwitch(MButton* button, SettingsScreen* screen, void (SettingsScreen::*handler)(MButton*)) {
    if (!button) return;
    button->onClick.Add(engine::Delegate<void(MButton*)>(screen, handler));
    button->onUnClick.Add(engine::Delegate<void(MButton*)>(screen, handler));
}

engine::Toggle* CellToggle(MButton* cell) {
    engine::GameObject* go = cell ? cell->gameObject()->Find("Toggle") : nullptr;
    return go ? go->GetComponent<engine::Toggle>() : nullptr;
}

// The pointer form of any_cast gives null instead of throwing and matches the exact type: param
// has to hold a std::string, and a char pointer would come back as an empty key.
std::string CellKey(MButton* cell) {
    const auto* key = cell ? std::any_cast<std::string>(&cell->param) : nullptr;
    return key ? *key : std::string();
}

// The recipient keeps its "@"; everything else that is not unreserved is
// encoded like the other parts.
std::string EncodeRecipient(const std::string& recipient) {
    std::string out;
    size_t start = 0;
    // Each piece before an "@" is encoded by itself and the "@" is put back raw, so x+y@z becomes
    // x%2By@z. Without an "@" the loop is skipped and the whole text is encoded.
    for (size_t at = recipient.find('@'); at != std::string::npos; at = recipient.find('@', start)) {
        out += engine::UrlEncode(std::string_view(recipient).substr(start, at - start)) + "@";
        start = at + 1;
    }
    return out + engine::UrlEncode(std::string_view(recipient).substr(start));
}

}  // namespace

// ---- shared ----

void SettingsScreen::Start() {
    Setup();
    const bool debugTools = engine::settings::Bool("showDebugTools", false);
    if (_gMButton) _gMButton->gameObject()->SetActive(debugTools);
    if (_gMButton && debugTools)
        _gMButton->onClick.Add([self = engine::Ref<SettingsScreen>(this)](MButton*) {
            if (SettingsScreen* s = self.get()) s->OpenGM();
        });
    // SettingView closes through its own CloseView, which also announces a theme change; the base
    // does not declare that method, hence the cast. The other screen goes to _Close directly, with
    // the Closing test against a second click.
    if (closeButton)
        closeButton->onClick.Add([self = engine::Ref<SettingsScreen>(this)](MButton*) {
            if (auto* view = dynamic_cast<SettingView*>(self.get())) {
                view->CloseView();
            } else if (SettingsScreen* s = self.get(); s && !s->Closing()) {
                s->_Close({});
            }
        });
    _Open({});
}

// First states are set before the handlers are bound. Without DB::Settings, sound and music show
// on; vibration is read from its controller instead and shows off when there is none.
void SettingsScreen::BindSwitches() {
    const bool sound = DB::Settings ? DB::Settings->BSound() : true;
    const bool music = DB::Settings ? DB::Settings->BMusic() : true;
    VibrationController* vib = VibrationController::I();
    if (_btnMusic) _btnMusic->SetInteractable(music);
    if (btnSound) btnSound->SetInteractable(sound);
    if (btnVibrate) btnVibrate->SetInteractable(vib && vib->IsShockdOn());
    BindSwitch(btnSound.get(), this, &SettingsScreen::ClickBtnSound);
    BindSwitch(_btnMusic.get(), this, &SettingsScreen::ClickBtnMusic);
    BindSwitch(btnVibrate.get(), this, &SettingsScreen::ClickBtnVibrate);
}

// Flip runs first because On reads the new state: starting from on, the flag turns false and
// SetSoundOn gets false.
void SettingsScreen::ClickBtnSound(MButton* button) {
    Flip(button);
    if (AudioMgr* audio = AudioMgr::I()) audio->SetSoundOn(On(button));
}

void SettingsScreen::ClickBtnMusic(MButton* button) {
    Flip(button);
    if (AudioMgr* audio = AudioMgr::I()) audio->SetMusicOn(On(button), true);
}

void SettingsScreen::ClickBtnVibrate(MButton* button) {
    Flip(button);
    VibrationController* vib = VibrationController::I();
    if (!vib) return;
    vib->SetShockOn(On(button));
    if (On(button)) vib->ImpactL();
}

void SettingsScreen::OnDisable() {
    WriteBackSwitches();
    DialogBase::OnDisable();
}

// Writes only where the live state differs from the stored one: a sound switch turned off and on
// again causes no write. A missing manager leaves its stored values as they were.
void SettingsScreen::WriteBackSwitches() {
    if (!DB::Settings) return;
    DataCenter::Settings& s = *DB::Settings;
    if (AudioMgr* audio = AudioMgr::I()) {
        if (s.BSound() != audio->IsSoundOn()) s.BSound(audio->IsSoundOn());
        if (s.BMusic() != audio->IsMusicOn()) s.BMusic(audio->IsMusicOn());
    }
    if (VibrationController* vib = VibrationController::I())
        if (s.BVibrate() != vib->IsShockdOn()) s.BVibrate(vib->IsShockdOn());
}

// Builds one cell per configured language and keeps its index in nTag and its key in param, which
// ClickBtnItem reads back. nSelectIndex stays 0 when no key equals the current language. A second
// call would add the cells again, as nothing is cleared here.
void SettingsScreen::InitLanguageList() {
    engine::ScrollRect* scroll = pScroll.get();
    if (!scroll || !pCell || !scroll->content) return;
    nSelectIndex = 0;
    Language::LanguageManager& lm = Language::LanguageManager::Instance();
    engine::GameObject* content = scroll->content->gameObject();
    // One language is chosen at a time when the list holds a toggle group.
    auto* group = content->GetComponent<engine::ToggleGroup>();
    int i = 0;
    for (const auto& [key, cfg] : lm.Cfgs()) {
        engine::GameObject* go = engine::Instantiate(pCell, content);
        go->SetName("Language_" + key);
        go->SetActive(true);
        auto* cell = go->GetComponent<MButton>();
        // A cell without an MButton gets no index, so i counts usable cells only.
        if (!cell) continue;
        if (i == 0) _cellHeight = go->GetComponent<engine::RectTransform>()->rect().height;
        cell->param = key;
        cell->nTag = i;
        cell->onClick.Add(engine::Delegate<void(MButton*)>(this, &SettingsScreen::ClickBtnItem));
        if (engine::GameObject* value = go->Find("Value"))
            if (auto* text = value->GetComponent<engine::Text>()) text->text = cfg.describe;
        OnLanguageCell(go);
        if (engine::Toggle* t = CellToggle(cell); t && group) t->SetGroup(group);
        if (key == lm.Language()) {
            nSelectIndex = i;
            if (engine::Toggle* t = CellToggle(cell)) t->SetIsOn(true);
        }
        ++i;
    }
    SetScrollContentPosY(nSelectIndex);
    // Runs after the loop, when OnLanguageCell has seen the cells, so a screen can send them all a
    // first state.
    AfterLanguageList();
    StartRoutine(CloseListLater());
    if (i == 1 && btnExpand) btnExpand->gameObject()->SetActive(false);
    _listBuilt = true;
}

// Puts the list into its closed state a tenth of a second after it is built, as
// ShowListOpen(false) would. The Refs are tested after the wait because the objects may be gone by
// then.
engine::Routine SettingsScreen::CloseListLater() {
    co_await engine::WaitForSeconds(0.1f);
    if (verticalScrollbar) verticalScrollbar->SetActive(false);
    if (pScroll) pScroll->vertical = false;
}

// Moves the content up by whole cells so that the given one stands at the top of the view: index 3
// with 60-unit cells gives y 180. In a closed list, one cell high, only the chosen language is
// then visible.
void SettingsScreen::SetScrollContentPosY(int index) {
    if (!pScroll || !pScroll->content) return;
    engine::RectTransform& content = *pScroll->content;
    glm::vec3 pos = content.localPosition();
    pos.y = static_cast<float>(index) * _cellHeight;
    content.SetLocalPosition(pos);
}

void SettingsScreen::SetListHeight(float height) {
    if (!pScroll) return;
    auto* rt = pScroll->gameObject()->GetComponent<engine::RectTransform>();
    rt->SetSizeDelta({rt->sizeDelta().x, height});
}

void SettingsScreen::ShowListOpen(bool open) {
    if (verticalScrollbar) verticalScrollbar->SetActive(open);
    if (pScroll) pScroll->vertical = open;
}

// A click on the cell that is already on changes nothing. Otherwise the language is set and its
// key stored, and ClickBtnExpand folds the open list.
void SettingsScreen::ClickBtnItem(MButton* cell) {
    engine::Toggle* toggle = CellToggle(cell);
    if (!cell || (toggle && toggle->isOn())) return;
    if (toggle) toggle->SetIsOn(true);
    const std::string key = CellKey(cell);
    Language::LanguageManager::Instance().SetLanguage(key);
    StorageMgr::SetString(Language::LanguageManager::LanguageIdentify, key);
    ClickBtnExpand(btnExpand.get());
    // ClickBtnExpand has just scrolled to the old nSelectIndex, so the content is moved once more:
    // going from cell 1 to cell 4 of height 60, y changes from 60 to 240.
    nSelectIndex = cell->nTag;
    SetScrollContentPosY(cell->nTag);
}

// userId is empty without an account, and FeedbackBody then leaves the UID line out.
SettingsScreen::MailFacts SettingsScreen::DeviceFacts() {
    engine::Device& device = engine::Device::Current();
    MailFacts facts;
    facts.productName = engine::settings::String("productName", "");
    facts.version = device.AppVersion();
    facts.model = device.Model();
    facts.os = device.OperatingSystem();
    facts.userId = DB::Account ? DB::Account->Userid() : std::string();
    facts.region = device.LanguageName();
    return facts;
}

std::string SettingsScreen::FeedbackBody(const MailFacts& f) {
    const std::string nl = "\n";
    std::string body = "My Suggestion/Feedback is" + nl + nl + nl + nl + nl;
    body += "Please don't delete the information below" + nl + "=========" + nl;
    body += "GameName:" + f.productName + nl;
    body += "GameVersion:" + f.version + nl;
    body += "Device Model:" + f.model + nl;
    body += "Platform:Android" + nl;
    body += "OSversion:" + f.os + nl;
    if (!f.userId.empty()) body += "UID:" + f.userId + nl;
    body += "Region:" + f.region + nl;
    body += "=========" + nl + "Please don't delete the information above" + nl;
    return body;
}

// The separators are joined outside the encoded parts, so they keep their meaning in the link.
// Product "Game" at version 1.2 gives the subject "Game(1.2)'s feedback" before encoding.
std::string SettingsScreen::FeedbackMail(const std::string& recipient, const MailFacts& facts) {
    const std::string subject = engine::text::Format("{0}({1})'s feedback", facts.productName, facts.version);
    return "mailto:" + EncodeRecipient(recipient) + "?subject=" + engine::UrlEncode(subject) +
           "&body=" + engine::UrlEncode(FeedbackBody(facts));
}

void SettingsScreen::SendMail() {
    engine::Device::Current().OpenMail(FeedbackMail(engine::settings::String("feedbackMail", ""), DeviceFacts()));
}

void SettingsScreen::ClickBtnContactUs(MButton*) { SendMail(); }

void SettingsScreen::ClickQuitBtn(MButton*) {
    Logs::Common()->Info("Application Quit");
    engine::Application::Quit();
}

void SettingsScreen::ClickBtnReName(MButton*) {}

void SettingsScreen::ShowReNameDialog(bool b_cb_close) {
    // Opened as the template, not through RankNameDialog::Show: a rename
    // started here has no OK callback.
    auto* dialog = SceneMgr::AddNode<RankNameDialog>(RankNameDialog::TemplatePath, 3);
    if (!dialog || !b_cb_close) return;
    // Closing with the name still exactly "Me" stores it with a trailing space, so this comparison
    // no longer matches the next time.
    dialog->func_callback_close = [] {
        if (DB::Account && DB::Account->Name() == "Me") DB::Account->Name(DB::Account->Name() + " ");
    };
}

void SettingsScreen::OpenGM() { SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>("Prefabs/GM/GMLayer", 3); }

// ---- SettingView ----

bool SettingView::_IsShowReNameBtn() {
    // Without an account, or while IsEditorName is false, the button shows. Otherwise only names
    // starting with "Player" keep it: "Player42" does, "Hero" already fails the length test. An
    // exception while reading the account also shows the button.
    try {
        if (!DB::Account || !DB::Account->IsEditorName()) return true;
        const std::string& name = DB::Account->Name();
        return name.size() >= 6 && name.compare(0, 6, "Player") == 0;
    } catch (const std::exception&) {
        return true;
    }
}

void SettingView::Setup() {
    SkinSystemManager& skins = SkinSystemManager::Instance();
    // CloseView compares against this stage, so it has to be read before a click can change the
    // theme.
    _themeStage = skins.ThemeStage();
    BindSwitches();
    if (MButton* theme = _btnTheme.get()) {
        theme->gameObject()->SetActive(skins.IsSkinSystemTimeOpen() && !skins.IsSkinSystemTimeOut());
        theme->onClick.Add(engine::Delegate<void(MButton*)>(this, &SettingView::ClickBtnTheme));
    }
    if (MButton* rename = btnReName.get()) {
        rename->onClick.Add(engine::Delegate<void(MButton*)>(this, &SettingsScreen::ClickBtnReName));
        rename->gameObject()->SetActive(_IsShowReNameBtn());
    }
    if (_usingTheme) _usingTheme->SetActive(_themeStage);
    if (ttVersion) ttVersion->text = "Version:" + engine::Device::Current().AppVersion();
    InitLanguageList();
}

void SettingView::ClickBtnTheme(MButton*) {
    SkinSystemManager::Instance().ChangeTheme();
    if (_usingTheme) _usingTheme->SetActive(SkinSystemManager::Instance().ThemeStage());
}

// nTag holds the list's state: 0 closed, 1 open. Opening gives 240, four of the template's 60-unit
// cells, and closing gives one. The null test covers ClickBtnItem passing an empty btnExpand.
void SettingView::ClickBtnExpand(MButton* button) {
    if (!button) return;
    const bool open = button->nTag == 0;
    button->nTag = open ? 1 : 0;
    SetListHeight(open ? 240.0f : 60.0f);
    ShowListOpen(open);
    if (expandImage) expandImage->sprite = spBtnExpand[open ? 0 : 1];
    SetScrollContentPosY(nSelectIndex);
}

void SettingView::ClickLogin(MButton*) { SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>("Prefabs/Login/UserDetailInfoDialog", 3); }

// The event goes out only when the stage at closing differs from the one at opening, so a theme
// changed and changed back sends nothing. The Closing test keeps a second click from sending it
// again.
void SettingView::CloseView() {
    if (Closing()) return;
    if (SkinSystemManager::Instance().ThemeStage() != _themeStage) DispatcherMgr::Emit("Change_Theme_Event");
    _Close({});
}

// ---- SettingsControl ----

void SettingsControl::Setup() {
    BindSwitches();
    if (MButton* theme = _btnTheme.get()) {
        theme->SetInteractable(DB::Settings && DB::Settings->UseTheme());
        BindSwitch(theme, this, &SettingsScreen::ClickBtnTheme);
    }
    if (MButton* rename = btnReName.get()) {
        rename->onClick.Add(engine::Delegate<void(MButton*)>(this, &SettingsScreen::ClickBtnReName));
        rename->gameObject()->SetActive(true);
    }
    if (engine::Text* id = _userId.get()) {
        const std::string uid = DB::Account ? DB::Account->Userid() : std::string();
        if (!uid.empty()) {
            id->text = "ID:" + uid;
            id->gameObject()->SetActive(true);
        }
    }
    if (_clearAccount)
        _clearAccount->onClick.Add(engine::Delegate<void(MButton*)>(this, &SettingsControl::ClearAccountInfo));
    if (_passLevel) _passLevel->gameObject()->SetActive(false);
    // The asset version follows the app version: 1.4 with assets 27 reads "Version:1.4_27".
    if (ttVersion)
        ttVersion->text = engine::text::Format("Version:{0}_{1}", engine::Device::Current().AppVersion(),
                                               Orvel::AssetBundles::AssetBundleManager::Instance()->VersionNumber());
    InitLanguageList();
}

void SettingsControl::OnLanguageCell(engine::GameObject* cell) {
    if (auto* item = cell->GetComponent<LanguageItem>())
        OnScrollStatusChange.Add(engine::Delegate<void(bool)>(item, &LanguageItem::SetLineStatus));
}

// Sends the closed state once the cells have subscribed in OnLanguageCell; any earlier it would
// reach none of them.
void SettingsControl::AfterLanguageList() { OnScrollStatusChange.Invoke(false); }

// Differs from the base by passing _isPuase in place of true. When that flag is set and SetMusicOn
// returns false, "game_bgm" is started from here.
void SettingsControl::ClickBtnMusic(MButton* button) {
    Flip(button);
    AudioMgr* audio = AudioMgr::I();
    if (!audio) return;
    if (!audio->SetMusicOn(On(button), _isPuase) && _isPuase) audio->PlayMusic("game_bgm");
}

void SettingsControl::ClickBtnTheme(MButton* button) {
    Flip(button);
    SkinSystemManager::Instance().ChangeTheme();
}

void SettingsControl::ChangeTheme() { SkinSystemManager::Instance().ChangeTheme(); }

// Takes its heights from _languageCellHeight: 5 x 69 = 345 open, 69 closed. The scroll view's own
// image is enabled only while open and languageImage is active only while closed, so the two faces
// take turns.
void SettingsControl::ClickBtnExpand(MButton* button) {
    if (!button) return;
    const bool open = button->nTag == 0;
    button->nTag = open ? 1 : 0;
    SetListHeight(open ? 5.0f * _languageCellHeight : _languageCellHeight);
    ShowListOpen(open);
    if (pScroll)
        if (auto* image = pScroll->gameObject()->GetComponent<engine::Image>()) image->SetEnabled(open);
    if (languageImage) languageImage->SetActive(!open);
    if (expandImage) expandImage->sprite = spBtnExpand[open ? 0 : 1];
    OnScrollStatusChange.Invoke(open);
    SetScrollContentPosY(nSelectIndex);
}

void SettingsControl::ClickUrlTermsOfUse() { Global::ClickUrlTermsOfUse(); }
void SettingsControl::ClickUrlPrivacyPolicy() { Global::ClickUrlPrivacyPolicy(); }

namespace {

void SendClearStep(int step) {
    LogEvent::I()
        .Track("AcountDate_Clear")
        .Add("Level_ID", static_cast<int32_t>(PlayerManager::Instance().MaxPassedLevel()))
        .Add("Platform", DB::Account ? DB::Account->LoginPlatform() : std::string())
        .Add("ResourceVersion",
             static_cast<int32_t>(Orvel::AssetBundles::AssetBundleManager::Instance()->VersionNumber()))
        .Add("Steps", static_cast<int32_t>(step))
        .Send(false);
}

}  // namespace

// Step 1 is logged even when the box cannot be made. The first callback just closes the box; the
// second also logs step 2 and asks again through ConfirmDeletion. They hold Refs, since the box or
// the screen may be gone when they run.
void SettingsControl::ClearAccountInfo(MButton*) {
    auto* box = SceneMgr::AddNode<MakeSureBox>("Prefabs/MakeSureBox", 3);
    SendClearStep(1);
    if (!box) return;
    engine::Ref<MakeSureBox> boxRef(box);
    engine::Ref<SettingsControl> self(this);
    box->InitData(
        "Language583",
        [boxRef] {
            if (MakeSureBox* b = boxRef.get()) b->Close();
        },
        [boxRef, self] {
            if (MakeSureBox* b = boxRef.get()) b->Close();
            SendClearStep(2);
            if (SettingsControl* s = self.get()) s->ConfirmDeletion();
        });
}

// The second callback takes one of two ways: without a token the box closes and ClearAccountData
// runs directly; with one, AccountClearHttpManager is asked and the box stays open until its
// callback arrives.
void SettingsControl::ConfirmDeletion() {
    auto* box = SceneMgr::AddNode<MakeSureBox>("Prefabs/MakeSureBox", 3);
    if (!box) return;
    engine::Ref<MakeSureBox> boxRef(box);
    box->InitData(
        "Language584",
        [boxRef] {
            if (MakeSureBox* b = boxRef.get()) b->Close();
        },
        [boxRef] {
            MakeSureBox* b = boxRef.get();
            if (!b) return;
            if (!DB::Account || DB::Account->Token().empty()) {
                b->Close();
                PlayerManager::Instance().ClearAccountData();
                return;
            }
            // The shared sender keeps the short time-outs from here on.
            OwnHttpMgr::I().UseShortTimeouts();
            TipsWaitController::Instance().ShowWaitingTips(5);
            AccountClearHttpManager::Instance().ClearAccountInfo([boxRef] {
                if (MakeSureBox* open = boxRef.get()) open->Close();
            });
        });
}
