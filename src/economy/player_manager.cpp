/*
 * Looks after the player's daily ad allowances and the reload that follows clearing an account.
 * Allowances have a maximum from AdsConst, which depends on whether the user pays, and a remaining
 * count in DB::User; CheckLoginDate refills the counts on a new date and UpdatePlayerDate trims
 * them to the current maximum. ClearAccountData leads through Loading to ReloadGame, and each step
 * relies on the one before it having finished with the old data.
 */
#include "src/economy/player_manager.h"

#include <algorithm>

#include "src/assets/asset_bundle_manager.h"
#include "src/config/cf_const.h"
#include "src/config/config_manager.h"
#include "src/config/data_cfg.h"
#include "src/config/user_label.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/gift_manager.h"
#include "src/economy/reward_manager.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/log_event.h"
#include "src/ui/dialog_base.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"

using Orvel::Time::DateTime;
using Orvel::Time::TimeUtils;

namespace {

// Same calendar date: year, month and day all count, so a stamp from the
// same day number of another month is not today.
bool SameDate(const DateTime& a, const DateTime& b) {
    return a.time.year == b.time.year && a.time.month == b.time.month && a.time.day == b.time.day;
}

// Takes its argument by value, so the caller's time keeps its hours.
DateTime DateOnly(DateTime d) {
    d.time.hour = d.time.minute = d.time.second = d.time.millisecond = 0;
    return d;
}

// Looked up on each call, so no pointer is held here past the ClearConfigs in ReloadGame.
std::shared_ptr<const AdsConst> Ads() { return ConfigManager::Instance().GetConfig<AdsConst>(); }

}  // namespace

int PlayerManager::MaxPassedLevel() const { return DB::User ? DB::User->MaxPassedLevel() : 0; }

int PlayerManager::CurrentStarCount() const { return DB::Bag ? DB::Bag->GetProp(PropID::Star) : 0; }

// Without ad settings the maximum is 0; without user data the player counts as not paying.
int PlayerManager::GetMaxReviveAdCount() const {
    auto ads = Ads();
    if (!ads) return 0;
    return DB::User && DB::User->IsPayingUsers() ? ads->PayingUsersReviveAdNum : ads->ReviveAdNum;
}

int PlayerManager::GetMaxPropAdCount(PropID propID) const {
    auto ads = Ads();
    if (!ads) return 0;
    const bool paying = DB::User && DB::User->IsPayingUsers();
    if (propID == PropID::Hint) return paying ? ads->PayingUsersHintAdNum : ads->HintAdNum;
    if (propID == PropID::Back) return paying ? ads->PayingUsersBackAdNum : ads->BackAdNum;
    return 0;
}

int PlayerManager::GetLeftPropAdCount(PropID propID) const {
    if (!DB::User) return 0;
    if (propID == PropID::Back) return DB::User->SurBackAdNum();
    if (propID == PropID::Hint) return DB::User->SurHintAdNum();
    return 0;
}

// All or nothing: with 1 left, a count of 2 changes nothing, and the caller is not told.
void PlayerManager::ConsumePropAdCount(PropID propID, int count) {
    if (!DB::User) return;
    DataCenter::User& u = *DB::User;
    if (propID == PropID::Hint) {
        if (u.SurHintAdNum() >= count) u.SurHintAdNum(u.SurHintAdNum() - count);
    } else if (propID == PropID::Back) {
        if (u.SurBackAdNum() >= count) u.SurBackAdNum(u.SurBackAdNum() - count);
    } else if (u.SurFreezeAdNum() >= count) {
        u.SurFreezeAdNum(u.SurFreezeAdNum() - count);
    }
}

void PlayerManager::CheckLoginDate() {
    // Has to come before the early returns, as the gift refresh keeps its own stamp and does not
    // depend on the login date.
    CheckPropGiftDate();
    if (!DB::User) return;
    const DateTime last = TimeUtils::GetDateTimeBySeconds(DB::User->LoginTimestamp());
    const DateTime now = TimeUtils::UtcNow();
    // Tests for a different date, not a later one, so a clock set back to another day also refills
    // the counts.
    if (SameDate(last, now)) return;
    DataCenter::User& u = *DB::User;
    u.LoginTimestamp(TimeUtils::TotalSeconds(now));
    u.SurReviveAdNum(GetMaxReviveAdCount());
    u.SurHintAdNum(GetMaxPropAdCount(PropID::Hint));
    u.SurBackAdNum(GetMaxPropAdCount(PropID::Back));
    u.SurFreeGoldNum(cf_const::freeGoldNum);
}

void PlayerManager::CheckPropGiftDate() {
    if (!DB::GiftStalls) return;
    const DateTime now = TimeUtils::LocalNow();
    const DateTime last = TimeUtils::GetDateTimeBySeconds(DB::GiftStalls->PropGiftRefreshTimestamp());
    if (SameDate(last, now)) return;
    // Whole calendar days, not 24-hour spans: 23:50 to 00:10 counts as 1. Both dates lose their
    // time of day first.
    const int64_t days = TimeUtils::TotalDays(DateOnly(now)) - TimeUtils::TotalDays(DateOnly(last));
    auto gift = ConfigManager::Instance().GetConfig<GiftConst>();
    // Without gift settings the interval is 0, and any later date triggers the refresh.
    const int cd = gift ? gift->IGGiftShowRefreshCD : 0;
    if (days >= cd) {
        GiftManager::ResetPopPropLessGift();
        // Stamped only on a refresh. Stamping every day would keep the difference at 1, and an
        // interval of 3 would never be reached.
        DB::GiftStalls->PropGiftRefreshTimestamp(TimeUtils::TotalSeconds(now));
    }
}

void PlayerManager::UpdatePlayerDate() {
    if (!DB::User) return;
    DataCenter::User& u = *DB::User;
    const int revive = GetMaxReviveAdCount();
    // A negative count means not set and is filled to the maximum. Otherwise counts only go down:
    // with a maximum of 2, 4 becomes 2 and 1 stays 1.
    u.SurReviveAdNum(u.SurReviveAdNum() < 0 ? revive : std::min(u.SurReviveAdNum(), revive));
    u.SurHintAdNum(std::min(u.SurHintAdNum(), GetMaxPropAdCount(PropID::Hint)));
    u.SurBackAdNum(std::min(u.SurBackAdNum(), GetMaxPropAdCount(PropID::Back)));
}

void PlayerManager::ClearAccountData() {
    // Logged first, while the level and login platform of the old account can still be read.
    LogEvent::I()
        .Track("AcountDate_Clear")
        .Add("Level_ID", static_cast<int32_t>(MaxPassedLevel()))
        .Add("Platform", DB::Account ? DB::Account->LoginPlatform() : std::string())
        .Add("ResourceVersion", static_cast<int32_t>(Orvel::AssetBundles::AssetBundleManager::Instance()->VersionNumber()))
        .Add("Steps", static_cast<int32_t>(3))
        .Send(false);
    // Deleted data must not go up again from a stored queue.
    DataCenter::DataManager::I().DeleteStoredQueues();
    Loading();
}

void PlayerManager::Loading() {
    DataCenterLoginMgr::I().Logout();
    DataCenter::DataManager& dm = DataCenter::DataManager::I();
    dm.InitLocalDataAll();
    // Written after the init, so what is stored is the fresh state and not the old account's.
    dm.WriteLocalDataAll();
    dm.CLearData();
    DataCfg::ClearInfo();
    ReloadGame();
}

void PlayerManager::ReloadGame() {
    using Orvel::UI::Layer::LayerManager;
    LayerManager* lm = LayerManager::Instance();
    // The interface goes before data and config because open dialogs read both; the pig bank
    // dialogs, for example, take their gold from DB::Other.
    if (auto* popups = lm->GetLayerController(3)) popups->CloseAll();
    // After CloseAll, so entries queued while the pop-ups were closing are dropped too.
    PopDialogManager::Clear();
    if (auto* home = lm->GetLayerController(0)) home->CloseCurrent();
    DB::Clear();
    Orvel::UserLabel::UserLabelManager::Instance().Clear();
    ConfigManager::Instance().ClearConfigs();
    // The lambda captures nothing, so the delayed scene load does not depend on any object cleared
    // above.
    Orvel::Time::TimeManager::Instance()->SetupAlert(1.0f, [] { SceneMgr::LoadScene("LoadingScene", 4); });
}
