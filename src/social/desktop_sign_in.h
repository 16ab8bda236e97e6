// The desktop's stand-in for the phone's Google and Facebook sign-in: the
// desktop has no real social sign-in, so a small picker lets the player
// choose a test account of the provider ("Google test account"). Choosing
// one answers as the phone's activity would, with a sign-in token that
// stands for that test account (the same on every data folder, so several
// desktop players can sign in to one account); cancel answers a failure.
//
//   engine::Service<Authentication::IDesktopSignIn>::Install(std::make_shared<DesktopSignIn>());
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/text.h"
#include "src/service/own_server_login.h"
#include "src/ui/dialog_base.h"

class MButton;

class DesktopSignIn final : public Authentication::IDesktopSignIn {
public:
    static constexpr int kLayer = 7;
    void SignIn(Authentication::PlatformType platform) override;
};

class DesktopSignInDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Login/DesktopSignIn";
    static const std::vector<std::string>& AccountNames(Authentication::PlatformType platform);
    // The sign-in token that stands for a test account.
    static std::string TokenOf(Authentication::PlatformType platform, const std::string& account);

    Authentication::PlatformType platform = Authentication::PlatformType::Google;
    engine::Ref<engine::Text> title;
    std::vector<engine::Ref<MButton>> accounts;
    std::vector<engine::Ref<engine::Text>> accountLabels;
    engine::Ref<MButton> cancel;

    void Choose(int index);
    void Cancel();
    void Fill();

protected:
    void Start() override;

private:
    bool _answered = false;
};
