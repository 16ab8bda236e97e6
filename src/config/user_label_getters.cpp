/*
 * Gathers player records, device data and stored values into segment labels, reads the segment
 * definitions, and turns the outcome into analytics properties. UserLabelManager is the shared
 * state between these steps: Fetch hands it the getter table, LoadConfig adds filters, groups and
 * rules to it, and LabelUserProperties reads the labels and the matched rule back. The properties
 * therefore show what the manager holds at the time of the call, so labels have to be fetched
 * before they are reported. Campaign, percentage bucket and organic flag live in StorageMgr, while
 * the debug overrides take a separate path that converts stored text to the requested type.
 */
#include "src/config/user_label_getters.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <optional>

#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/json/json.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "src/config/data_cfg.h"
#include "src/core/storage_mgr.h"
#include "src/core/time_utils.h"

namespace Orvel::UserLabel {

namespace {

// These names address values in storage. After a rename the old values are no longer found: the
// campaign could be set anew, the percentage bucket would be drawn again and the organic flag
// would read false.
constexpr const char* kCampaignKey = "UserGroup.Campaign";
constexpr const char* kPercentageKey = "UserGroup.Percentage";
constexpr const char* kOrganicKey = "UserGroup.Organic";

// Looked up on each call instead of being cached, so records installed later are used from the
// next getter call on.
const IUserLabelRecords& Records() { return engine::Service<IUserLabelRecords>::Get(); }

// Empty text counts as blank, because the loop then finds nothing to reject. Only the six ASCII
// blanks are known here; a non-breaking space makes the text non-blank.
bool IsBlank(const std::string& text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

// The root locale keeps the result independent of the device language; under Turkish rules, for
// example, "I" would not become a plain "i" and comparisons with fixed words would fail.
std::string ToLowerInvariant(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// An unset flag gives monostate, which is no value at all and differs from an empty string.
LabelValue TextOrNone(bool set, const char* text) {
    if (set) return std::string(text);
    return std::monostate{};
}

// ---- segment file ----------------------------------------------------------

using engine::json::Json;

// Only logs. The caller has to return right after it for the reading to really stop.
void Fail(const std::string& what) { engine::LogError("UserGroupConfig: " + what + "; reading stops here"); }

const Json* Member(const Json& object, const char* name) { return engine::json::FindIgnoreCase(object, name); }

// A text member: absent or null gives no text; a number gives its digits.
bool ReadText(const Json* value, std::optional<std::string>& out) {
    // Cleared first, so a refused value (a bool, list or object) leaves no text from an earlier
    // call behind.
    out.reset();
    if (!value || value->is_null()) return true;
    if (value->is_string()) {
        out = value->get<std::string>();
        return true;
    }
    if (value->is_number()) {
        // The number's JSON form becomes the text, so 12 and "12" both arrive as "12" and the file
        // may use either.
        out = engine::json::Dump(*value);
        return true;
    }
    return false;
}

bool ReadTexts(const Json* value, std::vector<std::optional<std::string>>& out) {
    // Unlike a single text, a list must be present: absent or null is an error here, while an
    // empty list is accepted.
    if (!value || !value->is_array()) return false;
    for (const Json& item : *value) {
        std::optional<std::string> text;
        if (!ReadText(&item, text)) return false;
        // A null item is kept as an empty optional, so the caller can tell it from empty text. If
        // a later item fails, out still holds the items before it.
        out.push_back(std::move(text));
    }
    return true;
}

bool ReadNames(const Json* value, std::vector<std::string>& out) {
    std::vector<std::optional<std::string>> texts;
    if (!ReadTexts(value, texts)) return false;
    // A null name becomes an empty string here, so each item of the list still yields one name.
    for (auto& t : texts) out.push_back(t ? std::move(*t) : std::string());
    return true;
}

bool ReadFilters(const Json& doc) {
    const Json* filters = Member(doc, "Filters");
    if (!filters || !filters->is_array()) {
        Fail("no \"Filters\" list");
        return false;
    }
    for (const Json& entry : *filters) {
        std::optional<std::string> name, field, type, method;
        std::vector<std::optional<std::string>> targets;
        // Field, Type and Method may be absent, but Name may not, which the last test checks; an
        // empty string still passes as a name. Targets must be a list even when it has no items.
        if (!entry.is_object() || !ReadText(Member(entry, "Name"), name) || !ReadText(Member(entry, "Field"), field) ||
            !ReadText(Member(entry, "Type"), type) || !ReadText(Member(entry, "Method"), method) ||
            !ReadTexts(Member(entry, "Targets"), targets) || !name) {
            Fail("a filter entry is malformed: " + engine::json::Dump(entry));
            return false;
        }
        std::shared_ptr<IUserLabelFilter> filter;
        // The comparison is exact. Any other type text, as well as an absent type, takes the
        // integer branch below, where each target has to parse as a number.
        if (type && *type == "String") {
            auto f = std::make_shared<StringLabelFilter>(*name, field.value_or(""), std::move(targets));
            f->FilterMethod(method.value_or(""));
            filter = f;
        } else {
            std::vector<int> numbers;
            for (const auto& t : targets) {
                // A null target keeps this 0 because the parse is skipped for it: ["5", null, 7]
                // gives 5, 0, 7, while "abc" ends the reading.
                int32_t n = 0;
                if (t && !engine::text::TryParseInt(*t, n)) {
                    Fail(engine::text::Format("target \"{0}\" of filter \"{1}\" is no number", *t, *name));
                    return false;
                }
                numbers.push_back(n);
            }
            auto f = std::make_shared<IntegerLabelFilter>(*name, field.value_or(""), std::move(numbers));
            f->FilterMethod(method.value_or(""));
            filter = f;
        }
        // Each filter goes to the manager as soon as it is read, so a failure at the third entry
        // leaves the first two registered.
        if (!UserLabelManager::Instance().AddFilter(filter)) {
            Fail("the filter name \"" + *name + "\" is repeated");
            return false;
        }
    }
    return true;
}

bool ReadGroups(const Json& doc) {
    const Json* groups = Member(doc, "Groups");
    if (!groups || !groups->is_array()) {
        Fail("no \"Groups\" list");
        return false;
    }
    for (const Json& entry : *groups) {
        UserGroup group;
        std::vector<std::string> required, excluded;
        std::optional<std::string> rule;
        // The chain stops at the first failing member. Both filter lists are required, though they
        // may be empty; Rule may be absent.
        bool ok = entry.is_object() && ReadNames(Member(entry, "FiltersRequired"), required) &&
                  ReadNames(Member(entry, "FiltersExcluded"), excluded) && ReadText(Member(entry, "Rule"), rule);
        if (ok) {
            const Json* priority = Member(entry, "Priority");
            // An absent or null priority leaves the group's own default untouched.
            if (priority && !priority->is_null()) {
                int32_t p = 0;
                // A quoted number is accepted too, so "3" and 3 give the same priority.
                if (priority->is_string()) {
                    ok = engine::text::TryParseInt(priority->get<std::string>(), p);
                } else {
                    ok = engine::json::ReadValue(*priority, p);
                }
                group.Priority = p;
            }
        }
        if (!ok) {
            Fail("a group entry is malformed: " + engine::json::Dump(entry));
            return false;
        }
        // A group without a rule gets an empty rule name.
        group.RuleName = rule.value_or("");
        for (const auto& name : required) group.AddIncludedFilter(name);
        for (const auto& name : excluded) group.AddExcludedFilter(name);
        // The group is handed over only when complete, so a malformed entry adds nothing. It is
        // moved from here and must not be used afterwards.
        UserLabelManager::Instance().AddGroup(std::move(group));
    }
    return true;
}

bool ReadRules(const Json& doc) {
    const Json* rules = Member(doc, "Rules");
    if (!rules || !rules->is_array()) {
        Fail("no \"Rules\" list");
        return false;
    }
    for (const Json& entry : *rules) {
        std::optional<std::string> name;
        const Json* replacements = entry.is_object() ? Member(entry, "Replacements") : nullptr;
        bool ok = entry.is_object() && ReadText(Member(entry, "Name"), name) && name && replacements &&
                  replacements->is_object();
        // Null exactly when the entry has already failed; the code below touches rule only while
        // ok is true.
        auto rule = ok ? std::make_shared<UserRule>(*name) : nullptr;
        if (ok) {
            for (auto it = replacements->begin(); it != replacements->end() && ok; ++it) {
                // Replacement values must be strings; numbers are not turned into text here as
                // they are for names. The first other value ends the loop, and the half-filled
                // rule is dropped without reaching the manager.
                ok = it.value().is_string();
                if (ok) rule->AddReplacement(it.key(), it.value().get<std::string>());
            }
        }
        if (!ok) {
            Fail("a rule entry is malformed: " + engine::json::Dump(entry));
            return false;
        }
        if (!UserLabelManager::Instance().AddRule(rule)) {
            Fail("the rule name \"" + *name + "\" is repeated");
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- getters ---------------------------------------------------------------

LabelValue UserLabelGetters::GetRegionLabel() {
    // The country code from the records wins; the device's region is used only when that code is
    // empty.
    std::string code = Records().CountryCode();
    if (!code.empty()) return code;
    return engine::Device::Current().Region();
}

LabelValue UserLabelGetters::GetPaidLabel() { return TextOrNone(Records().IsPayingUsers(), "paid"); }

LabelValue UserLabelGetters::GetNoPaidLabel() {
    using Orvel::Time::TimeUtils;
    // Local seconds of today's 00:00 and of the last purchase.
    const int64_t today = TimeUtils::TotalDays(TimeUtils::LocalNow()) * TimeUtils::SecondsPerDay;
    // Starting from today makes the difference zero, so a player without a purchase gets 0.
    int64_t last = today;
    std::string interval = Records().BuyInterval();
    if (!interval.empty()) {
        last = TimeUtils::TotalSeconds(TimeUtils::GetDateTimeByString(interval, TimeUtils::TimeFormatFull, true));
    }
    // Counts whole 24-hour spans before today's midnight, not calendar days. A purchase yesterday
    // at 18:00 lies 6 hours back and gives 0; one the day before at 18:00 lies 30 hours back and
    // gives 1.
    int64_t days = (today - last) / TimeUtils::SecondsPerDay;
    // A purchase made today lies after midnight and can make the difference negative; the label
    // stays within 0 to 30.
    if (days < 0) days = 0;
    if (days > 30) days = 30;
    return static_cast<int>(days);
}

LabelValue UserLabelGetters::GetCostLevelLabel() {
    double money = std::floor(Records().PayTotalMoney());
    // Guards the cast, which is undefined for values outside int. The test is written as a negated
    // range so that NaN, which fails both comparisons, also gives 0. A total of 12.99 becomes 12.
    if (!(money >= -2147483648.0 && money <= 2147483647.0)) return 0;
    return static_cast<int>(money);
}

LabelValue UserLabelGetters::GetReviveTimeLabel() { return Records().ReviveTimes(); }

LabelValue UserLabelGetters::GetCostTimeLabel() { return Records().BuyNum(); }

LabelValue UserLabelGetters::GetPassLevelLabel() { return Records().MaxPassedLevel(); }

LabelValue UserLabelGetters::GetPlatformLabel() { return std::string("android"); }

LabelValue UserLabelGetters::GetAdFreeLabel() { return TextOrNone(Records().AdFree(), "ad_free"); }

// With nothing stored this is an empty string, not the no-value that the flag labels give.
LabelValue UserLabelGetters::GetCampaignLabel() { return Campaign(); }

LabelValue UserLabelGetters::GetPercentageLabel() {
    // The first call draws and stores the bucket, so reading this label can write to storage.
    // Later calls return the stored one, which keeps a player in the same bucket.
    if (Percentage().empty()) {
        int n = engine::Random::Range(1, 21);
        // Twenty steps of 5: n = 7 stores "Per-35", and the label returned below is "per-35".
        SetPercentage("Per-" + std::to_string(5 * n));
    }
    return ToLowerInvariant(Percentage());
}

LabelValue UserLabelGetters::GetOrganicLabel() { return TextOrNone(Organic(), "organic"); }

std::span<const UserLabelGetter> UserLabelGetters::Getters() {
    // Static storage keeps the returned span valid after the call. The text in each pair is the
    // label name, which also ends up in the analytics property names.
    static const UserLabelGetter kGetters[] = {
        {{"region"}, &GetRegionLabel},          {{"paid"}, &GetPaidLabel},
        {{"no_paid"}, &GetNoPaidLabel},         {{"cost_value"}, &GetCostLevelLabel},
        {{"revive_time"}, &GetReviveTimeLabel}, {{"cost_times"}, &GetCostTimeLabel},
        {{"pass_level"}, &GetPassLevelLabel},   {{"platform"}, &GetPlatformLabel},
        {{"adfree"}, &GetAdFreeLabel},          {{"campaign"}, &GetCampaignLabel},
        {{"percentage"}, &GetPercentageLabel},  {{"organic"}, &GetOrganicLabel},
    };
    return kGetters;
}

void UserLabelGetters::Fetch() { UserLabelManager::Instance().FetchLabels(Getters()); }

std::string UserLabelGetters::Campaign() { return StorageMgr::GetString(kCampaignKey, ""); }

void UserLabelGetters::SetCampaign(const std::string& campaign) {
    // The first non-blank campaign wins. Storing a blank one does not close the slot, so a later
    // call can still fill it.
    if (IsBlank(Campaign())) StorageMgr::SetString(kCampaignKey, campaign);
}

std::string UserLabelGetters::Percentage() { return StorageMgr::GetString(kPercentageKey, ""); }

void UserLabelGetters::SetPercentage(const std::string& percentage) {
    // Overwrites without a check, unlike the campaign. Storing an empty string makes the next read
    // of the label draw a new bucket.
    StorageMgr::SetString(kPercentageKey, percentage);
}

bool UserLabelGetters::Organic() { return StorageMgr::GetBool(kOrganicKey, false); }

void UserLabelGetters::SetOrganic(bool organic) { StorageMgr::SetBool(kOrganicKey, organic); }

void UserLabelGetters::SetRecords(std::shared_ptr<IUserLabelRecords> records) {
    engine::Service<IUserLabelRecords>::Install(std::move(records));
}

void UserLabelGetters::SetAnalytics(std::shared_ptr<ILabelAnalytics> analytics) {
    engine::Service<ILabelAnalytics>::Install(std::move(analytics));
}

ILabelAnalytics* UserLabelGetters::Analytics() {
    // Null tells the caller that no analytics is installed. The pointer does not pass ownership,
    // so callers should not delete it.
    return engine::Service<ILabelAnalytics>::Installed() ? &engine::Service<ILabelAnalytics>::Get() : nullptr;
}

// ---- debug overrides -------------------------------------------------------

std::string GMUserLabelGetters::Stored(const std::string& key) { return StorageMgr::GetString("GM_" + key, ""); }

bool GMUserLabelGetters::Convert(const std::string& text, std::string& out) {
    // A key that was never stored also reads as empty text, so an empty override cannot be told
    // from a missing one.
    if (text.empty()) return false;
    out = text;
    return true;
}

bool GMUserLabelGetters::Convert(const std::string& text, int32_t& out) { return engine::text::TryParseInt(text, out); }

bool GMUserLabelGetters::Convert(const std::string& text, int64_t& out) { return engine::text::TryParseInt(text, out); }

bool GMUserLabelGetters::Convert(const std::string& text, float& out) {
    return engine::text::TryParseFloat(text, out, engine::Device::Current().CurrentCulture());
}

bool GMUserLabelGetters::Convert(const std::string& text, double& out) {
    return engine::text::TryParseDouble(text, out, engine::Device::Current().CurrentCulture());
}

bool GMUserLabelGetters::Convert(const std::string& text, bool& out) {
    size_t begin = text.find_first_not_of(" \t\n\r\v\f");
    if (begin == std::string::npos) return false;
    // One past the last non-blank character; it exists because begin was found. For " True\n"
    // begin is 1 and end is 5, which cuts out "True".
    size_t end = text.find_last_not_of(" \t\n\r\v\f") + 1;
    std::string word = ToLowerInvariant(text.substr(begin, end - begin));
    // Words such as "1" or "yes" are refused, and out is then left unchanged.
    if (word != "true" && word != "false") return false;
    out = word == "true";
    return true;
}

// ---- loader and report -----------------------------------------------------

void UserLabelConfigLoader::LoadConfig() {
    std::optional<Json> doc = DataCfg::LoadJson("UserGroupConfig", "");
    if (!doc) {
        Fail("no segment file");
        return;
    }
    if (!doc->is_object()) {
        Fail("the segment file is no JSON object");
        return;
    }
    // A failure in one section keeps the later ones from being read. The result of ReadRules is
    // not needed, as nothing follows it.
    if (ReadFilters(*doc) && ReadGroups(*doc)) ReadRules(*doc);
}

std::vector<std::pair<std::string, std::string>> LabelUserProperties() {
    std::vector<std::pair<std::string, std::string>> properties;
    const UserLabelManager& manager = UserLabelManager::Instance();
    for (const auto& entry : manager.Labels().All()) {
        // Stays empty when the label holds neither text nor a number, so the property is still
        // listed. A pass_level of 12 becomes "Label_pass_level" with "12".
        std::string text;
        if (const std::string* s = std::get_if<std::string>(&entry.second)) {
            text = *s;
        } else if (const int* n = std::get_if<int>(&entry.second)) {
            text = std::to_string(*n);
        }
        properties.emplace_back("Label_" + entry.first, std::move(text));
    }
    const UserRule* rule = manager.MatchedRule();
    // Added even when no rule matched, so the list has at least this entry.
    properties.emplace_back("group", rule ? rule->Name() : std::string());
    return properties;
}

void SendLabelUserProperties() {
    // The properties are built only when there is a receiver for them.
    if (ILabelAnalytics* analytics = UserLabelGetters::Analytics()) analytics->UserSet(LabelUserProperties());
}

}  // namespace Orvel::UserLabel
