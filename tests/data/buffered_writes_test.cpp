// Writes into the public fields of plain objects by name: the record
// store's SetValue and the buffered writes of DataBufferPool.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/data/assemble_db.h"
#include "src/data/data_buffer_pool.h"
#include "src/data/db.h"
#include "tests/data/records_support.h"
#include "tests/support/world.h"

namespace {

using DataCenter::Json;

// The JSON conversions below use the field names as keys, and the names and paths in the tests
// match them. A renamed field needs the same change in both functions.
struct Stats {
    int level = 0;
    int stars = 0;
};
void to_json(Json& j, const Stats& s) { j = Json{{"level", s.level}, {"stars", s.stars}}; }
// A missing key or a value of the wrong type throws. The fields are read in order, so level may
// already be assigned when stars throws.
void from_json(const Json& j, Stats& s) {
    j.at("level").get_to(s.level);
    j.at("stars").get_to(s.stars);
}

// Offers the three shapes a path can lead to: a plain field, a field of a nested object and an
// element of a list.
struct Progress {
    std::string name;
    Stats stats;
    std::vector<int> scores;
};
void to_json(Json& j, const Progress& p) { j = Json{{"name", p.name}, {"stats", p.stats}, {"scores", p.scores}}; }
void from_json(const Json& j, Progress& p) {
    j.at("name").get_to(p.name);
    j.at("stats").get_to(p.stats);
    j.at("scores").get_to(p.scores);
}

TEST(SetValue, AssignsAPublicFieldOfWhatItIsGiven) {
    shelftest::World w;
    ASSERT_TRUE(DB::Init());
    auto logs = recordtest::CatchLogs();
    auto& ass = *DB::User->Ass;
    Stats stats{3, 10};
    // The address is needed: given the object itself, as two lines below, the assignment reaches a
    // copy and the caller's value stays 7.
    ass.SetValue(&stats, "level", 7);
    EXPECT_EQ(stats.level, 7);
    ass.SetValue(stats, "level", 9);  // a copy
    // An unknown name is passed over without a log line, unlike a value of the wrong type.
    ass.SetValue(&stats, "nope", 9);
    EXPECT_EQ(stats.level, 7);
    EXPECT_TRUE(logs->lines.empty());
    // Text does not fit an int, so the field keeps 10 and one line is logged.
    ass.SetValue(&stats, "stars", "many");
    EXPECT_EQ(stats.stars, 10);
    EXPECT_EQ(logs->lines.size(), 1u);
    int64_t when = 5;  // numbers have no fields
    ass.SetValue(&when, "x", 1);
    EXPECT_EQ(when, 5);
}

TEST(DataBufferPool, SaveAssignsEveryPendingValueAndReportsIt) {
    shelftest::World w;
    auto logs = recordtest::CatchLogs();
    Progress progress{"ann", {3, 10}, {1, 2, 3}};
    // The name given here becomes the prefix of the default alias, as in Progress.stats.level.
    DataCenter::DataBufferPool<Progress> pool("Progress");
    pool.SetRoot(&progress);
    std::vector<std::string> seen;
    pool.callback_init = [&] { seen.push_back("init"); };
    pool.callback_send = [&] { seen.push_back("send"); };
    pool.callback_add = [&](const std::string& path, const std::string& alias, const Json& v) {
        seen.push_back(path + "|" + alias + "|" + engine::json::Dump(v));
    };
    // With nothing pending even the init and send callbacks stay silent.
    pool.Save();
    EXPECT_TRUE(seen.empty());  // nothing pending

    pool.Add("stats.level", 12);
    // Two changes to one path merge into a single pending entry: 10 + 5 + 1 = 16, reported once
    // and under the alias given last.
    pool.ModifyInt("stats.stars", 5);
    pool.ModifyInt("stats.stars", 1, "stars");
    // The suffix selects an element, here index 1, so {1, 2, 3} becomes {1, 20, 3}. The report
    // drops the suffix and carries the whole list.
    pool.Add("scores.|List<int>-1", 20, "second");
    // This form leaves the alias empty. Its callback runs right after its own entry is reported
    // and before send.
    pool.Add("name", "bo", [&] { seen.push_back("name saved"); });
    // A path that leads nowhere does not stop the batch: it costs one log line and is not
    // reported.
    pool.Add("stats.missing", 1);
    pool.Save();
    EXPECT_EQ(progress.stats.level, 12);
    EXPECT_EQ(progress.stats.stars, 16);
    EXPECT_EQ(progress.scores, (std::vector<int>{1, 20, 3}));
    EXPECT_EQ(progress.name, "bo");
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "stats.level|Progress.stats.level|12", "stats.stars|stars|16",
                                              "scores|second|[1,20,3]", "name||\"bo\"", "name saved", "send"}));
    ASSERT_EQ(logs->lines.size(), 1u);
    EXPECT_NE(logs->lines[0].find("stats.missing"), std::string::npos);

    seen.clear();
    pool.Save();  // all taken
    EXPECT_TRUE(seen.empty());
    // Write acts at once, without Save, and each call has its own init and send. For an index out
    // of range that pair comes with no value in between.
    pool.Write("scores.|List<int>-5", 1);  // no such element
    pool.Write("stats.level", 13);
    EXPECT_EQ(progress.stats.level, 13);
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "send", "init", "stats.level|Progress.stats.level|13", "send"}));
}

}  // namespace
