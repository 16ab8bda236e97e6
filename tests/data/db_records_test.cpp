// The 22 records as DB creates them: their order, their stored defaults,
// what a local delete keeps, a second Init, and a restart.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/data/db.h"
#include "tests/data/records_support.h"
#include "tests/support/world.h"

namespace {

using recordtest::DiskEntries;
using recordtest::Entry;

// 2026-03-10 04:00:00 UTC, noon in Shanghai.
shelftest::World::Options Shanghai() {
    // The zone is fixed because the default of Team.askEnergyTime is a local time: 04:00 UTC plus
    // 8 hours is stored as 12:00:00+08:00. In another zone the table below would not match.
    shelftest::World::Options o;
    o.zone = "Asia/Shanghai";
    return o;
}

// The kind is compared along with the value, so a 0 stored as an integer and a 0 stored as text
// are different entries. Values are held as text, which makes a real zero read 0.0.
Entry I(const char* v) { return Entry{"integer", v}; }
Entry R(const char* v) { return Entry{"real", v}; }
Entry T(const char* v) { return Entry{"text", v}; }

// Every key a fresh set of records writes, with its stored kind and value.
const std::map<std::string, Entry>& FreshDefaults() {
    // Built once, at the first call, and then shared. Flags are integers 0 and 1, and 64-bit
    // numbers such as User.loginTimestamp are text. Lists and maps are JSON text, and so is a
    // date, which therefore carries its own quotes, while plain strings such as normal have none.
    // Two defaults come from the clock: Team.askEnergyTime, and Bag.energyRecoverCDStartUTCTime,
    // where 1773115200 is 2026-03-10 04:00:00 UTC in seconds. A new or renamed stored field needs
    // a row here, since the comparison runs in both directions.
    static const std::map<std::string, Entry> table = {
        {"Team.askEnergyTime", T("\"2026-03-10T12:00:00+08:00\"")},
        {"Team.addTeamTime", T("0")},
        {"AdRewardBox.timeStamp", T("0")},
        {"AdRewardBox.openLevel", I("0")},
        {"AdRewardBox.idList", T("[]")},
        {"Track.openAppCount", I("0")},
        {"Track.lastLoginDay", I("0")},
        {"Track.playDays", I("0")},
        {"Track.loginTime", T("")},
        {"Track.buyNum", I("0")},
        {"Track.buyInterval", T("")},
        {"Track.payTotalMoney", R("0.0")},
        {"Track.lastTaskID", I("-1")},
        {"Track.afAdRewardAD", I("0")},
        {"Track.afInsertionADs", I("0")},
        {"Track.adsRevenue", R("0.0")},
        {"Track.adsRevenueMax", R("0.0")},
        {"Track.lifetimeRevenue", R("0.0")},
        {"Track.consecutiveVictory", I("0")},
        {"Track.teamStatus", T("Player")},
        {"Track.teamLifeReceive", I("0")},
        {"StarActivity.starCount", I("0")},
        {"StarActivity.isAutoEjectedDialog", I("0")},
        {"StarActivity.currentIssues", I("-1")},
        {"StarActivity.rankLevelBig", I("1")},
        {"StarActivity.rankLevelSmall", I("1")},
        {"StarActivity.isGetReward", I("1")},
        {"StarActivity.isGetJoinReward", I("1")},
        {"StarActivity.players", T("[]")},
        {"StarActivity.addPointTime", I("-1")},
        {"StarActivity.isGetServerData", I("0")},
        {"StarRankingActivity.isAutoEjected", I("0")},
        {"StarRankingActivity.isReceived", I("1")},
        {"StarRankingActivity.isCanReceive", I("1")},
        {"StarRankingActivity.lastRefreshTime", T("")},
        {"StarRankingActivity.startTime", T("")},
        {"StarRankingActivity.endTime", T("")},
        {"StarRankingActivity.rewardIds", T("[]")},
        {"StarRankingActivity.aIStars", T("[]")},
        {"StarRankingActivity.aINames", T("[]")},
        {"StarRankingActivity.sumStar", I("0")},
        {"User.adFree", I("0")},
        {"User.isPayingUsers", I("0")},
        {"User.firstConsumeLv", I("0")},
        {"User.surReviveAdNum", I("0")},
        {"User.surHintAdNum", I("0")},
        {"User.surFreezeAdNum", I("0")},
        {"User.surFreeGoldNum", I("0")},
        {"User.surBackAdNum", I("0")},
        {"User.surRefreshAdNum", I("0")},
        {"User.adNumResetTime", T("")},
        {"User.bShowBackGuide", I("0")},
        {"User.totalConsume", R("0.0")},
        {"User.surMagnetAdNum", I("0")},
        {"User.needReducedDifficultLevel", I("0")},
        {"User.maxChallengedLevel", I("0")},
        {"User.maxPassedLevel", I("0")},
        {"User.MonthIssueSumStar", T("{}")},
        {"User.sumStar", I("0")},
        {"User.loginTimestamp", T("0")},
        {"User.payingUserEasyLevelStart", I("0")},
        {"User.payingUserEasyLevelEnd", I("0")},
        {"User.payingUserDifficultyReduce", I("0")},
        {"User.totalReviveCount", I("0")},
        {"User.totalHintUse", I("0")},
        {"User.totalBackUse", I("0")},
        {"User.isDifficultyLevelInit", I("0")},
        {"User.consecutiveFailTimes", I("0")},
        {"User.consecutiveFailReduceTimes", I("0")},
        {"User.difficultyLevel", I("1")},
        {"User.reviveTimes", I("0")},
        {"User.isGuideMoveShelf", I("0")},
        {"User.difficultyLoginFixLevelCount", I("0")},
        {"User.difficultyLoginFixCount", I("0")},
        {"User.difficultyLoginTimestamp", T("0")},
        {"User.levelFailCount", I("0")},
        {"User.isGuideStageIn", I("0")},
        {"ConsecutiveFailuresGift.consecutiveFailCount", I("0")},
        {"ConsecutiveFailuresGift.consecutiveFailTime", T("0")},
        {"ConsecutiveFailuresGift.consecutiveFailGear", I("0")},
        {"ConsecutiveFailuresGift.consecutiveFailPopCount", I("0")},
        {"Account.name", T("")},
        {"Account.email", T("")},
        {"Account.photoUrl", T("")},
        {"Account.providerid", T("")},
        {"Account.uid", T("")},
        {"Account.userid", T("")},
        {"Account.deviceid", T("")},
        {"Account.token", T("")},
        {"Account.loginPlatform", T("")},
        {"Account.defaultName", T("")},
        {"Account.backgroundIndex", I("1")},
        {"Account.popLoginTimes", I("0")},
        {"Account.isPopLoginBox", I("1")},
        {"Achieve.reachDatas", T("{}")},
        {"Achieve.achieveDatas", T("{}")},
        {"Achieve.tipsDatas", T("{}")},
        {"Bag.energyGainTime", T("")},
        {"Bag.energyUnlimitedTime", T("")},
        {"Bag.energyRecoverCDStartUTCTime", T("1773115200")},
        {"Bag.energyUnlimitedUTCTime", T("0")},
        {"Bag.isGetNoviceProp", I("0")},
        {"Bag.useNumTotal", T("{}")},
        {"Bag.prop.Money", I("0")},
        {"Bag.prop.Star", I("0")},
        {"Bag.prop.Energy", I("0")},
        {"Bag.prop.Hint", I("0")},
        {"Bag.prop.Back", I("0")},
        {"Bag.prop.Resurgence", I("0")},
        {"Tmp.playingLevel", I("0")},
        {"Tmp.totalRank", I("0")},
        {"Tmp.monthRank", I("0")},
        {"Tmp.showRankRedTip", I("0")},
        {"Tmp.renameCount", I("0")},
        {"TreasureChain.lastTimeOpenIssues", I("0")},
        {"TreasureChain.hasReceivedIndex", I("0")},
        {"TreasureChain.isAutoEjectedDialog", I("0")},
        {"Other.interstitialSucNum", I("0")},
        {"Other.pigBankGold", I("0")},
        {"Other.attrack", I("0")},
        {"Other.propGuidHintHandLevelCount", I("0")},
        {"Other.propGuidHintHandBeforeLevel", I("0")},
        {"Other.propGuidBackHandLevelCount", I("0")},
        {"Other.propGuidBackHandBeforeLevel", I("0")},
        {"Other.pigBankBuyCount", I("0")},
        {"Chest.id", I("0")},
        {"Chest.num", I("0")},
        {"Chest.isReceived", I("0")},
        {"Chest.isCompleted", I("0")},
        {"Chest.idLv", I("1")},
        {"StoreMultipleActivity.lastActivityStartTime", T("0")},
        {"StoreMultipleActivity.storeItemBuyCount", T("{}")},
        {"StoreMultipleActivity.isActivityPushed", I("0")},
        {"VictoriesActivity.highestVictoryNum", I("0")},
        {"VictoriesActivity.receivedChests", T("[]")},
        {"VictoriesActivity.isReceivedEnergy", I("0")},
        {"VictoriesActivity.startTime", T("0")},
        {"VictoriesActivity.currentProgress", I("0")},
        {"VictoriesActivity.maxProgress", I("0")},
        {"VictoriesActivity.groupIndex", I("0")},
        {"VictoriesActivity.windowPopPreStart", I("0")},
        {"VictoriesActivity.windowPopStarted", I("0")},
        {"AdsData.revivalByAd", I("0")},
        {"AdsData.buyHintByAd", I("0")},
        {"AdsData.buyReverByAd", I("0")},
        {"AdsData.openAppCount", I("0")},
        {"AdsData.lastLoginDay", I("0")},
        {"AdsData.playDays", I("0")},
        {"AdsData.loginTime", T("")},
        {"AdsData.rewardAdvertisingNumber", I("0")},
        {"AdsData.interstitialAdvertisingNumber", I("0")},
        {"AdsData.bannerAdvertisingNumber", I("0")},
        {"AdsData.adFreeGoldUtcTime", T("0")},
        {"AdsData.adFreeGoldUtcDay", T("0")},
        {"AdsData.adFreeGoldTimes", I("0")},
        {"AdsData.noAdsPopShowTimes", I("0")},
        {"AdsData.noAdsGamePopNextShowTimes", T("0")},
        {"AdsData.noAdsSettlementPopNextShowTimes", T("0")},
        {"BattlePass.unlockLevel", I("-1")},
        {"BattlePass.keyCount", I("0")},
        {"BattlePass.gottenIds", T("{}")},
        {"BattlePass.openTime", T("0")},
        {"BattlePass.sendTeamReward", I("0")},
        {"BattlePass.isBought", I("0")},
        {"BattlePass.isGetUltimateReward", I("0")},
        {"BattlePass.isBeenGuided", I("0")},
        {"BattlePass.rewardsPool", I("-1")},
        {"BattlePass.shortIssue", I("0")},
        {"GiftStalls.currentGrade", I("0")},
        {"GiftStalls.gradeFreshTime", T("0")},
        {"GiftStalls.buyCount", I("0")},
        {"GiftStalls.recordStoreIndexData", T("[]")},
        {"GiftStalls.highGradeNormalPool", T("[]")},
        {"GiftStalls.lowGradeNormalPool", T("[]")},
        {"GiftStalls.highGradeRandomPool", T("[]")},
        {"GiftStalls.lowGradeRandomPool", T("[]")},
        {"GiftStalls.currentHighGradeGift", I("0")},
        {"GiftStalls.currentLowGradeGift", I("0")},
        {"GiftStalls.highGiftShownTimestamp", T("0")},
        {"GiftStalls.lowGiftShownTimestamp", T("0")},
        {"GiftStalls.highGradeBoxPop", I("0")},
        {"GiftStalls.lowGradeBoxPop", I("0")},
        {"GiftStalls.giftRefreshDate", I("0")},
        {"GiftStalls.levelGiftPool", T("[]")},
        {"GiftStalls.currentLevelGift", I("0")},
        {"GiftStalls.levelGiftShownTimestamp", T("0")},
        {"GiftStalls.propGiftShowTimes", I("0")},
        {"GiftStalls.propGiftCDLevelTimes", I("0")},
        {"GiftStalls.propGiftRefreshTimestamp", T("0")},
        {"Settings.languageid", T("")},
        {"Settings.bMusic", I("1")},
        {"Settings.bSound", I("1")},
        {"Settings.bVibrate", I("1")},
        {"Settings.useTheme", I("0")},
        {"Settings.theme", T("normal")},
        {"Booster.curGear", I("0")},
        {"GoldBlock.goldBlockCount", I("0")},
        {"GoldBlock.isAutoEjectedDialog", I("0")},
        {"GoldBlock.goldBlockActivityLevel", I("1")},
        {"GoldBlock.lastTimeOpenIssues", I("0")},
        {"GoldBlock.goldBlockCountInActivity", I("0")},
        {"GoldBlock.goldBlockLeveIsRandom", I("0")},
    };
    return table;
}

// Copies the names in the registry's own order, so the result can be compared with kOrder and does
// not depend on the registry afterwards.
std::vector<std::string> RegisteredNames() {
    std::vector<std::string> names;
    auto& records = DB::Servlet().DictCls();
    for (auto it = records.begin(); it != records.end(); ++it) names.push_back(it->first);
    return names;
}

// The expected order of registration, compared element by element. A record added to DB needs its
// name at the matching place here.
const std::vector<std::string> kOrder = {"Team",
                                         "AdRewardBox",
                                         "Track",
                                         "StarActivity",
                                         "StarRankingActivity",
                                         "User",
                                         "ConsecutiveFailuresGift",
                                         "Account",
                                         "Achieve",
                                         "Bag",
                                         "Tmp",
                                         "TreasureChain",
                                         "Other",
                                         "Chest",
                                         "StoreMultipleActivity",
                                         "VictoriesActivity",
                                         "AdsData",
                                         "BattlePass",
                                         "GiftStalls",
                                         "Settings",
                                         "Booster",
                                         "GoldBlock"};

TEST(DBRecords, FreshDefaultsOfEveryRecordAsStored) {
    // The default zone of the world would not do here, as the table holds a local time with its
    // offset.
    shelftest::World w(Shanghai());
    ASSERT_TRUE(DB::Init());
    EXPECT_EQ(RegisteredNames(), kOrder);
    // Writes the untouched defaults out, so the device holds an entry even for fields that no
    // setter has changed.
    DB::Servlet().WriteLocalDataAll();

    std::map<std::string, Entry> disk = DiskEntries(w.dataDir());
    // First direction: each row of the table must be on the device with the same kind and value.
    // The loop after it checks the reverse, that the device holds nothing the table does not know.
    for (const auto& [key, expected] : FreshDefaults()) {
        auto it = disk.find(key);
        if (it == disk.end()) {
            // Records the failure and goes on, so one run lists the missing keys together instead
            // of ending at the first.
            ADD_FAILURE() << key << " is not stored";
            continue;
        }
        EXPECT_EQ(it->second, expected) << key << " holds " << it->second.kind << " " << it->second.value;
    }
    // None fields (Bag.prop, Bag.useNum, User.sumStarLevel, User.monthIssue,
    // Tmp.firstDay) and nothing else stay off the device.
    for (const auto& [key, entry] : disk) {
        // Also catches a field that should stay in memory but has begun to be stored.
        EXPECT_TRUE(FreshDefaults().count(key)) << "unexpected key " << key << " = " << entry.value;
    }
}

TEST(DBRecords, LocalDeleteKeepsOnlyPermanentKeys) {
    shelftest::World w;
    ASSERT_TRUE(DB::Init());
    // Puts a full set of entries on the device first; without it the delete would have little to
    // remove and the check would prove little.
    DB::Servlet().WriteLocalDataAll();
    // The three values differ from their defaults of 1, 0 and absent, so memory that was reset by
    // the delete would show. The first belongs to a key that is kept, the other two to keys that
    // are removed.
    DB::Settings->BMusic(false);
    DB::TreasureChain->HasReceivedIndex(4);
    DB::Bag->SetProp("ExtraTime", 2);

    DB::Servlet().DelLocalDataAll();

    // The keys a local delete leaves in place. A set is used because the order does not matter,
    // and the later comparison for equality fails both when one of these is deleted and when
    // another key survives.
    const std::set<std::string> permanent = {"Account.token",
                                             "Account.loginPlatform",
                                             "Account.backgroundIndex",
                                             "StarActivity.players",
                                             "StarRankingActivity.isAutoEjected",
                                             "StarRankingActivity.isReceived",
                                             "StarRankingActivity.isCanReceive",
                                             "StarRankingActivity.lastRefreshTime",
                                             "StarRankingActivity.startTime",
                                             "StarRankingActivity.endTime",
                                             "StarRankingActivity.rewardIds",
                                             "StarRankingActivity.aIStars",
                                             "StarRankingActivity.aINames",
                                             "StarRankingActivity.sumStar",
                                             "Other.interstitialSucNum",
                                             "Other.attrack",
                                             "AdsData.openAppCount",
                                             "AdsData.lastLoginDay",
                                             "AdsData.playDays",
                                             "AdsData.loginTime",
                                             "AdsData.rewardAdvertisingNumber",
                                             "AdsData.interstitialAdvertisingNumber",
                                             "AdsData.bannerAdvertisingNumber",
                                             "Settings.languageid",
                                             "Settings.bMusic",
                                             "Settings.bSound",
                                             "Settings.bVibrate",
                                             "Settings.useTheme",
                                             "Settings.theme"};
    // Memory is untouched.
    EXPECT_FALSE(DB::Settings->BMusic());
    // The stored entry is gone, yet the record still answers 4: the delete works on the device and
    // does not reset fields.
    EXPECT_EQ(DB::TreasureChain->HasReceivedIndex(), 4);
    EXPECT_EQ(DB::Bag->GetProp(PropID::ExtraTime), 2);

    // Read after the memory checks, since DiskEntries closes the store to look at what it wrote.
    std::map<std::string, Entry> disk = DiskEntries(w.dataDir());
    std::set<std::string> left;
    for (const auto& entry : disk) left.insert(entry.first);
    EXPECT_EQ(left, permanent);
    // The kept entry still holds the changed value 0, not the default 1, so the delete neither
    // removed it nor wrote it anew.
    EXPECT_EQ(disk["Settings.bMusic"], I("0"));
}

TEST(DBRecords, SecondInitReportsTheDuplicateAndKeepsTheRecords) {
    shelftest::World w;
    // Caught from before the first Init, so the count of one line further down also proves that
    // the first Init logged nothing.
    auto logs = recordtest::CatchLogs();
    ASSERT_TRUE(DB::Init());
    // The addresses are kept to tell later whether the records are the same objects or new ones
    // with equal contents.
    DataCenter::Team* team = DB::Team;
    DataCenter::User* user = DB::User;
    // A value other than the default 0, which would be lost if the failed Init replaced the
    // record.
    DB::User->MaxPassedLevel(7);

    // The names are still registered, so the call fails. It must leave the pointers, the values
    // and the registry as they were.
    EXPECT_FALSE(DB::Init());

    // One line, although all 22 names are taken; it names Team, the first in the order. ASSERT is
    // used because the next lines index into the list.
    ASSERT_EQ(logs->lines.size(), 1u);
    EXPECT_NE(logs->lines[0].find("Error"), std::string::npos);
    EXPECT_NE(logs->lines[0].find("a record named Team is already registered"), std::string::npos) << logs->lines[0];
    EXPECT_EQ(DB::Team, team);
    EXPECT_EQ(DB::User, user);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 7);
    EXPECT_EQ(RegisteredNames(), kOrder);

    // After a clear the old records stay readable until Init makes new ones,
    // read back from the device.
    DB::Clear();
    // Clear empties the registry, but the pointers in DB still lead to the old records, which must
    // therefore stay alive until the next Init.
    EXPECT_TRUE(RegisteredNames().empty());
    ASSERT_EQ(DB::User, user);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 7);
    ASSERT_TRUE(DB::Init());
    // The old record has to exist while its successor is created; had it been freed first, the new
    // one could have received the same address and the check would mean nothing.
    EXPECT_NE(DB::User, user);
    // Init alone gives defaults, although the device holds 7. LoadLocalData is the separate step
    // that brings the value back, so code that needs stored values has to call both, in this
    // order.
    EXPECT_EQ(DB::User->MaxPassedLevel(), 0);
    DB::Servlet().LoadLocalData();
    EXPECT_EQ(DB::User->MaxPassedLevel(), 7);
}

// Values of every kind, written by the setters, come back after a restart
// (a fresh store opened on the same folder and fresh records).
TEST(DBRecords, RestartReadsEveryKindBack) {
    shelftest::World w(Shanghai());
    ASSERT_TRUE(DB::Init());
    // One value for each stored kind: text, a real, a flag, a 64-bit number, maps with text and
    // with number keys, lists of objects and of strings, and a local date. WriteLocalDataAll is
    // not called, so each change has to store itself.
    DB::Account->Name("Mia");
    DB::User->TotalConsume(4.99f);
    DB::User->IsPayingUsers(true);
    // Too large for 32 bits, so a field cut down to an int on the way to the device or back would
    // be noticed.
    DB::User->LoginTimestamp(1773115200123LL);
    DB::User->SetMonthIssueSumStar("2026-03", 12);
    DB::BattlePass->SetGottenIds(5, 3);
    // Changes the list in place and not through a setter of the record, so Add itself has to store
    // the list.
    DB::StarActivity->Players.Add(PlayerInfo{"Ann", 40});
    DB::StarRankingActivity->AINames.Add("Bo");
    DB::Achieve->SetTipsData(7, true);
    // One hour on, so the time written is 13:00 local. Without the step it would equal the 12:00
    // default of a fresh record, and a failed read could pass.
    w.clock().AdvanceMs(3'600'000);
    DB::Team->AskEnergyTime(DataCenter::LocalNowDateTime());

    DiskEntries(w.dataDir());  // closes the store
    DB::Clear();
    // Init has to come before the load, because the load fills the records that Init has just
    // registered. Clear before it makes the names free again.
    ASSERT_TRUE(DB::Init());
    DB::Servlet().LoadLocalData();

    EXPECT_EQ(DB::Account->Name(), "Mia");
    // Compared with a tolerance, as 4.99 has no exact binary form and passes through the stored
    // real.
    EXPECT_FLOAT_EQ(DB::User->TotalConsume(), 4.99f);
    EXPECT_TRUE(DB::User->IsPayingUsers());
    EXPECT_EQ(DB::User->LoginTimestamp(), 1773115200123LL);
    EXPECT_EQ(DB::User->GetMonthIssueSumStar("2026-03"), 12);
    // The first argument of SetGottenIds is the key and the second the value. The key is a number
    // in memory but a text in the stored JSON, so it has to be turned back when read.
    EXPECT_EQ(DB::BattlePass->GottenIds().at(5), 3);
    // Stops the test when the list is empty, since the next line reads element 0.
    ASSERT_EQ(DB::StarActivity->Players.Count(), 1);
    EXPECT_EQ(DB::StarActivity->Players[0], (PlayerInfo{"Ann", 40}));
    EXPECT_EQ(DB::StarRankingActivity->AINames.Get(), (std::vector<std::string>{"Bo"}));
    EXPECT_TRUE(DB::Achieve->GetTipsData(7));
    EXPECT_EQ(DB::Team->AskEnergyTime().time.hour, 13);
    // The kind has to survive too: the stored text carries an offset, yet the value must come back
    // as a local time.
    EXPECT_EQ(DB::Team->AskEnergyTime().kind, DataCenter::DateTime::Kind::Local);
}

// What a field keeps when its stored entry does not fit it.
TEST(DBRecords, StoredValuesThatDoNotFitLeaveTheField) {
    shelftest::World w;
    ASSERT_TRUE(DB::Init());
    // Writes go straight to the store from here on, past the records, so memory keeps its defaults
    // while the device holds the odd entries.
    engine::PrefStore& prefs = engine::Service<engine::PrefStore>::Get();
    // The default of this flag is true, so the false found below shows that 2 was read and taken
    // as false, not that the entry was skipped.
    prefs.SetInt("Settings.bMusic", 2);  // only 1 is true
    prefs.SetInt("Settings.bSound", 1);
    prefs.SetString("User.maxPassedLevel", "12");          // text where an int belongs
    prefs.SetString("BattlePass.gottenIds", "{\"x\":1}");  // key is no number
    // Well-formed JSON text, but no date, so the failure lies in reading the date and not in the
    // JSON.
    prefs.SetString("Team.askEnergyTime", "\"yesterday\"");
    // The opposite mismatch to maxPassedLevel: a number where the text of a list belongs.
    prefs.SetInt("StarActivity.players", 3);
    // The setter gives memory a value of its own, and the next line then spoils just the device
    // copy. The field can thus show whether a failed read keeps the present contents or empties
    // them.
    DB::User->SetMonthIssueSumStar("2026-02", 4);  // memory and device
    prefs.SetString("User.MonthIssueSumStar", "{broken");
    // Taken before the load, because the default comes from the clock and the test has no fixed
    // text to compare with.
    DataCenter::DateTime before = DB::Team->AskEnergyTime();

    DB::Servlet().LoadLocalData();

    EXPECT_FALSE(DB::Settings->BMusic());
    EXPECT_TRUE(DB::Settings->BSound());
    // The text 12 is not converted to a number, although it would parse as one; the field keeps
    // its default 0.
    EXPECT_EQ(DB::User->MaxPassedLevel(), 0);
    EXPECT_TRUE(DB::BattlePass->GottenIds().empty());
    // The broken JSON leaves the 4 set above in memory: a failed read does not clear the map
    // first.
    EXPECT_EQ(DB::User->GetMonthIssueSumStar("2026-02"), 4);
    // Holds the time from before the load, neither an empty date nor a new reading of the clock.
    EXPECT_EQ(DB::Team->AskEnergyTime(), before);
    EXPECT_EQ(DB::StarActivity->Players.Count(), 0);
}

}  // namespace
