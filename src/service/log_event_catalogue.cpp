// The catalogued events of LogEvent: properties in the order they are added.
#include <string>

#include "engine/core/service.h"
#include "engine/text/format.h"
#include "src/core/time_utils.h"
#include "src/service/log_event.h"
#include "src/service/log_event_neighbours.h"
#include "src/service/log_event_records.h"

namespace {

namespace rec = log_event_records;

// The battle pass's opening day: OpenTime seconds after 1970-01-01.
std::string BattlePassActivityTime() {
    // Without a battle pass record the zero stands in, so the event still carries a date, that of
    // second 0, rather than dropping the property.
    const int64_t open = DB::BattlePass ? DB::BattlePass->OpenTime() : 0;
    return engine::text::Format("{0:yyyy-MM-dd}", Orvel::Time::TimeUtils::GetDateTimeBySeconds(open).time);
}
// Like the other record readers here, this falls back to a fixed value when the record is absent,
// so a report made before the records exist still goes out with its full set of properties.
int BattlePassIssue() { return DB::BattlePass ? DB::BattlePass->ShortIssue() : 0; }
int BattlePassGrade() { return DB::BattlePass ? DB::BattlePass->UnlockLevel() : 0; }

// The star league sends its issue number as text under ActivityTime, the key under which the
// battle pass sends a date. The treasure chain does the same with its own issue.
std::string StarActivityTime() { return std::to_string(DB::StarActivity ? DB::StarActivity->CurrentIssues() : 0); }
int StarRankLevel() {
    // The same number the formula below gives for big rank 1, small rank 1, so a missing record
    // reads as the lowest step.
    if (!DB::StarActivity) return 1;
    // Flattens the two-part rank into one running number, five small steps to a big one; the -5
    // makes big rank 1 start at 1. Big 1, small 1 gives 1 + 5 - 5 = 1; big 3, small 2 gives 2 + 15
    // - 5 = 12.
    return DB::StarActivity->RankLevelSmall() + 5 * DB::StarActivity->RankLevelBig() - 5;
}

std::string TreasureActivityTime() {
    return std::to_string(DB::TreasureChain ? DB::TreasureChain->LastTimeOpenIssues() : 0);
}
// Read at the moment of the report, so a caller that moves the received index first gets the new
// position in its event, and one that moves it afterwards gets the old one.
int TreasureLinkNum() { return DB::TreasureChain ? DB::TreasureChain->HasReceivedIndex() : 0; }

// Revenue in currency units from the impression's millionths.
float UnitValue(const AdImpressionData& d) { return d.Value / 1000000.0f; }

bool LayerVisible(int layer) { return engine::Service<IScreenFacts>::Get().IsLayerVisible(layer); }

// The ends of a victories run, and the treasure chain's click and buy,
// send the same values under their own names.
void SendVictories(LogEvent& log, const char* name, int victoryNum, int victoryMaxNum) {
    // Takes the event name from the caller, so the victory and fail reports cannot drift apart in
    // their properties or in their order.
    log.Track(name)
        .Add("VictoryNum", victoryNum)
        .Add("VictoryMaxNum", victoryMaxNum)
        .ResourceVersion()
        .CommonAttr(false)
        .Send(false);
}

void SendTreasureCommodity(LogEvent& log, const char* name) {
    log.Track(name)
        .Add("TreasureLinkNum", TreasureLinkNum())
        .Add("ActivityTime", TreasureActivityTime())
        .CommonAttr(false)
        .Send(false);
}

}  // namespace

// ---- levels ----

void LogEvent::Level_Start(bool isRepeat) {
    // Must come before the chain: LevelGameType below would otherwise report the type still cached
    // from the previous level.
    _levelGameType.clear();
    // The level's ids are added one by one here, with CommonAttr last, instead of through
    // LevelIds, which puts CommonAttr first. Swapping in LevelIds would change the property order.
    Track("Level_Start")
        .Add("LevelType", isRepeat ? "Continue" : "New")
        .MainSceneSkinName()
        .WinStreak()
        .LevelGameType()
        .DifficultyLevelAndId()
        .OriginalLevelId()
        .LevelSceneId()
        .CommonAttr(false)
        .ResourceVersion()
        .NowMoneyAndPropCount()
        .Send(true);
    // Starts a duration timer for the three ways a level can end. The names must match those
    // passed to Track in Level_Quit, Level_Victory and Level_Fail letter for letter; rename an
    // event there and its timer here has to follow.
    TimeEvent("Level_Quit");
    TimeEvent("Level_Victory");
    TimeEvent("Level_Fail");
}

void LogEvent::Level_generate(int modelNum, bool isRepeat) {
    // The game type cache is not cleared here, so this event shares the type of the level that
    // Level_Start opened. LevelIds(false) names the current level, not the highest passed one.
    Track("Level_generate")
        .Add("LevelType", isRepeat ? "Continue" : "New")
        .MainSceneSkinName()
        .GoldBlockNum()
        .Add("ModelNum", modelNum)
        .WinStreak()
        .AddGameType()
        .LevelGameType()
        .LevelStage()
        .DifficultyLevelAndId()
        .LevelIds(false)
        .Send(false);
}

void LogEvent::Level_Victory(bool isAll) {
    // isAll picks both VictoryType and the level reported: "All" names the highest passed level,
    // "Middle" the current one. The pass must therefore be recorded before an "All" report: if the
    // record still says 11 when level 12 is won, Level_ID is 11.
    Track("Level_Victory")
        .ItemHint()
        .ItemBack()
        .WinStreak()
        .GoldBlockNum()
        .MainSceneSkinName()
        .TimeRemain()
        .LevelGameType()
        .LevelStage()
        .Add("VictoryType", isAll ? "All" : "Middle")
        .AddGameType()
        .DifficultyLevelAndId()
        .LevelIds(isAll)
        .ResourceVersion()
        .Send(false);
    // A partial victory leaves the user property alone. UserSet replaces the stored value, so
    // reporting the same maximum twice does no harm.
    if (isAll) Track("").Add("MaxLevel", rec::MaxPassedLevel()).UserSet();
}

void LogEvent::Level_Fail(int RemainTile, bool isTimeOut) {
    // DifficultyDetails goes out with failures and revives, not with victories or quits.
    // LevelIds(false) is used because the level was not passed.
    Track("Level_Fail")
        .Add("Type", isTimeOut ? "Time" : "Box")
        .Add("RemainTile", RemainTile)
        .ModelResidual()
        .ItemHint()
        .ItemBack()
        .WinStreak()
        .GoldBlockNum()
        .GoldBlockRemain()
        .MainSceneSkinName()
        .TimeRemain()
        .LevelGameType()
        .LevelStage()
        .AddGameType()
        .DifficultyLevelAndId()
        .DifficultyDetails()
        .LevelIds(false)
        .ResourceVersion()
        .Send(false);
}

void LogEvent::Level_Quit() {
    Track("Level_Quit")
        .WinStreak()
        .MainSceneSkinName()
        .ModelResidual()
        .GoldBlockNum()
        .GoldBlockRemain()
        .TimeRemain()
        .LevelGameType()
        .LevelStage()
        .AddGameType()
        .DifficultyLevelAndId()
        .LevelIds(false)
        .ResourceVersion()
        .Send(false);
}

void LogEvent::Level_Revive(const std::string& type, int count) {
    // ReviveNum is the caller's count and is sent as given; it is separate from the lifetime total
    // kept below for the milestones.
    Track("Level_Revive")
        .Add("Type", type)
        .Add("ReviveNum", count)
        .MainSceneSkinName()
        .ModelResidual()
        .GoldBlockNum()
        .GoldBlockRemain()
        .AddGameType()
        .LevelGameType()
        .LevelStage()
        .DifficultyLevelAndId()
        .DifficultyDetails()
        .LevelIds(false)
        .ResourceVersion()
        .Send(false);
    // Starts at 1 so that, without a user record, this revive counts as the first. With a record
    // the total includes this revive: a stored 9 becomes 10, which is saved and then passed on,
    // and 10 is the first entry of _AF_Revival.
    int total = 1;
    if (DB::User) {
        total = DB::User->TotalReviveCount() + 1;
        DB::User->TotalReviveCount(total);
    }
    AF_Revival(total);
}

void LogEvent::Level_GamePause() { Track("Game_Pause").CommonAttr(false).Send(false); }

void LogEvent::Level_GamePauseClose(const std::string& type) {
    // The service sees the strings given to Track, not the method names, and the two differ for
    // the pause and item unlock events.
    Track("Game_Pause_Close").Add("Type", type).CommonAttr(false).Send(false);
}

void LogEvent::Level_ItemUnlock(const std::string& unlockType, const std::string& itemIds) {
    Track("LevelItem_Unlock").Add("Type", unlockType).Add("ItemID", itemIds).CommonAttr(true).Send(false);
}

// ---- ads ----

void LogEvent::Ads_Click(const std::string& placement) {
    Track("Ads_Click").Ads_CommonAttr(placement).ResourceVersion().Send(false);
}

void LogEvent::Ads_Suc(const std::string& placement) {
    // This overload reports the placement alone. The reward-ad milestone and the revenue ladder
    // are fed by the overload that takes impression data, so calling this one does not advance
    // them.
    Track("Ads_Suc").Ads_CommonAttr(placement).CurrentLevel().ResourceVersion().Send(true);
}

void LogEvent::Ads_Return(const std::string& placement, const std::string& adName) {
    Track("Ads_Return")
        .Add("AdsContent", adName)
        .CurrentLevel()
        .Ads_CommonAttr(placement)
        .ResourceVersion()
        .Send(false);
    // UserAdd raises the user's total by the given amount instead of replacing it, so each call
    // counts one more ad; a repeated report would count twice.
    Track("").Add("AdsNum", 1).UserAdd();
}

void LogEvent::Ads_Suc(const AdImpressionData* impressionData) {
    if (!impressionData) return;
    const AdImpressionData& d = *impressionData;
    // Computed once so that the event and the revenue ladder get the same figure: 12500 millionths
    // become 0.0125.
    const float value = UnitValue(d);
    Track("Ads_Suc_Impression")
        .Ads_CommonAttr(d.Placement)
        .Add("adNetwork", d.Mediation)
        .Add("precision", d.Precision)
        .Add("value", value)
        .Add("currency", d.CurrencyCode)
        .CurrentLevel()
        .ResourceVersion()
        .Send(true);
    AF_AdRewardAD();
    Ads_UnitRevenue(d.Mediation, d.Precision, value, d.CurrencyCode);
}

void LogEvent::Ads_Interstitial(const std::string& place) {
    // Counts this interstitial in: a stored 4 becomes 5, which is saved and sent as Times. Without
    // the record Times is 1.
    int times = 1;
    if (DB::Other) {
        times = DB::Other->InterstitialSucNum() + 1;
        DB::Other->InterstitialSucNum(times);
    }
    Track("Ads_Interstitial").Add("AdsType", place).Add("Times", times).CommonAttr(false).ResourceVersion().Send(true);
    AF_InsertionADs();
}

void LogEvent::Ads_Interstitial(const AdImpressionData* impressionData) {
    if (!impressionData) return;
    const AdImpressionData& d = *impressionData;
    const float value = UnitValue(d);
    // Times is read here without being raised, since the overload taking a place does the
    // counting. If that one ran first and stored 5, both events carry 5; if the impression comes
    // first, it carries the older 4. Without the record it is 0.
    Track("Ads_Interstitial_Impression")
        .Add("AdsType", d.Placement)
        .Add("adNetwork", d.Mediation)
        .Add("precision", d.Precision)
        .Add("value", value)
        .Add("currency", d.CurrencyCode)
        .CommonAttr(false)
        .Add("Times", DB::Other ? DB::Other->InterstitialSucNum() : 0)
        .ResourceVersion()
        .Send(true);
    AF_InsertionADs();
    Ads_UnitRevenue(d.Mediation, d.Precision, value, d.CurrencyCode);
}

void LogEvent::Ads_Impression_FireBase(const AdImpressionData* data) {
    if (!data) return;
    // Filled by hand and passed straight to Firebase, so neither the analytics nor the attribution
    // service receives this event and the exclusion list is not consulted.
    AnalyticsDictionary values = AnalyticsDictionary::object();
    values["ad_platform"] = AdPlatformName;
    values["ad_source"] = data->Mediation;
    values["ad_unit_name"] = data->AdUnit;
    values["ad_format"] = data->AdsType;
    values["value"] = engine::json::FloatValue(UnitValue(*data));
    // The currency is the fixed constant here and in the analytics twin below, while Ads_Suc and
    // Ads_Interstitial pass on the impression's own CurrencyCode.
    values["currency"] = CurrencyName;
    values["precision"] = data->Precision;
    FirebaseSDK::LogEvent("ad_impression_revenue", values);
}

void LogEvent::Ads_Impression_ThinkingAnalytics(const AdImpressionData* data) {
    if (!data) return;
    // Send(false) keeps this copy out of the attribution service and Firebase, which gets its own
    // from Ads_Impression_FireBase. No level or resource version is attached.
    Track("Admob_sdk_postbacks")
        .Add("ad_source", data->Mediation)
        .Add("ad_unit_name", data->AdUnit)
        .Add("ad_format", data->AdsType)
        .Add("value", UnitValue(*data))
        .Add("currency", CurrencyName)
        .Add("precision", data->Precision)
        .Send(false);
}

void LogEvent::Ads_NoAdsOpen(const std::string& place) {
    Track("NoAds_Open").Add("Type", place).CommonAttr(true).ResourceVersion().Send(false);
}

void LogEvent::NoAds_Banner_Buy() { Track("NoAds_Banner_Buy").CommonAttr(false).Send(false); }

// ---- economy and gifts ----

void LogEvent::Deduct_Energy(int value) {
    // The value goes out as the energy left, so the caller passes the remaining balance and not
    // the amount deducted.
    Track("Deduct_Energy").Add("Remaining_energy", value).ResourceVersion().CommonAttr(false).Send(false);
}

void LogEvent::Gift_Show(const AnalyticsStoreItem& storeInfo) {
    // Commodity_ID is the platform product id, not the item's name. The three gift events share
    // this shape, so a change to one belongs in the other two as well.
    Track("Gift_Show").Add("Commodity_ID", storeInfo.ProductId).CommonAttr(true).AddGiftStall().Send(false);
}

void LogEvent::Gift_Click(const AnalyticsStoreItem& storeInfo) {
    Track("Gift_Click").Add("Commodity_ID", storeInfo.ProductId).CommonAttr(true).AddGiftStall().Send(false);
}

void LogEvent::Gift_Buy(const AnalyticsStoreItem& storeInfo) {
    Track("Gift_Buy").Add("Commodity_ID", storeInfo.ProductId).CommonAttr(true).AddGiftStall().Send(false);
}

void LogEvent::HomeFrameOpen(const std::string& name, bool isInitiative) {
    // The order decides: layer 0 wins when both layers are visible, and "Result" covers the case
    // where neither is.
    const char* openWay = LayerVisible(0) ? "Home" : LayerVisible(1) ? "Level" : "Result";
    Track("Home_Frame_Open")
        .Add("Name", name)
        .Add("OpenWay", openWay)
        .Add("OpenType", isInitiative ? "Initiative" : "Click")
        .CommonAttr(true)
        .Send(false);
}

void LogEvent::StoreAdBox_Open(int adBoxNum) {
    Track("StoreAdBox_Open").Add("AdBoxNum", adBoxNum).CommonAttr(false).Send(true);
}

// ---- live-ops ----

void LogEvent::Master_Pass_Open() {
    // The opening reports of the pass, the star league and the treasure chain use Send(true) and
    // so reach attribution too; the later steps of these three activities stay with the analytics
    // service.
    Track("Master_Pass_Open")
        .Add("ActivityTime", BattlePassActivityTime())
        .Add("ActivityIssue", BattlePassIssue())
        .ResourceVersion()
        .CommonAttr(false)
        .Send(true);
}

void LogEvent::Master_Pass_Click(const std::string& buyType) {
    Track("Master_Pass_Click")
        .Add("GradeNum", BattlePassGrade())
        .Add("Type", buyType)
        .Add("ActivityTime", BattlePassActivityTime())
        .Add("ActivityIssue", BattlePassIssue())
        .ResourceVersion()
        .CommonAttr(false)
        .Send(false);
}

void LogEvent::Master_Pass_Buy(const std::string& buyType) {
    // Carries the same properties as the click, but with Type after the resource version, so the
    // two chains are not interchangeable where order matters.
    Track("Master_Pass_Buy")
        .Add("GradeNum", BattlePassGrade())
        .Add("ActivityTime", BattlePassActivityTime())
        .Add("ActivityIssue", BattlePassIssue())
        .ResourceVersion()
        .Add("Type", buyType)
        .CommonAttr(false)
        .Send(false);
}

// The paid track reports "Buy", as the treasure chain's paid links do.
void LogEvent::Master_Pass_Reward(const std::string& ClaimNum, bool isFree) {
    // GradeNum is the level unlocked in the record at the time of the call; ClaimNum is text
    // chosen by the caller and is not checked against it.
    Track("Master_Pass_Reward")
        .Add("GradeNum", BattlePassGrade())
        .Add("ClaimNum", ClaimNum)
        .Add("ActivityType", isFree ? "Free" : "Buy")
        .Add("ActivityTime", BattlePassActivityTime())
        .Add("ActivityIssue", BattlePassIssue())
        .ResourceVersion()
        .CommonAttr(false)
        .Send(false);
}

void LogEvent::Activity_Victories_Victory(int VictoryNum, int VictoryMaxNum) {
    SendVictories(*this, "Activity_Victories_Victory", VictoryNum, VictoryMaxNum);
}

void LogEvent::Activity_Victories_Fail(int VictoryNum, int VictoryMaxNum) {
    SendVictories(*this, "Activity_Victories_Fail", VictoryNum, VictoryMaxNum);
}

void LogEvent::Facebook_Share_Click(const std::string& postionType) {
    Track("Facebook_Share_Click").Add("Type", postionType).CommonAttr(true).Send(false);
}

void LogEvent::Facebook_Share_Jump(const std::string& postionType) {
    Track("Facebook_Share_Jump").Add("Type", postionType).CommonAttr(true).Send(false);
}

void LogEvent::Facebook_Share_Reward(const std::string& postionType) {
    Track("Facebook_Share_Reward").Add("Type", postionType).CommonAttr(true).Send(false);
}

void LogEvent::Star_League_Open() {
    Track("Star_League_Open").Add("ActivityTime", StarActivityTime()).ResourceVersion().CommonAttr(false).Send(true);
}

void LogEvent::Star_League_Activate() {
    Track("Star_League_Activate")
        .Add("ActivityTime", StarActivityTime())
        .Add("RankLevel", StarRankLevel())
        .CommonAttr(false)
        .Send(false);
}

void LogEvent::Star_League_Reward(int ranklevel) {
    // RankLevel is the flattened league step from the record, while StarRank is the caller's
    // ranklevel. The stars and rank are whatever the record holds now, so report before anything
    // resets it for a new issue.
    Track("Star_League_Reward")
        .Add("RankLevel", StarRankLevel())
        .Add("StarNum", DB::StarActivity ? DB::StarActivity->StarCount() : 0)
        .Add("StarRank", ranklevel)
        .Add("ActivityTime", StarActivityTime())
        .ResourceVersion()
        .CommonAttr(false)
        .Send(false);
}

void LogEvent::Endless_Treasure_Open() {
    Track("Endless_Treasure_Open").Add("ActivityTime", TreasureActivityTime()).CommonAttr(false).Send(true);
}

void LogEvent::Endless_Treasure_Commodity_Click() { SendTreasureCommodity(*this, "Endless_Treasure_Commodity_Click"); }

void LogEvent::Endless_Treasure_Commodity_Buy() { SendTreasureCommodity(*this, "Endless_Treasure_Commodity_Buy"); }

void LogEvent::Endless_Treasure_Reward(bool isFree) {
    Track("Endless_Treasure_Reward")
        .Add("TreasureLinkNum", TreasureLinkNum())
        .Add("LinkType", isFree ? "Free" : "Buy")
        .Add("ActivityTime", TreasureActivityTime())
        .CommonAttr(false)
        .Send(false);
}

void LogEvent::LevelBox_Reward(const std::string& rewardType, int boxLevel, const std::string& item) {
    Track("LevelBox_Reward")
        .Add("RewardType", rewardType)
        .Add("BoxLevel", boxLevel)
        .Add("TaskItem", item)
        .ResourceVersion()
        .CommonAttr(true)
        .Send(false);
}

void LogEvent::ModelBox_Reward(const std::string& rewardType, int boxModel, const std::string& item) {
    Track("ModelBox_Reward")
        .Add("RewardType", rewardType)
        .Add("BoxModel", boxModel)
        .Add("TaskItem", item)
        .ResourceVersion()
        .CommonAttr(true)
        .Send(false);
}

// ---- teams ----

void LogEvent::setTeamStatus(TeamStatus newStatus) {
    // None means "keep what is stored": the record is left as it was and its status is sent again.
    // With "Leader" stored, None sends "Leader" and Member stores and sends the new status.
    if (newStatus != TeamStatus::None && DB::Track) DB::Track->TeamStatus(TeamStatusName(newStatus));
    // Reads the status back after the store above, so the property matches the record. With no
    // record, "Player" is sent whatever newStatus was.
    Track("").Add("TeamStatus", DB::Track ? DB::Track->TeamStatus() : std::string("Player")).UserSet();
}

void LogEvent::TeamCreate(const std::string& teamId) {
    Track("Team_Create").Add("Team_ID", teamId).CommonAttr(true).Send(false);
}

void LogEvent::TeamJoin(const std::string& teamId) {
    Track("Team_Join").Add("Team_ID", teamId).Add("User_ID", rec::UserId()).CommonAttr(true).Send(false);
}

void LogEvent::TeamLeave(const std::string& teamId) {
    Track("Team_Leave").Add("Team_ID", teamId).Add("User_ID", rec::UserId()).CommonAttr(true).Send(false);
}

// Pressing join is not receiving energy: the receive counter stays.
void LogEvent::ApplyAddTeam(const std::string& teamId, const std::string& type) {
    Track("Team_In").Add("Team_ID", teamId).Add("Type", type).CommonAttr(true).Send(false);
}

void LogEvent::TeamLifeRequest(const std::string& teamId) {
    // LifeNum is the energy in the bag at the time of the call, here and in the two events below,
    // so it depends on whether the caller changes the bag before or after reporting.
    Track("Life_Request")
        .Add("Team_ID", teamId)
        .Add("LifeNum", rec::BagCount(PropID::Energy))
        .CommonAttr(true)
        .Send(false);
}

void LogEvent::TeamLifeHelp(const std::string& teamId, int HelpNum) {
    Track("Life_Help")
        .Add("Team_ID", teamId)
        .Add("LifeNum", rec::BagCount(PropID::Energy))
        .Add("HelpNum", HelpNum)
        .CommonAttr(true)
        .Send(false);
}

void LogEvent::TeamLifeReceive(const std::string& teamId) {
    // Counts this receipt in, as Level_Revive does with its total: a stored 2 is saved and sent as
    // 3. Without the tracking record ReceiveNum is 1.
    int received = 1;
    if (DB::Track) {
        received = DB::Track->TeamLifeReceive() + 1;
        DB::Track->TeamLifeReceive(received);
    }
    Track("Life_Receive")
        .Add("Team_ID", teamId)
        .Add("LifeNum", rec::BagCount(PropID::Energy))
        .Add("ReceiveNum", received)
        .CommonAttr(true)
        .Send(false);
}
