// What the props, the revive entry points and the level end use of the
// modules above gameplay (live-ops, home, social, the level screens):
// service slots with the least real behaviour, installed by their owners,
// and the faces of the dialogs the level opens by template path, which the
// owners' dialog components implement.
//
//   engine::Service<IBattlePassManager>::Get().AddKey();
//   auto* box = SceneMgr::AddNode<IRateUsBox>(kRateUsBoxPath, 3);
//   if (box) box->CloseCall = [] { NextStep(); };
#pragma once

#include <functional>

#include "engine/core/service.h"
#include "src/core/event_system.h"
#include "src/core/prop_id.h"
#include "src/economy/economy_services.h"

namespace Orvel::Tessarine::GamePlay {

// Why a level was lost.
enum class LoseReason : int { CollectorFulled = 0, TimeOut = 1 };

// The source of a free prop grant inside a level.
enum class AddFreeProp : int { None = 0, GoldRevive = 1, SimpleBooster = 2, UnlockLevel = 3 };

inline constexpr const char* kBuyPropDialogPath = "Prefabs/UI/GeneralPopBox/BuyPropDialog";
inline constexpr const char* kPropNotEnoughDialogPath = "Prefabs/UI/PropNotEnoughDialog";
inline constexpr const char* kRateUsBoxPath = "Prefabs/UI/GeneralPopBox/RateUsBox";
inline constexpr const char* kEndPigBankDialogPath = "Prefabs/UI/GoldPig/EndPigBankDialog";
inline constexpr const char* kVictoryDialogPath = "Prefabs/UI/Victory/VictoryDialog";
inline constexpr const char* kFailureDialogPath = "Prefabs/UI/Fail/FailureDialog";

// A revive turns products into star products; the revive display (whose
// controller names this event as its own) shows its effect when IsShow.
class GameReviveEvent : public Orvel::EventSystem::EventBase<bool> {
public:
    bool IsShow() const { return Field1(); }
};

// The winning-streak activity.
class IVictoriesActivityMgr {
public:
    virtual ~IVictoriesActivityMgr() = default;
    virtual void SetData(bool /*isWin*/) {}
    // 2 or 3: a started-window pop-up or an unclaimed reward is due on the
    // home screen; 0 without the activity.
    virtual int JudgeAutoEject() { return 0; }
    virtual void RefreshActivityStatus() {}
    // 1 while the activity is starting (running for the player).
    virtual int ActivityStatus() const { return 0; }
};

// The star league (src/liveops/star_league): the stars a won level adds,
// and the rank-table selection the start-up renews after each
// configuration load. Without it there is nothing to count or select.
class IStarActivityManager {
public:
    virtual ~IStarActivityManager() = default;
    // Counted only while the activity is open and joined.
    virtual void AddPoint(int /*starCount*/) {}
    virtual void UpdateRankConfig() {}
    // After a login merged the player document: the activity's state and
    // the player's entry in its ranking are brought up to date.
    virtual void RefreshActivity(bool /*bInit*/) {}
    virtual void ChangePlayerInfo() {}
};

class IBattlePassManager {
public:
    virtual ~IBattlePassManager() = default;
    virtual void AddKey() {}
    // The victory dialog's banner and level-up title.
    virtual bool ShowBanner() const { return false; }
    virtual bool IsLevelUp() const { return false; }
};

// The star rankings: RankManager of the social module, installed by
// src/app. Posts the star totals; the caller does not wait.
class IRankManager {
public:
    virtual ~IRankManager() = default;
    virtual void UploadStarRank() {}
};

// The home background.
class IBackgroundController {
public:
    virtual ~IBackgroundController() = default;
    virtual void UpdateBackground() {}
};

// The buy-prop dialog, opened when a prop is wanted and the bag is empty.
class IBuyPropDialog {
public:
    virtual ~IBuyPropDialog() = default;
    virtual void Show(PropID id, REWARD_PLACE place, bool pause, bool hideBanner) = 0;
    // Run by the dialog after the player got the prop by a rewarded ad.
    std::function<void()> RewardedAdCallback;
    // Run when the dialog is closed by its close button.
    std::function<void()> CloseCallback;
};

// The direct-purchase offer made when the last of a prop was used.
class IPropNotEnoughDialog {
public:
    virtual ~IPropNotEnoughDialog() = default;
    virtual void Show(PropID id, bool pause, bool hideBanner) = 0;
};

// The rate-us box; CloseCall runs when it closes, after it closed itself.
class IRateUsBox {
public:
    virtual ~IRateUsBox() = default;
    std::function<void()> CloseCall;
};

}  // namespace Orvel::Tessarine::GamePlay
