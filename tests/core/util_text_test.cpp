#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/device/device.h"
#include "src/core/util_math.h"
#include "src/core/util_scene.h"
#include "src/core/util_text.h"
#include "tests/support/world.h"

namespace {

using IntGrid = std::vector<std::vector<int>>;

// A device whose culture writes decimals with a comma: the tables are still
// read with ".".
class StringExtendTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<engine::FakeDevice>();
        device->culture = engine::text::Culture{',', '.'};
        engine::Device::SetCurrent(std::move(device));
    }
    shelftest::World w;
};

TEST_F(StringExtendTest, ReadsTheTablesShapes) {
    struct GridCase {
        const char* text;
        int col;
        char one, two;
        IntGrid want;
    };
    const GridCase grids[] = {
        {"1:100|2:5", 2, '|', ':', {{1, 100}, {2, 5}}},
        {"10:5|11:2", 2, '|', ':', {{10, 5}, {11, 2}}},
        {"10:5:9|11:2", 2, '|', ':', {{10, 5}, {11, 2}}},  // past col ignored
        {"2026,3,10|2026,4,1", 3, '|', ',', {{2026, 3, 10}, {2026, 4, 1}}},
        {" 7 : -3 ", 2, '|', ':', {{7, -3}}},
    };
    for (const GridCase& c : grids) EXPECT_EQ(StringExtend::ToInt(c.text, c.col, c.one, c.two), c.want) << c.text;

    EXPECT_EQ(StringExtend::ToInt("1:100", ':'), (std::vector<int>{1, 100}));
    EXPECT_EQ(StringExtend::ToInt("3|7|9", '|'), (std::vector<int>{3, 7, 9}));
    EXPECT_EQ(StringExtend::ToFloat("1.5|-2|0.25", '|'), (std::vector<float>{1.5f, -2.0f, 0.25f}));
    EXPECT_EQ(StringExtend::ToFloat("1.5:2|3:4.75", 2, '|', ':'), (std::vector<std::vector<float>>{{1.5f, 2}, {3, 4.75f}}));
    EXPECT_EQ(StringExtend::ToStr("a:b:c|d:e", 2, '|', ':'),
              (std::vector<std::vector<std::string>>{{"a", "b"}, {"d", "e"}}));
    EXPECT_EQ(StringExtend::ToVector2("(1.5,2)"), glm::vec2(1.5f, 2.0f));
    EXPECT_EQ(StringExtend::ToVector2("(-3,0.5,9)"), glm::vec2(-3.0f, 0.5f));
    EXPECT_EQ(StringExtend::ToVector2("(1,2)|(3.5,4)", '|'), (std::vector<glm::vec2>{{1, 2}, {3.5f, 4}}));
    EXPECT_TRUE(w.logs().empty());
}

TEST_F(StringExtendTest, EmptyTextIsEmptyAndBadPartsAreZeroWithOneWarning) {
    EXPECT_TRUE(StringExtend::ToInt("", '|').empty());
    EXPECT_TRUE(StringExtend::ToInt("", 2, '|', ':').empty());
    EXPECT_EQ(StringExtend::ToVector2(""), glm::vec2(0.0f));
    EXPECT_TRUE(w.logs().empty());

    struct Bad {
        std::vector<int> got;
        std::vector<int> want;
    };
    const Bad arrays[] = {
        {StringExtend::ToInt("1||2", '|'), {1, 0, 2}},
        {StringExtend::ToInt("1|x|2|99999999999", '|'), {1, 0, 2, 0}},
    };
    for (const Bad& b : arrays) EXPECT_EQ(b.got, b.want);
    EXPECT_EQ(StringExtend::ToInt("1:100|2|", 2, '|', ':'), (IntGrid{{1, 100}, {2, 0}, {0, 0}}));
    EXPECT_EQ(StringExtend::ToFloat("1,5|2", '|'), (std::vector<float>{0, 2}));
    EXPECT_EQ(StringExtend::ToStr("a|b:c", 2, '|', ':'), (std::vector<std::vector<std::string>>{{"a", ""}, {"b", "c"}}));
    EXPECT_EQ(StringExtend::ToVector2("(7)"), glm::vec2(7.0f, 0.0f));
    EXPECT_EQ(w.CountLogged("StringExtend."), 6);
    EXPECT_TRUE(w.Logged("StringExtend.ToInt: malformed text \"1:100|2|\""));
}

TEST(UtilConfigFields, Vector3ParseNeedsThreeNumbers) {
    shelftest::World w;
    struct Case {
        const char* info;
        glm::vec3 want;
    };
    const Case cases[] = {
        {"1|2.5|-3", {1, 2.5f, -3}}, {"1|2", {0, 0, 0}}, {"", {0, 0, 0}},
        {"1|x|3", {0, 0, 0}},        {"1|2|3|4", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        glm::vec3 got = ConfigFields::Vector3::Parse(c.info);
        EXPECT_EQ(got, c.want) << c.info;
    }
    EXPECT_EQ(ConfigFields::Vector3::Parse("1|2"), ConfigFields::Vector3::Zero);
}

TEST(UtilScene, StrSplit2IntStopsAtTheFirstBadPart) {
    shelftest::World w;
    EXPECT_EQ(GUtils::strSplit2Int("4,5,6", ','), (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(w.logs().empty());
    EXPECT_EQ(GUtils::strSplit2Int("1,x,3", ','), (std::vector<int>{1, 0, 0}));
    ASSERT_EQ(w.logs().size(), 1u);
    EXPECT_EQ(w.logs()[0].type, engine::LogType::Error);
    EXPECT_EQ(w.logs()[0].text, "[strSplit2Int] invalid str:1,x,3");
}

}  // namespace
