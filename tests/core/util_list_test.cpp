#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/kernel.h"
#include "engine/core/ordered_map.h"
#include "src/core/util_list.h"
#include "src/core/util_math.h"
#include "tests/support/world.h"

namespace {

// Hands out the given raw draws in turn (util_detail::Below(n) of a raw
// value r < n is r itself).
class ScriptedSource : public engine::RandomSource {
public:
    explicit ScriptedSource(std::vector<uint32_t> draws) : draws_(std::move(draws)) {}
    uint32_t NextU32() override { return draws_.at(next_++ % draws_.size()); }
    void Seed(uint32_t) override {}

private:
    std::vector<uint32_t> draws_;
    size_t next_ = 0;
};

void ScriptMath(std::vector<uint32_t> draws) { MMath::SetRandomSource(std::make_unique<ScriptedSource>(std::move(draws))); }

std::vector<int> Iota(int n) {
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(ListExt, ShuffleIsFisherYatesFromTheEndAndRepeatsWithAFixedSource) {
    shelftest::World w;
    ListExt::SetRandomSource(std::make_unique<ScriptedSource>(std::vector<uint32_t>{0, 0}));
    std::vector<std::string> abc{"a", "b", "c"};
    ListExt::Shuffle(abc);  // k=0 swaps with 2, then k=0 with 1
    EXPECT_EQ(abc, (std::vector<std::string>{"b", "c", "a"}));

    std::vector<int> first = Iota(40), second = Iota(40);
    ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(99));
    ListExt::Shuffle(first);
    ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(99));
    ListExt::Shuffle(second);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, Iota(40));
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, Iota(40));
}

TEST(ListExt, GeneratorsAreIndependentAndReseededAtReset) {
    shelftest::World w;
    // Fresh generators made at the same clock reading must still differ.
    engine::RunResets();
    std::vector<uint32_t> a, b;
    for (int i = 0; i < 8; ++i) {
        a.push_back(ListExt::_random().NextU32());
        b.push_back(MMath::mRandom().NextU32());
    }
    EXPECT_NE(a, b);

    // Shuffling does not move MMath's stream.
    MMath::SetRandomSource(std::make_unique<engine::XorShiftSource>(5));
    int x1 = MMath::Random(1000);
    MMath::SetRandomSource(std::make_unique<engine::XorShiftSource>(5));
    std::vector<int> v = Iota(10);
    ListExt::Shuffle(v);
    EXPECT_EQ(MMath::Random(1000), x1);

    ScriptMath({3});
    engine::RunResets();
    std::vector<int> draws;
    for (int i = 0; i < 6; ++i) draws.push_back(MMath::Random(1000));
    EXPECT_NE(draws, std::vector<int>(6, 3));
}

TEST(ListExtend, PicksAndPopsThroughMMath) {
    shelftest::World w;
    std::vector<int> v{10, 11, 12, 13, 14};
    EXPECT_EQ(ListExtend::Last(v), 14);
    EXPECT_EQ(ListExtend::Pop(v), 14);
    EXPECT_EQ(ListExtend::Pop(v, 0), 10);
    EXPECT_EQ(v, (std::vector<int>{11, 12, 13}));

    ScriptMath({1});
    EXPECT_EQ(ListExtend::Random(v), 12);
    EXPECT_EQ(ListExtend::PopR(v), 12);
    EXPECT_EQ(v, (std::vector<int>{11, 13}));

    v = {1, 2, 3, 4};
    ScriptMath({0});
    EXPECT_EQ(ListExtend::PopRFast(v), 1);
    EXPECT_EQ(v, (std::vector<int>{4, 2, 3}));  // the last filled the gap

    // count 4..1 draws 0 each time: swap 0<->3, 0<->2, 0<->1, 0<->0.
    v = {1, 2, 3, 4};
    ListExtend::SortR(v);
    EXPECT_EQ(v, (std::vector<int>{2, 3, 4, 1}));

    std::vector<int> empty;
    EXPECT_THROW(ListExtend::Last(empty), engine::Failure);
    EXPECT_THROW(ListExtend::Random(empty), engine::Failure);
    EXPECT_THROW(ListExtend::PopR(empty), engine::Failure);
    EXPECT_THROW(ListExtend::PopRFast(empty), engine::Failure);
    EXPECT_THROW(ListExtend::Pop(v, 4), engine::Failure);
    EXPECT_THROW(ListExtend::Pop(v, -2), engine::Failure);
}

TEST(ListExtend, RemoveTakesEveryItemTheTargetHolds) {
    std::vector<int> v{1, 2, 3, 2, 4};
    ListExtend::_remove(v, static_cast<const std::vector<int>*>(nullptr));
    EXPECT_EQ(v.size(), 5u);
    const std::vector<int> target{2, 4, 9};
    ListExtend::_remove(v, &target);
    EXPECT_EQ(v, (std::vector<int>{1, 3}));
    ListExtend::_remove(v, &v);
    EXPECT_TRUE(v.empty());
}

// Every draw r in [0, sum) is walked, so the table is the whole distribution.
TEST(ListExtend, WeightedPicksGiveEachIndexExactlyItsWeight) {
    shelftest::World w;
    struct Case {
        std::vector<int> weights;
        std::vector<int> perDraw;  // index picked for r = 0, 1, ...
    };
    const Case cases[] = {
        {{0, 5}, {1, 1, 1, 1, 1}},
        {{1, 1}, {0, 1}},
        {{2, 0, 3}, {0, 0, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        for (size_t r = 0; r < c.perDraw.size(); ++r) {
            ScriptMath({static_cast<uint32_t>(r)});
            EXPECT_EQ(ListExtend::_weight(c.weights), c.perDraw[r]) << "r=" << r;
            ScriptMath({static_cast<uint32_t>(r)});
            EXPECT_EQ(MMath::RandomWeight(c.weights), c.perDraw[r]) << "r=" << r;
        }
    }
    EXPECT_EQ(ListExtend::_weight({}), 0);
    EXPECT_EQ(MMath::RandomWeight(std::vector<int>{0, 0}), 0);

    const int w4[] = {5, 1, 2, 5};
    ScriptMath({0});
    EXPECT_EQ(MMath::RandomWeight(w4, 1, 3), 1);
    ScriptMath({2});
    EXPECT_EQ(MMath::RandomWeight(w4, 1, 3), 2);
    ScriptMath({12});
    EXPECT_EQ(MMath::RandomWeight(w4, -1, -1), 3);
    EXPECT_EQ(MMath::RandomWeight(w4, 3, 1), 0);
    EXPECT_THROW(MMath::RandomWeight(w4, 0, 5), engine::Failure);
}

TEST(ListExtend, GetOrCreateGroupsRowsInFirstSeenOrder) {
    engine::OrderedMap<int, std::vector<std::string>> byId;
    const std::pair<int, const char*> rows[] = {{7, "a"}, {3, "b"}, {7, "c"}};
    for (const auto& row : rows) DictionaryExt::GetOrCreate(byId, row.first).push_back(row.second);
    ASSERT_EQ(byId.size(), 2u);
    EXPECT_EQ(byId.begin()->first, 7);
    EXPECT_EQ(byId.at(7), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(byId.at(3), (std::vector<std::string>{"b"}));
}

}  // namespace
