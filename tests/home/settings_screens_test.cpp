// The settings screens in the harness: switches and their write-back, the
// theme event, the language list, the rename rule, the feedback mail and
// account deletion.
#include "src/home/settings_screens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "engine/ui/selectable.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/storage_mgr.h"
#include "src/data/db.h"
#include "src/home/gm_tools.h"
#include "src/service/http_senders.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/common_boxes.h"
#include "src/ui/language.h"
#include "src/ui/vibration_controller.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"
#include "tests/ui/ui_fixtures.h"

namespace {

using shelftest::World;
using Zentrel::Rollvan::Vibration::VibrationController;

// Each row is id, value, note. The two times are fourteen digits, year down to second, so the
// festival runs from 1 March 2026 08:00:00 to 20 March 2026 08:00:00. The theme test has to set
// its clock inside that window, or the theme button stays hidden.
const char* kCommon =
    "SkinSystemTimeOpen,20260301080000,start\nSkinSystemTimeOut,20260320080000,end\nThemeInfo,Snow,theme\n";

// Holds everything a settings screen reads when it opens: the database, the constants, three
// languages, the audio manager and the vibration controller. SetUp puts these in place before the
// screen harness is built, so a test can open a dialog in its first line.
class SettingsScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/const/CommonConst", kCommon}}));
        // The index is also the row in the list, "name" is the language's key and its file name,
        // and "describe" is the text the row shows. So "fr" with index 1 becomes child 1, showing
        // "Français".
        languages->files["config/language/LanguageConfig"] = R"({
            "Default": {"index": 0, "name": "English", "describe": "English"},
            "fr": {"index": 1, "name": "French", "describe": "Français"},
            "de": {"index": 2, "name": "German", "describe": "Deutsch"}})";
        languages->files["config/language/English"] = R"({"Language1": {"value": "Play"}})";
        languages->files["config/language/French"] = R"({"Language1": {"value": "Jouer"}})";
        languages->files["config/language/German"] = R"({"Language1": {"value": "Spielen"}})";
        engine::Service<ILanguageSource>::Install(languages);
        engine::Service<engine::AudioBackend>::Install(std::make_unique<engine::DesktopAudioBackend>());
        audio = engine::GameObject::Create("Audio")->AddComponent<AudioMgr>();
        // The clips come from the manager's own table and are registered before Init, so an entry
        // added to that table is covered here without an edit.
        for (auto it = audio->audioInfos.begin(); it != audio->audioInfos.end(); ++it)
            engine::AudioClip::Register(it->second.clip, 2.0);
        audio->Init();
        engine::GameObject::Create("Vibration")->AddComponent<VibrationController>();
        screens = std::make_unique<shelftest::Screens>(world);
    }

    // The debug setting stays with this test.
    void TearDown() override { engine::settings::SetDocument(nlohmann::json::object()); }

    // Opens on layer 3, the same layer the tests later ask for its current content, and runs four
    // steps before handing the screen out. The pointer is passed on unchecked, so a test should
    // assert it before use.
    template <class T>
    T* Open(const std::string& path) {
        T* screen = screens->Open<T>(path, 3);
        world.Step(4);
        return screen;
    }
    MButton* Button(engine::Component* screen, const std::string& name) {
        engine::GameObject* go = screens->Part(screen, name);
        return go ? go->GetComponent<MButton>() : nullptr;
    }

    // Declared first and therefore destroyed last: the screens are built on this world and must go
    // before it.
    World world;
    // Shared with the installed language service, so a test can still swap a file after SetUp and
    // the service sees the change, as the one-language test does.
    std::shared_ptr<uitest::MemoryLanguageSource> languages = std::make_shared<uitest::MemoryLanguageSource>();
    AudioMgr* audio = nullptr;
    std::unique_ptr<shelftest::Screens> screens;
};

// With the pause flag a switched-on music starts the level music when none
// was playing; without it only the switch changes.
TEST_F(SettingsScreens, MusicSwitchStartsTheLevelMusicOnlyUnderThePauseFlag) {
    // The pass without the flag runs first, while no music key is set, so the empty key it expects
    // cannot be left over from the other pass.
    for (bool pause : {false, true}) {
        SCOPED_TRACE(pause);
        DB::Settings->BMusic(false);
        // The stored setting and the manager are both switched off, so the screen opens with its
        // music button in the off state whichever of the two it reads.
        audio->SetMusicOn(false, false);
        auto* control = Open<SettingsControl>(SettingsControl::Path);
        ASSERT_TRUE(control);
        control->_isPuase = pause;
        ASSERT_FALSE(control->_btnMusic->interactable());
        // On these switches interactable means on. ClickSelf turns an on switch off and
        // UnClickSelf turns an off switch on, which is why the off state is asserted first.
        control->_btnMusic->UnClickSelf();
        EXPECT_TRUE(audio->IsMusicOn());
        EXPECT_EQ(audio->sKeyMusic(), pause ? "game_bgm" : "");
        control->Close();
        world.Step(2);
        EXPECT_TRUE(DB::Settings->BMusic()) << "written back when the screen closed";
        audio->StopMusic();
    }
}

// The audio manager follows the tap immediately, while the database keeps the old value until the
// screen is hidden. Code reading DB::Settings while the dialog is open still gets the earlier
// state.
TEST_F(SettingsScreens, SwitchesActAtOnceAndAreStoredWhenTheScreenIsCoveredOrClosed) {
    auto* view = Open<SettingView>("Prefabs/SettingsDialog");
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->btnSound->interactable());
    view->btnSound->ClickSelf();
    EXPECT_FALSE(audio->IsSoundOn());
    EXPECT_TRUE(DB::Settings->BSound()) << "not yet stored";
    // Another dialog on the stack hides it.
    screens->Open<Orvel::UI::Layer::LayerContent>("Prefabs/Login/UserDetailInfoDialog", 3);
    world.Step(2);
    EXPECT_FALSE(DB::Settings->BSound());
    // Vibration was not touched here, so the stored value is compared with the controller's
    // current state and not with a fixed one. Covering the screen must leave the two in agreement,
    // whatever the default is.
    const bool vibrate = VibrationController::I()->IsShockdOn();
    EXPECT_EQ(DB::Settings->BVibrate(), vibrate);
}

// The event comes from SettingView's close alone, and only when the theme
// ends up changed.
TEST_F(SettingsScreens, ThemeEventOnlyFromTheTabDialogsCloseOnANetChange) {
    // 10 March lies between the configured 1 and 20 March, which makes the theme button visible.
    world.clock().SetUtcMs(World::UtcMs(2026, 3, 10, 4, 0, 0));
    int events = 0;
    DispatcherMgr::On("Change_Theme_Event", [&events] { ++events; });
    // Two taps bring the theme back to where it started, so the close sends 2 % 2 = 0 events; one
    // tap leaves it changed and sends 1 % 2 = 1. The neutral pass comes first and leaves the theme
    // as it was for the next one.
    for (int taps : {2, 1}) {
        SCOPED_TRACE(taps);
        events = 0;
        auto* view = Open<SettingView>("Prefabs/SettingsDialog");
        ASSERT_TRUE(view->_btnTheme->gameObject()->activeSelf()) << "the festival runs";
        for (int i = 0; i < taps; ++i) view->_btnTheme->ClickSelf();
        // Taps alone send nothing; the comparison with the theme at opening is settled at the
        // close.
        EXPECT_EQ(events, 0);
        view->CloseView();
        world.Step(40);
        EXPECT_EQ(events, taps % 2);
    }
    // The single-tap pass left the counter at 1, so it is cleared before the other dialog is
    // tried.
    events = 0;
    auto* control = Open<SettingsControl>(SettingsControl::Path);
    control->_btnTheme->ClickSelf();
    control->ChangeTheme();
    control->_btnTheme->UnClickSelf();
    control->Close();
    world.Step(2);
    EXPECT_EQ(events, 0);
}

TEST_F(SettingsScreens, LanguageListChoosesStoresAndClosesButTheCurrentOneChangesNothing) {
    // French has index 1, so the list must open with row 1 selected, ticked and scrolled to.
    Language::LanguageManager::Instance().SetLanguage("French");
    auto* control = Open<SettingsControl>(SettingsControl::Path);
    ASSERT_TRUE(control);
    engine::GameObject* content = control->pScroll->content->gameObject();
    ASSERT_EQ(content->childCount(), 3u);
    EXPECT_EQ(World::TextOf(content->child(1)->Find("Value")), "Français");
    EXPECT_EQ(control->nSelectIndex, 1);
    EXPECT_TRUE(content->child(1)->Find("Toggle")->GetComponent<engine::Toggle>()->isOn());
    // A row is 69 high and the content is moved by index times height: 1 * 69 = 69 brings the
    // French row to the top of the closed list.
    EXPECT_FLOAT_EQ(control->pScroll->content->localPosition().y, 69.0f);
    world.Step(4);
    EXPECT_FALSE(control->pScroll->vertical) << "closed after the first tenth of a second";

    // The tag holds the list's state, 1 for open and 0 for closed. Open, the view is five rows
    // high, 5 * 69 = 345, and can be scrolled; closed, scrolling is off.
    control->btnExpand->ClickSelf();
    EXPECT_EQ(control->btnExpand->nTag, 1);
    EXPECT_FLOAT_EQ(control->pScroll->GetComponent<engine::RectTransform>()->sizeDelta().y, 5 * 69.0f);
    EXPECT_TRUE(control->pScroll->vertical);

    // With the key removed, a needless write by the next click would show up. The default "none"
    // stands for an absent key.
    StorageMgr::DelKey("LanguageIdentify");
    content->child(1)->GetComponent<MButton>()->ClickSelf();
    EXPECT_EQ(StorageMgr::GetString("LanguageIdentify", "none"), "none");
    EXPECT_EQ(control->btnExpand->nTag, 1) << "still open";

    // Choosing another row does all of it in one click: the language changes, its name is stored,
    // the list closes and the tick leaves the old row.
    content->child(2)->GetComponent<MButton>()->ClickSelf();
    EXPECT_EQ(Language::LanguageManager::Instance().Language(), "German");
    EXPECT_EQ(StorageMgr::GetString("LanguageIdentify", "none"), "German");
    EXPECT_EQ(control->btnExpand->nTag, 0) << "closed";
    EXPECT_EQ(control->nSelectIndex, 2);
    EXPECT_FALSE(content->child(1)->Find("Toggle")->GetComponent<engine::Toggle>()->isOn());
}

TEST_F(SettingsScreens, OneLanguageHidesTheExpandButton) {
    // The file is replaced before the language is set and the dialog opened, so both work from the
    // single entry. With nothing to choose from, the expand button is hidden, but the one row is
    // still there and ticked.
    languages->files["config/language/LanguageConfig"] =
        R"({"Default": {"index": 0, "name": "English", "describe": "English"}})";
    Language::LanguageManager::Instance().SetLanguage("English");
    auto* view = Open<SettingView>("Prefabs/SettingsDialog");
    EXPECT_FALSE(view->btnExpand->gameObject()->activeSelf());
    engine::GameObject* content = view->pScroll->content->gameObject();
    ASSERT_GE(content->childCount(), 1u);
    EXPECT_TRUE(content->child(0)->Find("Toggle")->GetComponent<engine::Toggle>()->isOn());
}

TEST_F(SettingsScreens, RenameButtonRuleOfTheTabDialogAndTheTopBarsAlwaysShows) {
    struct Case {
        const char* name;
        bool shown;
    };
    // The cases pin the tab dialog's rule: the button shows for an empty name or one beginning
    // with "Player" in exactly that case. "Playe" is one letter short and "player1" has a small p,
    // so both count as names the player chose.
    const Case cases[] = {{"", true},       {"Player", true},  {"Player 42", true}, {"Playe", false},
                          {"player1", false}, {"Bob", false},  {"Me", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DB::Account->Name(c.name);
        auto* view = Open<SettingView>("Prefabs/SettingsDialog");
        EXPECT_EQ(view->btnReName->gameObject()->activeSelf(), c.shown);
        auto* control = Open<SettingsControl>(SettingsControl::Path);
        EXPECT_TRUE(control->btnReName->gameObject()->activeSelf());
        control->Close();
        view->Close();
        world.Step(2);
    }
}

// Only the whole name "Me" is altered, and only with the flag: it becomes "Me " with a trailing
// space. "Meg" stays as it is, which rules out a prefix match.
TEST_F(SettingsScreens, RenameClosedUnderTheFlagMakesMeUnique) {
    for (bool flag : {true, false}) {
        for (const char* name : {"Me", "Meg"}) {
            // Set anew on each pass, because closing the dialog may have turned the last name into
            // "Me ".
            DB::Account->Name(name);
            auto* view = Open<SettingView>("Prefabs/SettingsDialog");
            view->ShowReNameDialog(flag);
            world.Step(4);
            // The view opens the rename dialog itself and returns no pointer, so the dialog is
            // fetched as the current content of layer 3. The cast gives null if something else is
            // on top.
            auto* dialog = dynamic_cast<DialogBase*>(screens->layers()->GetLayerController(3)->CurrentContent());
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(screens->Click(dialog, "CloseButton"));
            world.Step(40);
            EXPECT_EQ(DB::Account->Name(), std::string(name) + (flag && std::string(name) == "Me" ? " " : ""));
            view->Close();
            world.Step(2);
        }
    }
}

// Device texts with the URI's own delimiters survive as they are.
TEST_F(SettingsScreens, FeedbackMailEncodesEachPartAndDecodesToTheExactText) {
    // Every value except the region carries a character with a meaning in a URI or one that needs
    // encoding, such as &, #, ?, = or a space. A part that was joined in raw would therefore break
    // the checks below.
    SettingsScreen::MailFacts facts{"Shelf & Co", "1.2#3", "Pixel?9 & more", "Android 14 #beta", "u=42&x", "English"};
    const std::string mail = SettingsScreen::FeedbackMail("help+me@example.com", facts);
    // In the address the plus sign is encoded as %2B, while the @ has to remain literal.
    const std::string head = "mailto:help%2Bme@example.com?subject=";
    ASSERT_EQ(mail.rfind(head, 0), 0u) << mail;
    EXPECT_EQ(mail.find_first_of("# "), std::string::npos);
    // The first ampersand must be the separator before the body and the only one in the mail, so
    // those inside "Shelf & Co" and "u=42&x" have to appear as %26.
    const size_t amp = mail.find('&');
    ASSERT_NE(amp, std::string::npos);
    EXPECT_EQ(mail.find('&', amp + 1), std::string::npos) << "one separator only";
    EXPECT_EQ(mail.compare(amp, 6, "&body="), 0);
    // Decodes only percent triplets and leaves a plus sign alone. A mail that wrote spaces as plus
    // signs would fail the comparison.
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // A percent sign counts only if two more characters follow: in "%2B" i is 0 and 0 + 2
            // < 3 holds, while a cut-off "%2" is copied as it stands.
            if (s[i] == '%' && i + 2 < s.size() + 0) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    EXPECT_EQ(decode(mail.substr(head.size(), amp - head.size())), "Shelf & Co(1.2#3)'s feedback");
    EXPECT_EQ(decode(mail.substr(amp + 6)),
              "My Suggestion/Feedback is\n\n\n\n\n"
              "Please don't delete the information below\n=========\n"
              "GameName:Shelf & Co\nGameVersion:1.2#3\nDevice Model:Pixel?9 & more\nPlatform:Android\n"
              "OSversion:Android 14 #beta\nUID:u=42&x\nRegion:English\n"
              "=========\nPlease don't delete the information above\n");
    // Without a user id the whole UID line is left out, not just its value.
    facts.userId.clear();
    EXPECT_EQ(decode(SettingsScreen::FeedbackMail("a@b", facts)).find("UID:"), std::string::npos);
}

TEST_F(SettingsScreens, ContactUsHandsTheMailToThePlatform) {
    auto device = std::make_unique<engine::FakeDevice>();
    // SetCurrent takes over ownership, so the raw pointer is kept beforehand to read the recorded
    // calls. It is valid only while this device stays installed.
    engine::FakeDevice* fake = device.get();
    engine::Device::SetCurrent(std::move(device));
    auto* view = Open<SettingView>("Prefabs/SettingsDialog");
    EXPECT_EQ(view->ttVersion->text, "Version:1.0.0");
    // Opening the screen may already have called the device; clearing the record leaves only what
    // the click caused.
    fake->ClearCalls();
    ASSERT_TRUE(screens->Click(view, "BtnContactUs"));
    ASSERT_FALSE(fake->calls().empty());
    EXPECT_EQ(fake->calls().back().rfind("Device.OpenMail(mailto:", 0), 0u) << fake->calls().back();
}

TEST_F(SettingsScreens, TopBarDialogShowsIdVersionAndHidesDebugAndPassButtons) {
    DB::Account->Userid("U123");
    auto* control = Open<SettingsControl>(SettingsControl::Path);
    EXPECT_EQ(control->_userId->text, "ID:U123");
    EXPECT_TRUE(control->_userId->gameObject()->activeSelf());
    EXPECT_EQ(control->ttVersion->text.rfind("Version:", 0), 0u);
    // Only the prefix and an underscore are checked, so the text on either side of the underscore
    // can change freely.
    EXPECT_NE(control->ttVersion->text.find('_'), std::string::npos);
    EXPECT_FALSE(control->_gMButton->gameObject()->activeSelf());
    EXPECT_FALSE(control->_passLevel->gameObject()->activeSelf());
}

// Development builds may show the debug button; it opens the debug layer.
TEST_F(SettingsScreens, DebugButtonShowsOnlyUnderTheDevelopmentSetting) {
    auto* hidden = Open<SettingView>("Prefabs/SettingsDialog");
    EXPECT_FALSE(hidden->_gMButton->gameObject()->activeSelf());
    hidden->Close();
    world.Step(2);
    // The setting is changed between two separate openings, so the second view starts with it
    // already in place.
    engine::settings::SetDocument({{"showDebugTools", true}});
    auto* view = Open<SettingView>("Prefabs/SettingsDialog");
    ASSERT_TRUE(view->_gMButton->gameObject()->activeSelf());
    view->_gMButton->ClickSelf();
    world.Step(2);
    EXPECT_TRUE(dynamic_cast<GMDialog*>(screens->layers()->GetLayerController(3)->CurrentContent()));
}

// Without a login token two confirmations reset the player with no request;
// every step is reported.
TEST_F(SettingsScreens, AccountDeletionWithoutTokenIsLocalAfterTwoBoxes) {
    DB::User->MaxPassedLevel(7);
    auto* control = Open<SettingsControl>(SettingsControl::Path);
    ASSERT_TRUE(screens->Click(control, "BtnClearAccount"));
    world.Step(2);
    auto* first = dynamic_cast<MakeSureBox*>(screens->layers()->GetLayerController(3)->CurrentContent());
    ASSERT_TRUE(first);
    first->_greeMButton->ClickSelf();
    world.Step(2);
    auto* second = dynamic_cast<MakeSureBox*>(screens->layers()->GetLayerController(3)->CurrentContent());
    ASSERT_TRUE(second);
    // Two different boxes are required. If the first were still on top, the next click would
    // merely confirm it again.
    ASSERT_NE(first, second);
    // The sender is shared, so the count is compared with its value just before the last click and
    // not with zero.
    const size_t inFlight = OwnHttpMgr::I().InFlightCount();
    second->_greeMButton->ClickSelf();
    world.Step(2);
    EXPECT_EQ(OwnHttpMgr::I().InFlightCount(), inFlight);
    // The button and the two confirmations must leave exactly the steps 1, 2, 3 in that order. A
    // report without a step would show up as 0 and fail.
    std::vector<int> steps;
    for (const auto* r : world.analytics().OfEvent("AcountDate_Clear"))
        steps.push_back(r->Properties().value("Steps", 0));
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(DB::Servlet().DictCls().empty()) << "the local reset reloads the game";
}

TEST_F(SettingsScreens, SharedSenderTakesTheShortTimeOutsOnlyWhenAsked) {
    OwnHttpMgr& sender = OwnHttpMgr::I();
    // The sender is one shared instance, so its total time is remembered here and put back at the
    // end. The checks in between are non-fatal, so a failed one does not skip the restoring.
    const double total = sender.TimeoutSeconds();
    EXPECT_GT(total, 5.0);
    sender.UseShortTimeouts();
    EXPECT_EQ(sender.TimeoutSeconds(), 5.0);
    EXPECT_EQ(sender.ConnectTimeoutSeconds(), 2.0);
    sender.Timeout(total);
    sender.ConnectTimeout(20);
}

}  // namespace
