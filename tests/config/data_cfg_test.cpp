/*
 * Checks the typed and list reads of JSON texts held in memory. The test fills a memory source and
 * makes it the current one before the first read, since the DataCfg calls take no source argument.
 * Log lines are captured alongside, so that a quiet failure can be told from a reported one.
 */
#include "src/config/data_cfg.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/config/config_source.h"
#include "tests/config/config_test_support.h"

using configtest::LogCapture;
using Orvel::CSVConfig::ConfigSource;
using Orvel::CSVConfig::MemoryConfigSource;

namespace {

struct NotificationRow {
    std::string Name;
    int Count = 0;
    // A value that is no object is refused. An absent key is no failure and leaves its field at
    // the default, as the second row's Count stays 0.
    static bool FromJson(const engine::json::Json& value, NotificationRow& out) {
        if (!value.is_object()) return false;
        engine::json::ReadIgnoreCase(value, "Name", out.Name);
        engine::json::ReadIgnoreCase(value, "Count", out.Count);
        return true;
    }
};

TEST(DataCfg, TypedAndListReads) {
    shelftest::World world;
    auto source = std::make_shared<MemoryConfigSource>();
    ConfigSource::SetCurrent(source);
    auto log = LogCapture::Install();
    source->Set("config/json/NotificationRow", R"([{"name": "a", "COUNT": 2}, {"Name": "b", "extra": 1}])");
    source->Set("config/other/one", R"({"Name": "x", "Count": 3})");
    source->Set("config/json/nums", "[1, 2]");

    auto rows = DataCfg::LoadJson<NotificationRow>();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].Name, "a");
    EXPECT_EQ((*rows)[0].Count, 2);
    EXPECT_EQ((*rows)[1].Name, "b");
    EXPECT_EQ((*rows)[1].Count, 0);

    auto one = DataCfg::LoadJson<NotificationRow>("one", "config/other/");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Count, 3);
    EXPECT_EQ(DataCfg::LoadJson<std::vector<int>>("nums"), (std::vector<int>{1, 2}));
    EXPECT_TRUE(log->lines.empty());

    // A missing file quietly, one that does not fit its type with a line.
    EXPECT_FALSE(DataCfg::LoadJson<NotificationRow>("missing"));
    EXPECT_TRUE(log->lines.empty());
    // The list [1, 2] is valid JSON but neither an int nor an object, so both reads come back
    // empty.
    EXPECT_FALSE(DataCfg::LoadJson<int>("nums"));
    EXPECT_FALSE(DataCfg::LoadJson<NotificationRow>("nums"));
    EXPECT_TRUE(log->Has("config/json/nums does not fit its type"));

    // A logout forgets nothing of the files.
    DataCfg::ClearInfo();
    EXPECT_EQ(DataCfg::LoadJson<NotificationRow>()->size(), 2u);
}

}  // namespace
