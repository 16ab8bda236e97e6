/*
 * Shows a small account picker and turns the player's tap into the text message that the login
 * object receives. SignIn adds the dialog to its layer, sets the platform and has Fill write the
 * captions, while Start wires the buttons to Choose and Cancel. Both of these send one "login|..."
 * message and close the dialog, and the _answered flag they share lets just the first of them
 * through. The template registered at the end builds the nodes and hands their references to the
 * dialog.
 */
#include "src/social/desktop_sign_in.h"

#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/ui/text.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"

using Authentication::PlatformType;

namespace {

std::string Provider(PlatformType platform) {
    return platform == PlatformType::Facebook ? "Facebook" : platform == PlatformType::Apple ? "Apple" : "Google";
}

void Answer(const std::string& text) { engine::SendMessage("LoginManager", "LoginCall", text); }

}  // namespace

void DesktopSignIn::SignIn(PlatformType platform) {
    // Above the busy mask (layer 6), as the phone's own sign-in screen is.
    auto* dialog = SceneMgr::AddNode<DesktopSignInDialog>(DesktopSignInDialog::TemplatePath, DesktopSignIn::kLayer);
    // With no dialog there is no button that could answer, so the failure is reported from here.
    if (!dialog) {
        Answer(std::string("login|fail|") + Authentication::PlatformName(platform));
        return;
    }
    // The platform must be set before Fill, which reads it for the title and the account names.
    dialog->platform = platform;
    dialog->Fill();
}

// The lists are function statics, so the returned reference stays valid after the call.
const std::vector<std::string>& DesktopSignInDialog::AccountNames(PlatformType platform) {
    static const std::vector<std::string> google{"Google test account", "Google test account 2"};
    static const std::vector<std::string> facebook{"Facebook test account", "Facebook test account 2"};
    return platform == PlatformType::Facebook ? facebook : google;
}

// Letters are lowered and other characters except digits become dashes: "Google test account 2"
// ends the token as "google-test-account-2". The cast to unsigned char is needed because isalnum
// is undefined for negative char values.
std::string DesktopSignInDialog::TokenOf(PlatformType platform, const std::string& account) {
    std::string token = std::string("desktop-") + Authentication::PlatformName(platform) + "-";
    for (char c : account) token += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    return token;
}

void DesktopSignInDialog::Start() {
    _Open(nullptr);
    // The handlers look the dialog up through the Ref at each tap instead of keeping a raw
    // pointer, so a tap after it is gone does nothing.
    engine::Ref<DesktopSignInDialog> self(this);
    for (size_t i = 0; i < accounts.size(); ++i) {
        const int index = static_cast<int>(i);
        if (MButton* b = accounts[i].get()) b->onClick.Add([self, index](MButton*) {
            if (auto* d = self.get()) d->Choose(index);
        });
    }
    if (MButton* b = cancel.get()) b->onClick.Add([self](MButton*) {
        if (auto* d = self.get()) d->Cancel();
    });
}

void DesktopSignInDialog::Fill() {
    if (engine::Text* t = title.get()) t->text = "Sign in with " + Provider(platform);
    const auto& names = AccountNames(platform);
    // Stops at the shorter of the two lists, so a template with more or fewer labels than names
    // stays in range.
    for (size_t i = 0; i < accountLabels.size() && i < names.size(); ++i)
        if (engine::Text* t = accountLabels[i].get()) t->text = names[i];
}

void DesktopSignInDialog::Choose(int index) {
    const auto& names = AccountNames(platform);
    // The index is checked against the names, not the buttons, because it is the name list that is
    // read with it.
    if (_answered || index < 0 || index >= static_cast<int>(names.size())) return;
    _answered = true;
    const std::string& name = names[static_cast<size_t>(index)];
    Answer(std::string("login|succ|") + Authentication::PlatformName(platform) + "|" + TokenOf(platform, name) + "|" +
           name);
    _Close(nullptr);
}

void DesktopSignInDialog::Cancel() {
    if (_answered) return;
    _answered = true;
    Answer(std::string("login|fail|") + Authentication::PlatformName(platform));
    _Close(nullptr);
}

namespace {

using namespace HudParts;
using engine::GameObject;

const engine::TemplateRegistration desktopSignIn(DesktopSignInDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<DesktopSignInDialog>();
    GameObject* panel = Panel(root, {900, 760}, {0, 40});
    dialog->tfRoot = &panel->transform();
    dialog->title = TextNode("Title", panel, {760, 90}, {0, 290}, "", 52, kTitle);
    TextNode("Note", panel, {760, 70}, {0, 200}, "Desktop test sign-in: pick a test account", 34, kBody);
    for (int i = 0; i < 2; ++i) {
        engine::Text* caption = nullptr;
        // Rows are 160 apart and 130 high, so their centres lie at 60 and -100 with a gap of 30
        // between them.
        dialog->accounts.push_back(Button(panel, "Account" + std::to_string(i), {680, 130}, {0, 60 - i * 160.0f},
                                          kDialogBlue, "", &caption, kDialogButton));
        // Pushed in step with the button, so that one index means the same account in accounts,
        // accountLabels and AccountNames.
        dialog->accountLabels.push_back(caption);
    }
    dialog->cancel = Button(panel, "BtnCancel", {400, 120}, {0, -270}, kRed, "Cancel", nullptr, kDialogButton);
});

}  // namespace
