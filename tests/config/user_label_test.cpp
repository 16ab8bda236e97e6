/*
 * Checks how a player is sorted into a segment and how the chosen rule swaps config paths. Fake
 * records, a fake device and stored values supply the labels; a JSON text built by the helpers
 * supplies filters, groups and rules. A run goes through the shared UserLabelManager: the labels
 * are fetched, the filters compare them with their targets, the groups combine filters, and the
 * best passing group names the rule. The manager outlives a single run, so each one starts with
 * Clear. Further tests cover the stored values, the properties sent to analytics and the debug
 * overrides.
 */
#include "src/config/user_label.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/device.h"
#include "src/config/config_source.h"
#include "src/config/user_label_getters.h"
#include "src/core/storage_mgr.h"
#include "tests/config/config_test_support.h"

using Orvel::CSVConfig::ConfigSource;
using Orvel::CSVConfig::MemoryConfigSource;
using namespace Orvel::UserLabel;

namespace {

// The getters return the fields as they are at the moment of the call. A test can therefore change
// a field after SetUp has handed the object over, and the next Fetch sees the new value.
struct FakeRecords : IUserLabelRecords {
    bool IsPayingUsers() const override { return paying; }
    bool AdFree() const override { return adFree; }
    int ReviveTimes() const override { return revives; }
    int MaxPassedLevel() const override { return passed; }
    double PayTotalMoney() const override { return money; }
    int BuyNum() const override { return buys; }
    std::string BuyInterval() const override { return lastBuy; }
    std::string CountryCode() const override { return country; }

    bool paying = false;
    bool adFree = false;
    int revives = 0;
    int passed = 0;
    double money = 0;
    int buys = 0;
    std::string lastBuy;
    std::string country;
};

struct FakeAnalytics : ILabelAnalytics {
    // Each call is kept as one entry with its pairs in order, so the size of sets is the number of
    // calls made.
    void UserSet(const std::vector<std::pair<std::string, std::string>>& properties) override {
        sets.push_back(properties);
    }
    std::vector<std::vector<std::pair<std::string, std::string>>> sets;
};

class UserLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigSource::SetCurrent(source);
        UserLabelGetters::SetRecords(records);
        engine::Device::SetCurrent(std::make_unique<engine::FakeDevice>());
    }

    // The user-label step: clear, read the segment file, fetch, match.
    const UserRule* Match(const std::string& segmentJson) {
        // Set comes before LoadConfig because the loader reads the text from the current source;
        // the caller's records must be in place before Fetch for the same reason.
        source->Set("config/json/UserGroupConfig", segmentJson);
        auto& labels = UserLabelManager::Instance();
        labels.Clear();
        UserLabelConfigLoader::LoadConfig();
        UserLabelGetters::Fetch();
        // Needs both the filters just loaded and the labels just fetched. Clear alone does not
        // drop the rule of an earlier run; this call replaces it.
        labels.RefreshMatchedRule();
        // Null when no group passes, or when the winning group names a rule that does not exist.
        return labels.MatchedRule();
    }

    shelftest::World world{{.utcMs = shelftest::World::UtcMs(2026, 3, 20, 12, 0, 0), .zone = "Asia/Shanghai"}};
    // Shared with ConfigSource, so that a test can go on changing the texts after SetUp has made
    // this the current source.
    std::shared_ptr<MemoryConfigSource> source = std::make_shared<MemoryConfigSource>();
    std::shared_ptr<FakeRecords> records = std::make_shared<FakeRecords>();
};

// The targets are pasted in unquoted and unescaped, so the caller brings the quotes and commas:
// the text "10", "20" makes two targets, and an empty string makes an empty list.
std::string Filter(const std::string& name, const std::string& field, const std::string& type,
                   const std::string& method, const std::string& targets) {
    return R"({"Name": ")" + name + R"(", "Field": ")" + field + R"(", "Type": ")" + type + R"(", "Method": ")" +
           method + R"(", "Targets": [)" + targets + "]}";
}

// Filter names are passed with their own quotes, as the targets of Filter are. The excluded list
// is written even when it is empty, because a group entry without that key counts as malformed and
// stops the read.
std::string Group(const std::string& required, int priority, const std::string& rule,
                  const std::string& excluded = "") {
    return R"({"FiltersRequired": [)" + required + R"(], "FiltersExcluded": [)" + excluded + R"(], "Priority": )" +
           std::to_string(priority) + R"(, "Rule": ")" + rule + R"("})";
}

// Filters and groups come as finished JSON objects, but rules come as bare names. Each name gets
// one replacement, so rule A turns config/tables/Gift into config/tables/Gift_A.
std::string Segments(const std::vector<std::string>& filters, const std::vector<std::string>& groups,
                     const std::vector<std::string>& rules) {
    auto join = [](const std::vector<std::string>& items) {
        std::string out;
        for (const auto& i : items) out += (out.empty() ? "" : ",") + i;
        return out;
    };
    std::string ruleObjects;
    for (const auto& r : rules) {
        // The raw literal ends right after Gift_, since its closing bracket and quote are not part
        // of the text. The name follows, and the last piece closes the string, the replacements
        // and the rule object.
        ruleObjects += (ruleObjects.empty() ? "" : ",") + std::string(R"({"Name": ")") + r +
                       R"(", "Replacements": {"config/tables/Gift": "config/tables/Gift_)" + r + "\"}}";
    }
    return R"({"Filters": [)" + join(filters) + R"(], "Groups": [)" + join(groups) + R"(], "Rules": [)" + ruleObjects +
           "]}";
}

}  // namespace

TEST_F(UserLabelTest, SegmentMatching) {
    struct Case {
        const char* name;
        int passed;
        std::string percentage;
        std::string json;
        const char* rule;  // "" for none
    };
    // Passes from level 1 on, so a case switches this filter off by setting passed to 0.
    const std::string level = Filter("level", "pass_level", "Integer", "Greater", "\"0\"");
    // The records leave the country empty here, so the region comes from the fake device, which
    // reports US. This filter passes in the cases that use it.
    const std::string us = Filter("us", "region", "String", "Full", R"("US", "CA")");
    // Some cases turn on small differences. Between is strict at both ends: with 10 and 20, level
    // 15 passes but 10 and 20 do not. One fitting target is enough, as level 7 passes against 3
    // and 7. Text is compared without regard to case, so PER- fits per-50. The contain methods
    // look for plain substrings, which is why per-5 is found in Per-50|Per-55. With the method
    // written as 3, level 2 passes against target 3, which Equal would refuse. The group naming
    // the rule gone wins by priority, and the lower group is not tried afterwards.
    const Case cases[] = {
        {"higher priority wins whatever the order", 5, "Per-50",
         Segments({level, us}, {Group("\"us\"", 5, "B"), Group("\"level\"", 1, "A")}, {"A", "B"}), "B"},
        {"higher priority wins, other order", 5, "Per-50",
         Segments({level, us}, {Group("\"level\"", 1, "A"), Group("\"us\"", 5, "B")}, {"A", "B"}), "B"},
        {"a tie goes to the later group", 5, "Per-50",
         Segments({level, us}, {Group("\"us\"", 2, "B"), Group("\"level\"", 2, "A")}, {"A", "B"}), "A"},
        {"a failing group does not count", 0, "Per-50",
         Segments({level, us}, {Group("\"level\"", 9, "A"), Group("\"us\"", 1, "B")}, {"A", "B"}), "B"},
        {"an excluded filter that passes fails the group", 5, "Per-50",
         Segments({level, us}, {Group("\"us\"", 1, "A", "\"level\"")}, {"A"}), ""},
        {"a missing filter fails the group", 5, "Per-50", Segments({us}, {Group("\"us\", \"nope\"", 1, "A")}, {"A"}),
         ""},
        {"a matched group without its rule gives no rule, not the next group's", 5, "Per-50",
         Segments({level, us}, {Group("\"us\"", 1, "A"), Group("\"level\"", 3, "gone")}, {"A"}), ""},
        {"no group: no rule", 5, "Per-50", Segments({us}, {}, {"A"}), ""},
        {"between excludes the lower bound", 10, "Per-50",
         Segments({Filter("b", "pass_level", "Integer", "Between", "\"10\", \"20\"")}, {Group("\"b\"", 1, "A")}, {"A"}),
         ""},
        {"between excludes the upper bound", 20, "Per-50",
         Segments({Filter("b", "pass_level", "Integer", "Between", "\"10\", \"20\"")}, {Group("\"b\"", 1, "A")}, {"A"}),
         ""},
        {"between passes inside", 15, "Per-50",
         Segments({Filter("b", "pass_level", "Integer", "Between", "\"10\", \"20\"")}, {Group("\"b\"", 1, "A")}, {"A"}),
         "A"},
        {"between with three targets never passes", 15, "Per-50",
         Segments({Filter("b", "pass_level", "Integer", "Between", "\"10\", \"20\", \"30\"")}, {Group("\"b\"", 1, "A")},
                  {"A"}),
         ""},
        {"label contains target: per-5 is inside per-50", 0, "Per-50",
         Segments({Filter("p", "percentage", "String", "LabelContainTarget", "\"per-5\"")}, {Group("\"p\"", 1, "A")},
                  {"A"}),
         "A"},
        {"target contains label: a listed bucket", 0, "Per-10",
         Segments({Filter("p", "percentage", "String", "TargetContainLabel", "\"Per-5|Per-10|Per-15\"")},
                  {Group("\"p\"", 1, "A")}, {"A"}),
         "A"},
        {"target contains label: per-5 is inside per-50 too", 0, "Per-5",
         Segments({Filter("p", "percentage", "String", "TargetContainLabel", "\"Per-50|Per-55\"")},
                  {Group("\"p\"", 1, "A")}, {"A"}),
         "A"},
        {"starts with", 0, "Per-50",
         Segments({Filter("p", "percentage", "String", "LabelStartWithTarget", "\"PER-\"")}, {Group("\"p\"", 1, "A")},
                  {"A"}),
         "A"},
        {"an unknown string method is Full", 0, "Per-50",
         Segments({Filter("p", "percentage", "String", "full", "\"per\"")}, {Group("\"p\"", 1, "A")}, {"A"}), ""},
        {"a failed method parse is Full, which still matches whole labels", 0, "Per-50",
         Segments({Filter("p", "percentage", "String", "labelContainTarget", "\"PER-50\"")}, {Group("\"p\"", 1, "A")},
                  {"A"}),
         "A"},
        {"an unknown integer method is Equal", 7, "Per-50",
         Segments({Filter("l", "pass_level", "Integer", "Biggest", "\"3\", \"7\"")}, {Group("\"l\"", 1, "A")}, {"A"}),
         "A"},
        {"a method may be its number", 2, "Per-50",
         Segments({Filter("l", "pass_level", "Integer", "3", "\"3\"")}, {Group("\"l\"", 1, "A")}, {"A"}), "A"},
        {"a filter on a label of the other kind fails", 5, "Per-50",
         Segments({Filter("l", "region", "Integer", "Equal", "\"5\"")}, {Group("\"l\"", 1, "A")}, {"A"}), ""},
        {"a filter without targets fails", 5, "Per-50",
         Segments({Filter("l", "pass_level", "Integer", "Greater", "")}, {Group("\"l\"", 1, "A")}, {"A"}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records->passed = c.passed;
        // Each call overwrites the stored bucket, unlike SetCampaign, so the cases can follow one
        // another with different buckets and none is drawn at random.
        UserLabelGetters::SetPercentage(c.percentage);
        const UserRule* rule = Match(c.json);
        // No rule is turned into an empty name, so that it can be compared with the empty text in
        // the case.
        EXPECT_EQ(rule ? rule->Name() : std::string(), c.rule);
    }
}

TEST_F(UserLabelTest, TheMatchedRuleMapsPathsAndSurvivesClear) {
    records->country = "us";
    // The country is stored as us and the target is US; the match does not depend on letter case.
    Match(Segments({Filter("us", "region", "String", "Full", R"("US")")}, {Group("\"us\"", 1, "A")}, {"A"}));
    auto& labels = UserLabelManager::Instance();
    EXPECT_EQ(labels.GetReplacement("config/tables/Gift"), "config/tables/Gift_A");
    // A path the rule does not list comes back unchanged, so callers can pass any path through.
    EXPECT_EQ(labels.GetReplacement("config/tables/Stores"), "config/tables/Stores");
    labels.Clear();
    EXPECT_TRUE(labels.Labels().All().empty());
    // Clear empties the labels but leaves the rule standing until the next refresh. That refresh
    // finds no group to match and drops it, after which the paths map to themselves again.
    ASSERT_NE(labels.MatchedRule(), nullptr);
    labels.RefreshMatchedRule();
    EXPECT_EQ(labels.MatchedRule(), nullptr);
    EXPECT_EQ(labels.GetReplacement("config/tables/Gift"), "config/tables/Gift");
}

TEST_F(UserLabelTest, TheSegmentFileStopsAtItsFirstError) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> passingFilters;  // filters present after the read
        std::vector<std::string> absentFilters;
        // Whether a rule is expected after the read. It is false throughout, since each error
        // comes before the groups are complete.
        bool groupsRead;
        const char* logged;
    };
    records->passed = 5;
    const std::string a = Filter("a", "pass_level", "Integer", "Equal", "\"5\"");
    // The target is no number, so reading stops at this filter: a, read before it, stays usable,
    // while c is never reached although it is well formed.
    const std::string b = Filter("b", "pass_level", "Integer", "Equal", "\"five\"");
    const std::string c = Filter("c", "pass_level", "Integer", "Equal", "\"5\"");
    const Case cases[] = {
        {"no groups",
         R"({"Filters": [)" + a + R"(], "Rules": [{"Name": "A", "Replacements": {}}]})",
         {"a"},
         {},
         false,
         "no \"Groups\" list"},
        {"a target that is no number",
         R"({"Filters": [)" + a + "," + b + "," + c + R"(], "Groups": [)" + Group("\"a\"", 1, "A") + "]}",
         {"a"},
         {"b", "c"},
         false,
         "target \"five\" of filter \"b\" is no number"},
        {"a repeated filter name",
         R"({"Filters": [)" + a + "," + a + R"(], "Groups": [)" + Group("\"a\"", 1, "A") + "]}",
         {"a"},
         {},
         false,
         "the filter name \"a\" is repeated"},
        {"a group without its excluded list",
         R"({"Filters": [)" + a + R"(], "Groups": [{"FiltersRequired": ["a"], "Priority": 1, "Rule": "A"}]})",
         {"a"},
         {},
         false,
         "a group entry is malformed"},
        {"no file", "", {}, {"a"}, false, "no segment file"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without this, a line logged by an earlier case could satisfy the check on k.logged.
        world.ClearLogs();
        // An empty json stands for a file that does not exist. The entry is removed rather than
        // set to an empty text, and the steps of Match are repeated without its Set.
        if (k.json.empty()) {
            source->Remove("config/json/UserGroupConfig");
            auto& labels = UserLabelManager::Instance();
            labels.Clear();
            UserLabelConfigLoader::LoadConfig();
            UserLabelGetters::Fetch();
            labels.RefreshMatchedRule();
        } else {
            Match(k.json);
        }
        auto& labels = UserLabelManager::Instance();
        // True needs the filter to exist and to pass, which a does because the level is 5 and its
        // target is 5.
        for (const auto& f : k.passingFilters) EXPECT_TRUE(labels.CheckMatch({f}, {})) << f;
        // A name without a filter behind it fails the check on the excluded side too, as a does
        // when there is no file.
        for (const auto& f : k.absentFilters) EXPECT_FALSE(labels.CheckMatch({}, {f})) << f;
        EXPECT_EQ(labels.MatchedRule() != nullptr, k.groupsRead);
        EXPECT_TRUE(world.Logged(k.logged));
        EXPECT_FALSE(labels.Labels().All().empty());  // the labels are fetched all the same
    }
}

TEST_F(UserLabelTest, StoredCampaignPercentageAndOrganic) {
    EXPECT_EQ(UserLabelGetters::Campaign(), "");
    // A blank campaign is not stored. If it were, it would take the place of spring, because the
    // first stored value is kept and summer is ignored.
    UserLabelGetters::SetCampaign("  ");
    UserLabelGetters::SetCampaign("spring");
    UserLabelGetters::SetCampaign("summer");
    EXPECT_EQ(UserLabelGetters::Campaign(), "spring");
    EXPECT_EQ(StorageMgr::GetString("UserGroup.Campaign", ""), "spring");

    UserLabelGetters::SetOrganic(true);
    EXPECT_EQ(StorageMgr::GetInt("UserGroup.Organic", 0), 1);

    // The bucket is drawn once: one of the twenty, then kept.
    std::set<std::string> buckets;
    // The buckets run in steps of five from per-5 to per-100.
    for (int n = 1; n <= 20; ++n) buckets.insert("per-" + std::to_string(5 * n));
    auto label = UserLabelGetters::GetPercentageLabel();
    ASSERT_TRUE(std::holds_alternative<std::string>(label));
    EXPECT_TRUE(buckets.count(std::get<std::string>(label))) << std::get<std::string>(label);
    std::string stored = StorageMgr::GetString("UserGroup.Percentage", "");
    // The store keeps the capital letter of Per- while the label is in lower case, so the two
    // texts are not equal as they stand.
    EXPECT_EQ(stored.rfind("Per-", 0), 0u);
    EXPECT_EQ(std::get<std::string>(UserLabelGetters::GetPercentageLabel()), std::get<std::string>(label));
    EXPECT_EQ(StorageMgr::GetString("UserGroup.Percentage", ""), stored);
}

TEST_F(UserLabelTest, DaysSinceTheLastPurchase) {
    // Local time is 2026-03-20 20:00 (+8).
    struct Case {
        const char* lastBuy;
        int days;
    };
    // Purchase times are fourteen digits, year down to second. From 20260310235959 to 00:00 on the
    // 20th is nine days and one second, which gives 9. From 20260101000000 it is 78 days, which is
    // capped at 30. The purchase at 10:00 today lies after 00:00, and the negative span is read as
    // 0.
    const Case cases[] = {
        {"", 0},                // never paid
        {"20260310235959", 9},  // from the purchase to today's 00:00
        {"20260320100000", 0},  // today
        {"20260101000000", 30},
        {"20260401000000", 0},  // a future date
        {"yesterday", 0},       // unreadable: the current time
    };
    for (const Case& c : cases) {
        records->lastBuy = c.lastBuy;
        EXPECT_EQ(std::get<int>(UserLabelGetters::GetNoPaidLabel()), c.days) << c.lastBuy;
    }
    EXPECT_TRUE(world.Logged("时间配置错误"));
}

TEST_F(UserLabelTest, LabelsAndTheirUserProperties) {
    records->paying = true;
    // The label is an integer and cuts off the fraction: 19.99 becomes 19, which still passes the
    // filter's Greater than 10.
    records->money = 19.99;
    records->revives = 4;
    records->buys = 2;
    records->passed = 31;
    records->country = "";  // falls back to the device's region
    UserLabelGetters::SetCampaign("spring");
    UserLabelGetters::SetPercentage("Per-35");
    auto analytics = std::make_shared<FakeAnalytics>();
    UserLabelGetters::SetAnalytics(analytics);
    // Has to run before the properties are sent, because it fetches the labels and picks the rule
    // whose name goes out as group.
    Match(Segments({Filter("rich", "cost_value", "Integer", "Greater", "\"10\"")}, {Group("\"rich\"", 1, "A")}, {"A"}));
    SendLabelUserProperties();
    ASSERT_EQ(analytics->sets.size(), 1u);
    // All properties go out in one call and in this order. A label without a value, such as adfree
    // or organic here, is still sent, as an empty text.
    EXPECT_EQ(analytics->sets[0], (std::vector<std::pair<std::string, std::string>>{
                                      {"Label_region", "US"},
                                      {"Label_paid", "paid"},
                                      {"Label_no_paid", "0"},
                                      {"Label_cost_value", "19"},
                                      {"Label_revive_time", "4"},
                                      {"Label_cost_times", "2"},
                                      {"Label_pass_level", "31"},
                                      {"Label_platform", "android"},
                                      {"Label_adfree", ""},
                                      {"Label_campaign", "spring"},
                                      {"Label_percentage", "per-35"},
                                      {"Label_organic", ""},
                                      {"group", "A"},
                                  }));
    // A label without a value is absent to the filters.
    std::string adFree;
    EXPECT_FALSE(UserLabelManager::Instance().Labels().TryGetLabel("adfree", adFree));
}

TEST_F(UserLabelTest, DebugOverridesConvertTheStoredTextAndLeaveTheLabelsAlone) {
    auto device = std::make_unique<engine::FakeDevice>();
    // The comma is the decimal separator in this culture, so the stored 1,5 reads as 1.5. The
    // device has to be in place before the first conversion.
    device->culture = engine::text::Culture{',', '.'};
    engine::Device::SetCurrent(std::move(device));
    StorageMgr::SetString("GM_pass_level", " 12 ");
    StorageMgr::SetString("GM_region", "us");
    StorageMgr::SetString("GM_paid", "True");
    StorageMgr::SetString("GM_cost_value", "1,5");
    StorageMgr::SetString("GM_campaign", "");

    // The first half of the pair tells whether a usable override exists. The spaces around 12 do
    // not hinder the number, while the text form below returns them untouched.
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<int>("pass_level"), std::make_pair(true, 12));
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<std::string>("pass_level"), std::make_pair(true, std::string(" 12 ")));
    // A text that does not convert counts as no override, with the type's default as the value.
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<int>("region"), std::make_pair(false, 0));
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<std::string>("region"), std::make_pair(true, std::string("us")));
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<bool>("paid"), std::make_pair(true, true));
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<bool>("region"), std::make_pair(false, false));
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<double>("cost_value"), std::make_pair(true, 1.5));
    // An empty stored text is treated like a key that was never set, even when a string is asked
    // for.
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<std::string>("campaign"), std::make_pair(false, std::string()));
    EXPECT_EQ(GMUserLabelGetters::GetGmUserLabel<int>("no_paid"), std::make_pair(false, 0));

    records->passed = 3;
    // Fetch takes the level from the records, so the label is 3 although the override for
    // pass_level holds 12.
    UserLabelGetters::Fetch();
    int passed = 0;
    ASSERT_TRUE(UserLabelManager::Instance().Labels().TryGetLabel("pass_level", passed));
    EXPECT_EQ(passed, 3);
}
