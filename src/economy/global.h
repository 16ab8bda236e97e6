// Global: the common facade the screens call for the shared dialogs, the
// configuration reload request and (as they are built) the ad gates and the
// store.
//
//   Global::CreateMsgBoxDialog("Language135", nullptr, false, "");   // one button, the key's text
//   Global::CreateMsgBoxDialog("Leave the team?", [](bool yes) { ... }, true, "Language202");
//   Global::ShowMsgTip("Language153");
//
// A message or title that is a language key of the current table shows
// that key's text; any other text shows as it is. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "src/economy/economy_services.h"

class MsgBoxDialog;
class RetryDialog;

class Global {
public:
    Global() = delete;

    // The box "Prefabs/UI/MsgBoxDialog" on the pop-up layer; cBack gets true
    // for yes, false for no and close, after the box has closed. Null when
    // the template is missing.
    static MsgBoxDialog* CreateMsgBoxDialog(const std::string& msg, std::function<void(bool)> cBack, bool isTwoBtn,
                                            const std::string& title);
    // The retry dialog "Prefabs/RetryDialog" as a top node; cBack gets true
    // for retry, false for close, after the dialog has closed. Null when the
    // template is missing.
    static RetryDialog* ShowRetryDialog(const std::string& msg, std::function<void(bool)> cBack);
    // The toast "Prefabs/UI/MsgTip" on the tips layer (2.5 s, then a fade).
    static void ShowMsgTip(const std::string& msg);

    // A user-segment change asks for the configuration to be loaded again
    // at the next level start; every configuration load clears it.
    static bool NeedReloadConfig();
    static void SetNeedReloadConfig(bool value);
    // Through the installed ad gates (IAdGates).
    static void ResetInGameInterstitialCD();
    // Nothing sets it.
    static bool CanUseChinese() { return false; }

    // Through the installed ad service (IAdService, shop_services.h).
    static void HideBanner();
    // Only for a player who has passed a level and has not bought no-ads.
    static void ShowBanner();
    // With no video ready: callback("fail") at once and the message box
    // "Language135". Otherwise the video plays and callback gets its result
    // ("succ" when it paid out).
    static void ShowRewardedVideo(std::function<void(const std::string&)> callback, REWARD_PLACE place);
    // The end-of-level and the next-level interstitial gates; the callback
    // always runs, with "fail" when no interstitial was shown.
    static void ShowLvInterstitial(std::function<void(const std::string&)> callback);
    static void ShowNextInterstitial(std::function<void(const std::string&)> callback);
    // In the level after a triple (the callback may be empty), and the
    // pause dialog's go-on.
    static void ShowInGameInterstitial(std::function<void(const std::string&)> callback = {});
    static void ShowPauseInterstitial(std::function<void(const std::string&)> callback);
};
