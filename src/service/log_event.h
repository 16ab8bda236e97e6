// LogEvent: every analytics report of the game. Track starts one event (a
// name and its properties, in the order they are added); Send delivers it
// to the analytics service, and Send(true) then to the attribution service
// and Firebase ("Level_Start" never reaches Firebase); SendAF alone skips
// the analytics service. User properties are an event with the empty name
// sent through UserSet, UserSetOnce or UserAdd:
//
//   LogEvent::I().Track("Shoping_Commodity_Click").Add("Commodity_ID", id).CommonAttr(true).Send(false);
//   LogEvent::I().Track("").Add("MaxLevel", 12).UserSet();
//   LogEvent::I().Level_Start(isRepeat);              // a catalogued event
//
// Each Track gives the event a builder of its own, so an event built while
// another is under way (a bag change reported in the middle of an event)
// leaves the first one as it was.
//
// The facade also keeps the attribution milestones (af_Level_7, ...), the
// first-day purchase report and the ad-revenue ladder; the catalogued
// methods read their values from the player records and, through the
// interfaces of log_event_neighbours.h, from the running level and the
// modules above. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/singleton.h"
#include "src/service/ad_impression_data.h"
#include "src/service/analytics_bridges.h"

// What the reports read of a store item (the store catalogue's StoreInfo):
// its name (the gift's or direct purchase's), platform product id and
// US-dollar price.
struct AnalyticsStoreItem {
    std::string Name;
    std::string ProductId;
    float UsDollor = 0;
};

class LogEvent : public Orvel::Singleton::Singleton<LogEvent> {
public:
    enum class TeamStatus { None = 0, Leader = 1, Member = 2, Player = 3 };
    static const char* TeamStatusName(TeamStatus status);

    static constexpr const char* AdPlatformName = "AdMob";
    static constexpr const char* CurrencyName = "USD";

    // One event under construction. Every call returns the builder, so
    // calls chain; Send may be followed by more sends of the same event.
    class Builder {
    public:
        Builder(LogEvent& owner, std::string name);

        const std::string& Name() const { return _keySend; }
        const AnalyticsDictionary& Properties() const { return _keyValuePairs; }

        // Puts one property; a key already there keeps its place and takes
        // the new value. Floats print as their shortest text ("4.99"); an
        // empty optional is null.
        Builder& Add(std::string_view key, const char* value);
        Builder& Add(std::string_view key, std::string_view value);
        Builder& Add(std::string_view key, const std::string& value);
        Builder& Add(std::string_view key, int32_t value);
        Builder& Add(std::string_view key, int64_t value);
        Builder& Add(std::string_view key, float value);
        Builder& Add(std::string_view key, double value);
        Builder& Add(std::string_view key, bool value);
        Builder& Add(std::string_view key, std::optional<double> value);
        Builder& Add(std::string_view key, const AnalyticsDictionary& value);

        // Analytics; with flag also SendAF.
        Builder& Send(bool flag);
        // Attribution, then Firebase unless the name is excluded.
        Builder& SendAF();
        Builder& UserSet();
        Builder& UserSetOnce();
        Builder& UserAdd();

        // Common groups.
        Builder& IsNew();
        // Level_ID: the highest passed level when flag, else the current level; then IsNew.
        Builder& CommonAttr(bool flag);
        Builder& CurrentLevel();
        Builder& MaxLevel();
        Builder& NowMoneyAndPropCount();
        Builder& ResourceVersion();
        Builder& CurrentUI();
        Builder& Ads_CommonAttr(const std::string& placement);
        Builder& AddGiftStall();

        // Groups and values of the level events (the running level).
        // CommonAttr(flag), OriginalLevelId, LevelSceneId: how the level
        // events after the start name their level.
        Builder& LevelIds(bool flag);
        Builder& OriginalLevelId();
        Builder& LevelSceneId();
        Builder& LevelStage();
        Builder& LevelGameType();
        Builder& AddGameType();
        Builder& DifficultyLevelAndId();
        Builder& DifficultyDetails();
        Builder& WinStreak();
        Builder& MainSceneSkinName();
        Builder& ModelResidual();
        Builder& GoldBlockNum();
        Builder& GoldBlockRemain();
        Builder& TimeRemain();
        Builder& ItemHint();
        Builder& ItemBack();

    private:
        void SendAF(const AndroidJsonObject& json);

        LogEvent* _owner;
        std::string _keySend;
        AnalyticsDictionary _keyValuePairs;
    };

    static LogEvent& I();
    LogEvent();

    Builder Track(std::string name);

    // Straight to the services; no flow of the game calls them.
    void SetSuperProperties(const AnalyticsDictionary& properties);
    void SetUserProperty(std::string_view name, std::string_view value);
    // Starts the analytics service's duration timer of a later event.
    void TimeEvent(std::string_view name);

    // The user property TeamStatus from the tracking record.
    void Init();

    // ---- milestones and attribution-only reports ----
    // "af_" + key always; "af_{key}_{value}" and "fb_{key}_{value}" when the
    // value is in the table (callback true for the fb text: not sent).
    void TrackArrayAF(const std::string& key, int value, std::span<const int> table,
                      const std::function<bool(const std::string&)>& callback = nullptr);
    void AF_Level(int level);
    void AF_Hint(int total);
    void AF_Back(int total);
    void AF_Revival(int total);
    void AF_AdRewardAD();
    void AF_InsertionADs();
    void AF_PurchaseSpecial(const AnalyticsStoreItem& storeInfo);
    void Ads_UnitRevenue(const std::string& network, const std::string& precision, float revenue,
                         const std::string& currencyCode);
    void AF_FirstLogin();

    // ---- levels ----
    void Level_Start(bool isRepeat);
    void Level_generate(int modelNum, bool isRepeat);
    void Level_Victory(bool isAll);
    void Level_Fail(int RemainTile, bool isTimeOut);
    void Level_Quit();
    void Level_Revive(const std::string& type, int count);
    void Level_GamePause();
    void Level_GamePauseClose(const std::string& type);
    void Level_ItemUnlock(const std::string& unlockType, const std::string& itemIds);

    // ---- ads ----
    void Ads_Click(const std::string& placement);
    void Ads_Suc(const std::string& placement);
    void Ads_Return(const std::string& placement, const std::string& adName);
    // Null data: nothing is reported.
    void Ads_Suc(const AdImpressionData* impressionData);
    void Ads_Interstitial(const std::string& place);
    void Ads_Interstitial(const AdImpressionData* impressionData);
    void Ads_Impression_FireBase(const AdImpressionData* data);
    void Ads_Impression_ThinkingAnalytics(const AdImpressionData* data);
    void Ads_NoAdsOpen(const std::string& place);
    void NoAds_Banner_Buy();

    // ---- economy and gifts ----
    void Deduct_Energy(int value);
    void Gift_Show(const AnalyticsStoreItem& storeInfo);
    void Gift_Click(const AnalyticsStoreItem& storeInfo);
    void Gift_Buy(const AnalyticsStoreItem& storeInfo);
    void HomeFrameOpen(const std::string& name, bool isInitiative);
    void StoreAdBox_Open(int adBoxNum);

    // ---- live-ops ----
    void Master_Pass_Open();
    void Master_Pass_Click(const std::string& buyType);
    void Master_Pass_Buy(const std::string& buyType);
    void Master_Pass_Reward(const std::string& ClaimNum, bool isFree);
    void Activity_Victories_Victory(int VictoryNum, int VictoryMaxNum);
    void Activity_Victories_Fail(int VictoryNum, int VictoryMaxNum);
    void Facebook_Share_Click(const std::string& postionType);
    void Facebook_Share_Jump(const std::string& postionType);
    void Facebook_Share_Reward(const std::string& postionType);
    void Star_League_Open();
    void Star_League_Activate();
    void Star_League_Reward(int ranklevel);
    void Endless_Treasure_Open();
    void Endless_Treasure_Commodity_Click();
    void Endless_Treasure_Commodity_Buy();
    void Endless_Treasure_Reward(bool isFree);
    void LevelBox_Reward(const std::string& rewardType, int boxLevel, const std::string& item);
    void ModelBox_Reward(const std::string& rewardType, int boxModel, const std::string& item);

    // ---- teams ----
    void setTeamStatus(TeamStatus newStatus);
    void TeamCreate(const std::string& teamId);
    void TeamJoin(const std::string& teamId);
    void TeamLeave(const std::string& teamId);
    void ApplyAddTeam(const std::string& teamId, const std::string& type);
    void TeamLifeRequest(const std::string& teamId);
    void TeamLifeHelp(const std::string& teamId, int HelpNum);
    void TeamLifeReceive(const std::string& teamId);

    // ---- tables ----
    const std::vector<std::string> sFirebaseAnalyticsExclusions{"Level_Start"};
    static constexpr std::array<int, 45> _AF_Level{
        1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,   19,   20,   25,   30,  35,
        40, 45, 50, 60, 70, 80, 90, 100, 130, 150, 180, 200, 250, 300, 400, 500, 800, 1000, 1200, 1500, 1800, 2100};
    static constexpr std::array<int, 23> _AF_AdRewardAD{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                        13, 14, 15, 16, 17, 18, 19, 20, 25, 40, 80};
    static constexpr std::array<int, 28> _AF_InsertionADs{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  14,
                                                          15, 16, 17, 18, 19, 20, 25, 30, 35, 40, 50, 80, 100, 150};
    static constexpr std::array<int, 4> _AF_PropCount{10, 15, 20, 25};
    static constexpr std::array<int, 4> _AF_Revival{10, 15, 20, 25};
    const std::vector<std::string> storeNames{"Remove Ads", "GOLD PIG", "Remove Ads Pack", "Novice Special Pack"};
    static constexpr std::array<float, 5> fUnitRevenueValue{0.05f, 0.1f, 0.2f, 0.3f, 0.4f};
    static constexpr std::array<const char*, 5> sUnitRevenueValue{"005", "01", "02", "03", "04"};
    // The finished ladder's mark; compared as a 32-bit float.
    static constexpr float kRevenueLadderDone = 0.41f;

private:
    friend class Builder;

    // The running level's game type, cached from the first level event
    // after Level_Start until the next one.
    std::string _levelGameType;
    std::vector<std::string> _gameTypes;
};
