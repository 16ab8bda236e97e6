#include "src/config/cf_const.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/config/config_source.h"
#include "src/config/data_cfg.h"
#include "tests/config/config_test_support.h"

using configtest::LogCapture;
using Orvel::CSVConfig::ConfigSource;
using Orvel::CSVConfig::MemoryConfigSource;

namespace {

class CfConst : public ::testing::Test {
protected:
    void SetUp() override { ConfigSource::SetCurrent(source); }
    void Init(const std::string& json) {
        source->Set("config/json/cf_const", json);
        DataCfg::Init();
    }

    shelftest::World world;
    std::shared_ptr<MemoryConfigSource> source = std::make_shared<MemoryConfigSource>();
    std::shared_ptr<LogCapture> log = LogCapture::Install();
};

}  // namespace

TEST_F(CfConst, FieldsAreFilledByExactNameWithHalvesRoundedToEven) {
    Init(R"({"nReviveTime": 15.5, "nFreezeTime": 14.5, "teamMaxMembers": 30, "noSuchField": 7,
             "TeamUnlockLv": 12, "comboMaxTime": 1.25, "victoriesActivityDate": "1,20,22|2,8,10",
             "storeMultipleSwitch": true, "consecutiveFailGear": [2, 5],
             "victoryStarAdsMul": [[2, 1, 10], [3, 11, 20]]})");
    EXPECT_EQ(cf_const::nReviveTime, 16);
    EXPECT_EQ(cf_const::nFreezeTime, 14);
    EXPECT_EQ(cf_const::teamMaxMembers, 30);
    EXPECT_EQ(cf_const::teamUnlockLv, 0);  // "TeamUnlockLv" differs in letter case
    EXPECT_FLOAT_EQ(cf_const::comboMaxTime, 1.25f);
    EXPECT_EQ(cf_const::victoriesActivityDate, "1,20,22|2,8,10");
    EXPECT_TRUE(cf_const::storeMultipleSwitch);
    EXPECT_EQ(cf_const::consecutiveFailGear, (std::vector<int>{2, 5}));
    EXPECT_EQ(cf_const::victoryStarAdsMul, (std::vector<std::vector<int>>{{2, 1, 10}, {3, 11, 20}}));
    EXPECT_TRUE(log->lines.empty()) << log->lines.front();

    // A second, smaller file changes only what it names; null text is the empty text.
    Init(R"({"teamMaxMembers": 40, "victoriesActivityDate": null})");
    EXPECT_EQ(cf_const::teamMaxMembers, 40);
    EXPECT_EQ(cf_const::nReviveTime, 16);
    EXPECT_EQ(cf_const::victoriesActivityDate, "");
    EXPECT_TRUE(log->lines.empty()) << log->lines.front();
}

TEST_F(CfConst, MembersOfTheWrongKindAreSkippedWithALogLine) {
    Init(R"({"maxPopupCount": 3, "unlockRateUsLv": 7, "victoryStarAdsMul": [[1, 2]], "boosterGear": "a"})");
    Init(R"({"maxPopupCount": "4", "unlockRateUsLv": 1e12, "cardSystemClose": 1, "boosterGear": 5,
             "shopCardBoxQuality": [1, "x"], "victoryStarAdsMul": [[1, 2], [3]], "consecutiveFailGear": {"a": 1}})");
    EXPECT_EQ(cf_const::maxPopupCount, 3);
    EXPECT_EQ(cf_const::unlockRateUsLv, 7);
    EXPECT_FALSE(cf_const::cardSystemClose);
    EXPECT_EQ(cf_const::boosterGear, "a");
    EXPECT_TRUE(cf_const::shopCardBoxQuality.empty());
    EXPECT_EQ(cf_const::victoryStarAdsMul, (std::vector<std::vector<int>>{{1, 2}}));
    for (const char* field : {"maxPopupCount", "unlockRateUsLv", "cardSystemClose", "boosterGear", "shopCardBoxQuality",
                              "victoryStarAdsMul", "consecutiveFailGear"}) {
        EXPECT_TRUE(log->Has(std::string("cf_const.") + field + ":")) << field;
    }
}

TEST_F(CfConst, AMissingOrBrokenFileKeepsTheValues) {
    Init(R"({"maxEnergyUpperLimit": 99})");
    source->Remove("config/json/cf_const");
    DataCfg::Init();
    EXPECT_TRUE(log->Has("cf_const: no configuration"));
    Init("[1, 2]");
    EXPECT_TRUE(log->Has("cf_const: the configuration is no JSON object"));
    Init("{\"maxEnergyUpperLimit\": ");
    EXPECT_TRUE(log->Has("config/json/cf_const is not JSON"));
    EXPECT_EQ(cf_const::maxEnergyUpperLimit, 99);
}
