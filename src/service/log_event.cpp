/*
 * Builds analytics events and passes them to several SDKs. Track returns a Builder that gathers
 * key-value pairs until a closing call submits them: Send for ThinkingAnalytics, SendAF for
 * AppsFlyer and, unless excluded, Firebase, or one of the User calls for user properties.
 * Attribute methods fill in game state from fact services, records and the DB pointers, with
 * defaults where a pointer is null. Milestone methods add a second event when a count matches a
 * table entry, and ad revenue climbs a ladder whose next rung is stored between calls.
 */
#include "src/service/log_event.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/service.h"
#include "engine/json/json.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/service/log_event_neighbours.h"
#include "src/service/log_event_records.h"

namespace {

namespace rec = log_event_records;

const ILevelFacts& Level() { return engine::Service<ILevelFacts>::Get(); }
const IDifficultyFacts& Difficulty() { return engine::Service<IDifficultyFacts>::Get(); }
const IGoldBlockFacts& GoldBlocks() { return engine::Service<IGoldBlockFacts>::Get(); }

// The shortest plain decimal text that reads back as the same float
// ("4.99", "100"), never an exponent.
std::string PlainFloatText(float value) {
    // NaN and the infinities have no decimal digits, so they take the JSON helper's text.
    if (!std::isfinite(value)) return engine::json::FloatText(value);
    // Enough for a finite float in fixed form: the largest has 39 digits, and the tiniest stay
    // under 50 characters.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : engine::json::FloatText(value);
}

// Whole seconds with the fraction dropped (toward zero); 0 for NaN.
int WholeSeconds(float seconds) {
    // Only NaN differs from itself.
    if (!(seconds == seconds)) return 0;
    // Casting a float outside int's range is undefined, so both ends are clamped first. As a float
    // this constant rounds up to 2147483648, which makes >= catch the first value that no longer
    // fits.
    if (seconds >= 2147483647.0f) return std::numeric_limits<int>::max();
    if (seconds <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(seconds);
}

}  // namespace

const char* LogEvent::TeamStatusName(TeamStatus status) {
    switch (status) {
        case TeamStatus::None:
            return "None";
        case TeamStatus::Leader:
            return "Leader";
        case TeamStatus::Member:
            return "Member";
        case TeamStatus::Player:
            return "Player";
    }
    // Reached only by a value outside the enumerators, such as a number cast to TeamStatus.
    return "None";
}

LogEvent& LogEvent::I() { return Instance(); }

// AddGameType puts at most one tag into this reused vector, so it need not grow later.
LogEvent::LogEvent() { _gameTypes.reserve(1); }

// The builder keeps a pointer to this object for its caches and exclusions. The name may be empty
// when the chain ends in a User call, which submits the pairs alone.
LogEvent::Builder LogEvent::Track(std::string name) { return Builder(*this, std::move(name)); }

void LogEvent::SetSuperProperties(const AnalyticsDictionary& properties) {
    ThinkingAnalyticsSDK::SetSuperProperties(properties);
}

void LogEvent::SetUserProperty(std::string_view name, std::string_view value) {
    FirebaseSDK::SetUserProperty(name, value);
}

void LogEvent::TimeEvent(std::string_view name) { ThinkingAnalyticsSDK::TimeEvent(name); }

void LogEvent::Init() {
    // DB::Track may be null, and the status is then reported as "Player".
    Track("").Add("TeamStatus", DB::Track ? DB::Track->TeamStatus() : std::string("Player")).UserSet();
}

// ---- builder ----

LogEvent::Builder::Builder(LogEvent& owner, std::string name)
    : _owner(&owner), _keySend(std::move(name)), _keyValuePairs(AnalyticsDictionary::object()) {
    // get_ref needs the value to be an object already, which the initialiser ensures. Twenty is
    // room made in advance, not a limit.
    _keyValuePairs.get_ref<AnalyticsDictionary::object_t&>().reserve(20);
}

// Without this overload a string literal would choose the bool one, because pointer to bool is a
// standard conversion and string_view a user-defined one. Null is sent as empty text.
LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, const char* value) {
    return Add(key, std::string_view(value ? value : ""));
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, std::string_view value) {
    // Adding a key again replaces its earlier value, in this and the other overloads.
    _keyValuePairs[std::string(key)] = std::string(value);
    return *this;
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, const std::string& value) {
    _keyValuePairs[std::string(key)] = value;
    return *this;
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, int32_t value) {
    _keyValuePairs[std::string(key)] = value;
    return *this;
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, int64_t value) {
    _keyValuePairs[std::string(key)] = value;
    return *this;
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, float value) {
    // Plain widening to double would turn 4.99f into 4.98999977..., so floats go through the JSON
    // helper.
    _keyValuePairs[std::string(key)] = engine::json::FloatValue(value);
    return *this;
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, double value) {
    _keyValuePairs[std::string(key)] = value;
    return *this;
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, bool value) {
    _keyValuePairs[std::string(key)] = value;
    return *this;
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, std::optional<double> value) {
    if (value) {
        _keyValuePairs[std::string(key)] = *value;
    } else {
        // An absent value is written as an explicit JSON null, so the key still appears in the
        // event.
        _keyValuePairs[std::string(key)] = nullptr;
    }
    return *this;
}

LogEvent::Builder& LogEvent::Builder::Add(std::string_view key, const AnalyticsDictionary& value) {
    _keyValuePairs[std::string(key)] = value;
    return *this;
}

// Builds the Android JSON object once and shares it between the SDKs; flag adds AppsFlyer and
// Firebase. The pairs are kept, so the same builder can be extended and sent again.
LogEvent::Builder& LogEvent::Builder::Send(bool flag) {
    const AndroidJsonObject json(_keyValuePairs);
    ThinkingAnalyticsSDK::Track(_keySend, json);
    if (flag) SendAF(json);
    return *this;
}

LogEvent::Builder& LogEvent::Builder::SendAF() {
    SendAF(AndroidJsonObject(_keyValuePairs));
    return *this;
}

void LogEvent::Builder::SendAF(const AndroidJsonObject& json) {
    AppsflyerSDK::SendEvent(_keySend, json);
    const auto& excluded = _owner->sFirebaseAnalyticsExclusions;
    // The exclusions hold back Firebase only, after AppsFlyer has had the event. They match the
    // whole name, case included.
    if (std::find(excluded.begin(), excluded.end(), _keySend) == excluded.end()) FirebaseSDK::LogEvent(_keySend, json);
}

// Submits the pairs without the event name; UserSetOnce and UserAdd do the same.
LogEvent::Builder& LogEvent::Builder::UserSet() {
    ThinkingAnalyticsSDK::UserSet(_keyValuePairs);
    return *this;
}

LogEvent::Builder& LogEvent::Builder::UserSetOnce() {
    ThinkingAnalyticsSDK::UserSetOnce(_keyValuePairs);
    return *this;
}

LogEvent::Builder& LogEvent::Builder::UserAdd() {
    ThinkingAnalyticsSDK::UserAdd(_keyValuePairs);
    return *this;
}

// True only for a play-day count of exactly 1; a count of 0 gives false too.
LogEvent::Builder& LogEvent::Builder::IsNew() { return Add("IsNew", rec::PlayDays() == 1); }

// flag selects the highest passed level instead of the current one. Both go under Level_ID, as in
// CurrentLevel and MaxLevel, so the last of these calls in a chain decides the value.
LogEvent::Builder& LogEvent::Builder::CommonAttr(bool flag) {
    Add("Level_ID", flag ? rec::MaxPassedLevel() : rec::CurrentLevel());
    return IsNew();
}

LogEvent::Builder& LogEvent::Builder::CurrentLevel() { return Add("Level_ID", rec::CurrentLevel()); }

LogEvent::Builder& LogEvent::Builder::MaxLevel() { return Add("Level_ID", rec::MaxPassedLevel()); }

LogEvent::Builder& LogEvent::Builder::NowMoneyAndPropCount() {
    Add("NowItemHint", rec::BagCount(PropID::Hint));
    Add("NowItemBack", rec::BagCount(PropID::Back));
    return Add("NowGoldNum", rec::BagCount(PropID::Money));
}

LogEvent::Builder& LogEvent::Builder::ResourceVersion() {
    // Existing may give null, and the version is then sent as 0.
    const auto* abm = Orvel::AssetBundles::AssetBundleManager::Existing();
    return Add("ResourceVersion", abm ? abm->VersionNumber() : 0);
}

LogEvent::Builder& LogEvent::Builder::CurrentUI() {
    const IScreenFacts& screens = engine::Service<IScreenFacts>::Get();
    // The order is the priority: with layers 3 and 0 both visible, the content of layer 3 is
    // reported.
    for (int layer : {3, 1, 0}) {
        if (screens.IsLayerVisible(layer)) return Add("OpenUI", screens.CurrentContentName(layer));
    }
    return Add("OpenUI", "Unknown");
}

LogEvent::Builder& LogEvent::Builder::Ads_CommonAttr(const std::string& placement) {
    Add("AdsType", placement);
    CurrentUI();
    return IsNew();
}

LogEvent::Builder& LogEvent::Builder::AddGiftStall() {
    return Add("GiftStall", DB::GiftStalls ? DB::GiftStalls->CurrentGrade() : 0);
}

LogEvent::Builder& LogEvent::Builder::LevelIds(bool flag) { return CommonAttr(flag).OriginalLevelId().LevelSceneId(); }

LogEvent::Builder& LogEvent::Builder::OriginalLevelId() { return Add("OriginalLevel_ID", Level().LevelDataId()); }

LogEvent::Builder& LogEvent::Builder::LevelSceneId() { return Add("LevelScene", Level().LevelSceneId()); }

// Shifted by one, so stage 0 is sent as 1.
LogEvent::Builder& LogEvent::Builder::LevelStage() { return Add("LevelStage", Level().CurrentStage() + 1); }

LogEvent::Builder& LogEvent::Builder::LevelGameType() {
    // The text lives in the LogEvent and is shared by its builders. While it is non-empty the
    // level is not asked again, so a change of level shows only after the string has been emptied.
    std::string& cached = _owner->_levelGameType;
    // IsMoreStage is asked only when there is a game; without one the result is "Normal".
    if (cached.empty()) cached = Level().HasGame() && Level().IsMoreStage() ? "InLevel" : "Normal";
    return Add("LevelGameType", cached);
}

LogEvent::Builder& LogEvent::Builder::AddGameType() {
    std::vector<std::string>& tags = _owner->_gameTypes;
    // The vector is reused between calls, so tags from the previous event have to go first.
    tags.clear();
    if (Level().AnyHiddenShelf()) tags.emplace_back("Hide");
    if (tags.empty()) return Add("GameType", "Default");
    std::string joined;
    for (const std::string& t : tags) {
        // The separator goes in front of each tag but the first: one tag gives "Hide", and two
        // would be joined as "A|B".
        if (!joined.empty()) joined += "|";
        joined += t;
    }
    return Add("GameType", joined);
}

// Both paths write the same four keys, so events have the same shape with or without a difficulty
// row.
LogEvent::Builder& LogEvent::Builder::DifficultyLevelAndId() {
    const IDifficultyFacts& d = Difficulty();
    if (d.HasDifficultyRow()) {
        Add("DifficultyLevel", d.LevelIndex());
        Add("DifficultyId", d.DifficultyId());
        Add("LevelDifficultyType", d.IsLoginFix() ? "DifficultyLoginFix" : "Normal");
        return Add("UserDifficultyLevel", DB::User ? DB::User->DifficultyLevel() : 0);
    }
    Add("DifficultyLevel", 0);
    Add("DifficultyId", 0);
    Add("LevelDifficultyType", "Normal");
    return Add("UserDifficultyLevel", 0);
}

LogEvent::Builder& LogEvent::Builder::DifficultyDetails() {
    std::optional<std::string> normal;
    if (Difficulty().HasDifficultyRow()) normal = Level().StashWeights(false);
    // No row, or no weights for the normal case, makes both details "None"; the push weights are
    // not even asked for.
    if (!normal) {
        Add("DifficultyDetailsNormal", "None");
        return Add("DifficultyDetailsPush", "None");
    }
    Add("DifficultyDetailsNormal", *normal);
    std::optional<std::string> push;
    // Push weights are requested only when there is a single shelf, and are "None" otherwise.
    if (Level().AnySingleShelf()) push = Level().StashWeights(true);
    return Add("DifficultyDetailsPush", push ? *push : std::string("None"));
}

LogEvent::Builder& LogEvent::Builder::WinStreak() {
    return Add("WinStreak", DB::Track ? DB::Track->ConsecutiveVictory() : 0);
}

LogEvent::Builder& LogEvent::Builder::MainSceneSkinName() {
    return Add("MainSceneSkinName", engine::Service<IHomeBackgroundFacts>::Get().MainSceneSkinName());
}

LogEvent::Builder& LogEvent::Builder::ModelResidual() { return Add("ModelResidual", Level().TotalProductCount()); }

LogEvent::Builder& LogEvent::Builder::GoldBlockNum() { return Add("GoldBlockNum", GoldBlocks().AllGoldBlockCount()); }

LogEvent::Builder& LogEvent::Builder::GoldBlockRemain() {
    // With 10 blocks in all and 3 collected, 7 is sent.
    return Add("GoldBlockRemain", GoldBlocks().AllGoldBlockCount() - GoldBlocks().CollectCount());
}

// The fraction is dropped, so 59.9 seconds left is sent as 59.
LogEvent::Builder& LogEvent::Builder::TimeRemain() { return Add("TimeRemain", WholeSeconds(Level().Timer())); }

// Reports the use count, unlike NowItemHint, which carries the bag count.
LogEvent::Builder& LogEvent::Builder::ItemHint() { return Add("ItemHint", rec::UseCount(PropID::Hint)); }

LogEvent::Builder& LogEvent::Builder::ItemBack() { return Add("ItemBack", rec::UseCount(PropID::Back)); }

// ---- milestones ----

void LogEvent::TrackArrayAF(const std::string& key, int value, std::span<const int> table,
                            const std::function<bool(const std::string&)>& callback) {
    // The plain event goes out on each call. With key "hint" and value 5, AppsFlyer gets af_hint,
    // and if the table holds 5, af_hint_5 as well; Facebook gets fb_hint and fb_hint_5.
    Track("af_" + key).Add(key, value).SendAF();
    FacebookSDK::LogAppEvent("fb_" + key);
    // Matches exact values only, so a count that jumps over a table entry sends no milestone for
    // it.
    if (std::find(table.begin(), table.end(), value) == table.end()) return;
    const std::string number = std::to_string(value);
    Track("af_" + key + "_" + number).Add(key, value).SendAF();
    const std::string fb = "fb_" + key + "_" + number;
    // A callback that returns true takes over the Facebook milestone; the AppsFlyer one has
    // already gone out.
    if (callback && callback(fb)) return;
    FacebookSDK::LogAppEvent(fb);
}

void LogEvent::AF_Level(int level) { TrackArrayAF("Level", level, _AF_Level); }
void LogEvent::AF_Hint(int total) { TrackArrayAF("hint", total, _AF_PropCount); }
void LogEvent::AF_Back(int total) { TrackArrayAF("back", total, _AF_PropCount); }
void LogEvent::AF_Revival(int total) { TrackArrayAF("revival", total, _AF_Revival); }

// Counts this ad, stores the new total and then reports it: a stored 4 becomes 5 and 5 is sent.
// Without ad data nothing is stored and the count is 1.
void LogEvent::AF_AdRewardAD() {
    int count = 1;
    if (DB::AdsData) {
        count = DB::AdsData->RewardAdvertisingNumber() + 1;
        DB::AdsData->RewardAdvertisingNumber(count);
    }
    TrackArrayAF("AdRewardAD", count, _AF_AdRewardAD);
}

// Same steps as AF_AdRewardAD, with the interstitial counter and its own table.
void LogEvent::AF_InsertionADs() {
    int count = 1;
    if (DB::AdsData) {
        count = DB::AdsData->InterstitialAdvertisingNumber() + 1;
        DB::AdsData->InterstitialAdvertisingNumber(count);
    }
    TrackArrayAF("InsertionADs", count, _AF_InsertionADs);
}

void LogEvent::AF_PurchaseSpecial(const AnalyticsStoreItem& storeInfo) {
    // Reports purchases made on play day 1 only, and only of items whose name is listed.
    if (rec::PlayDays() != 1) return;
    if (std::find(storeNames.begin(), storeNames.end(), storeInfo.Name) == storeNames.end()) return;
    const std::string name = "af_" + storeInfo.Name + "_" + PlainFloatText(storeInfo.UsDollor);
    // The name is also the parameter key: an item X at 4.99 sends af_X_4.99 with the price under
    // that same key.
    Track(name).Add(name, storeInfo.UsDollor).SendAF();
}

void LogEvent::Ads_UnitRevenue(const std::string& /*network*/, const std::string& /*precision*/, float revenue,
                               const std::string& currencyCode) {
    DataCenter::Track* track = DB::Track;
    if (!track) return;
    // Added before the ladder is looked at, so the total keeps growing after the last rung.
    track->AdsRevenue(track->AdsRevenue() + revenue);
    float next = track->AdsRevenueMax();
    // An exact comparison works because the stored value is the constant itself, not a computed
    // sum.
    if (next == kRevenueLadderDone) return;
    // Zero means the ladder has not been started, so the first rung becomes the target.
    if (next == 0.0f) {
        next = fUnitRevenueValue[0];
        track->AdsRevenueMax(next);
    }
    const float total = track->AdsRevenue();
    if (total < next) return;
    // Walks down from the top, relying on ascending values, to find the highest rung reached. If
    // one payment carries the total past the first two of three rungs, only the second is reported
    // and the third becomes the next target. Testing i before the decrement stops the unsigned
    // index at 0.
    for (size_t i = fUnitRevenueValue.size(); i-- > 0;) {
        if (total < fUnitRevenueValue[i]) continue;
        // Stored before the event is sent. After the last rung the done mark goes in, and later
        // calls stop at the check above.
        track->AdsRevenueMax(i + 1 < fUnitRevenueValue.size() ? fUnitRevenueValue[i + 1] : kRevenueLadderDone);
        // The name comes from a second table read at the same index, so the two must stay aligned.
        // The value sent is the rung, not the running total.
        Track(std::string("ads_revenue_") + sUnitRevenueValue[i])
            .Add("value", fUnitRevenueValue[i])
            .Add("currency", currencyCode)
            .SendAF();
        return;
    }
}

// Keeps no record of having run, so calling it just once is up to the caller.
void LogEvent::AF_FirstLogin() {
    Track("af_First_Login").Add("First_Login", "").SendAF();
    FacebookSDK::LogAppEvent("fb_First_Login");
}
