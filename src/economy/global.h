// Global: the common facade the screens call for the shared dialogs, the
// configuration reload request, the ad gates and the banner switch.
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
#include <utility>
#include <vector>

#include "src/economy/economy_services.h"
#include "src/economy/reward_manager.h"

class MsgBoxDialog;
class RetryDialog;
class RewardsDialog;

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
    // Nothing sets it.
    static bool CanUseChinese() { return false; }

    // The rewards dialog over a reward list (rows of id and count, an
    // ordered id->count map, or the text "id:count|id:count"): unless
    // isOnlyShow every entry is granted first without announcement (tagged
    // sign, or the type's name when sign is empty); cback(watched ad) runs
    // when the dialog closes. A text that does not parse, or a missing
    // dialog, is logged and opens nothing (grants made stay).
    static RewardsDialog* CreateRewardDialog(const std::vector<std::pair<int, int>>& rews, const std::string& sign,
                                             std::function<void(bool)> cback, RewardType rType,
                                             const std::string& skinName, REWARD_PLACE place, bool isOnlyShow);
    static RewardsDialog* CreateRewardDialog(const RewardList& rew, const std::string& sign,
                                             std::function<void(bool)> cback, RewardType rType,
                                             const std::string& skinName, REWARD_PLACE place, bool isOnlyShow);
    static RewardsDialog* CreateRewardDialog(const std::string& rew, const std::string& sign,
                                             std::function<void(bool)> cback, RewardType rType,
                                             const std::string& skinName, REWARD_PLACE place);

    // ---- ad gates ----
    // Every gate answers its caller through one result text: "succ" for a
    // rewarded ad watched to its reward, "fail" when no ad was shown; an
    // interstitial that played may answer another text.

    // The rewarded gate. With no video ready: callback("fail") at once and
    // the message box "Language135". Otherwise the waiting dialog (invisible)
    // pauses the level while the video plays; its end restarts the in-game
    // cool-down (placements 8 and 12 also the level one) and calls back.
    static void ShowRewardedVideo(std::function<void(const std::string&)> callback, REWARD_PLACE place);
    // The path the interstitial gates share; the callback may be empty.
    static void ShowInterstitial(std::function<void(const std::string&)> callback, INTER_PLACE place);
    // The level-end, next-level, pause and in-game gates: each tests its
    // conditions in order and answers "fail" at the first that does not hold.
    static void ShowLvInterstitial(std::function<void(const std::string&)> callback);
    static void ShowNextInterstitial(std::function<void(const std::string&)> callback);
    static void ShowPauseInterstitial(std::function<void(const std::string&)> callback);
    static void ShowInGameInterstitial(std::function<void(const std::string&)> callback = {});
    // The two cool-down stamps (local time, in memory; both start when
    // first used).
    static void ResetInGameInterstitialCD();
    static void ResetLevelInterstitialCD();
    static bool IsInGameInterstitialCDReady();
    static bool IsLevelInterstitialCDReady();

    static void HideBanner();
    // Only for a player who has passed a level and has not bought no-ads.
    static void ShowBanner();

    // The publisher's pages in the system browser (settings "termsUrl",
    // "privacyUrl").
    static void ClickUrlTermsOfUse();
    static void ClickUrlPrivacyPolicy();
};
