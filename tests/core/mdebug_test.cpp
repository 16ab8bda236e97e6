/*
 * Checks the rich-text helpers of MDebug and the engine log lines its Log functions write. The
 * fixture owns a World whose log collects the output, and Lines() hands back only what was added
 * since the previous call. A test therefore calls one or more loggers, then compares one batch.
 * MDebug::enable has to be on before a logger writes, so the second test starts with the silent
 * case.
 */
#include "src/core/mdebug.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/world.h"

namespace {

struct Slot {
    std::string name;
    int count = 0;
    std::vector<int> ids;
};
// Being in the same namespace as Slot, this is found by nlohmann's argument-dependent lookup.
// ordered_json keeps insertion order, so the logged text shows name, count, ids; the plain json
// type would sort the keys.
void to_json(nlohmann::ordered_json& j, const Slot& s) { j = {{"name", s.name}, {"count", s.count}, {"ids", s.ids}}; }

class MDebugTest : public ::testing::Test {
protected:
    // The engine log lines written since the last call.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (size_t i = seen; i < world.logs().size(); ++i) out.push_back(world.logs()[i].text);
        // Moving the mark to the end makes the next call start with an empty batch, so one
        // expectation cannot pick up lines from an earlier one.
        seen = world.logs().size();
        return out;
    }
    shelftest::World world;
    // Index of the first log entry not yet returned by Lines().
    size_t seen = 0;
};

TEST_F(MDebugTest, RichTextForms) {
    using C = MDebug::Color;
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {MDebug::Message("hi"), "<color=green>hi</color>"},
        {MDebug::Message("hi", C::red, true), "<b><color=red>hi</color></b>"},
        {MDebug::Message("hi", C::cyan, true, true), "<i><b><color=cyan>hi</color></b></i>"},
        {MDebug::Message("hi", C::black, false, true), "<i><color=black>hi</color></i>"},
        {MDebug::Title("T"), "<color=green>================T================</color>"},
        {MDebug::Title("End", 2, C::blue), "<color=blue>    ============End============</color>"},
        {MDebug::Space(3) + "|", "   |"},
        {MDebug::Character(4, '*'), "===="},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(MDebugTest, WritesOnlyWhileSwitchedOn) {
    MDebug::Log("off");
    MDebug::LogList(std::vector<int>{1});
    EXPECT_TRUE(Lines().empty());

    MDebug::enable = true;
    MDebug::LogBold("b", MDebug::Color::white);
    MDebug::LogOne("first");
    MDebug::LogOne("second");
    MDebug::LogError("e");
    MDebug::LogWarning("w");
    MDebug::LogTitle("t");
    // LogOne puts a running number before its text, here 0 and 1. The list has three entries for
    // six calls: LogError, LogWarning and LogTitle add none.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"<b><color=white>b</color></b>", "<color=green>0  first</color>",
                                                 "<color=green>1  second</color>"}));

    MDebug::LogList(std::vector<std::string>{"a", "b"});
    EXPECT_EQ(Lines(), (std::vector<std::string>{MDebug::Title("string List"), "<color=green>0==>a</color>",
                                                 "<color=green>1==>b</color>", MDebug::Title("End")}));
    // An empty list gets a yellow title and no End line.
    MDebug::LogList(std::vector<int>{});
    EXPECT_EQ(Lines(), (std::vector<std::string>{MDebug::Title("int List", 0, MDebug::Color::yellow)}));
    // Holds one element despite its name, so a title, one entry and End are expected.
    const int empty[1] = {7};
    MDebug::LogArray(empty);
    EXPECT_EQ(Lines(), (std::vector<std::string>{MDebug::Title("int List"), "<color=green>0==>7</color>",
                                                 MDebug::Title("End")}));
    MDebug::LogLine(std::vector<int>{3, 4});
    EXPECT_EQ(Lines().at(1), "<color=green>3,4,</color>");
    // The index reads outer,inner. The first inner list is empty and yields no line, so 1,0 comes
    // directly after the title.
    MDebug::LogList2(std::vector<std::vector<Slot>>{{}, {Slot{"x", 2, {5}}}});
    EXPECT_EQ(Lines().at(1), R"(<color=green>1,0==>{"name":"x","count":2,"ids":[5]}</color>)");
    MDebug::LogObject(Slot{"x", 2, {5, 6}});
    // The whole object is a single log entry with embedded line breaks, not one entry per field.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"<b><color=green>Slot</color></b>\n"
                                                 "    <b><color=green>name</color></b> : x\n"
                                                 "    <b><color=green>count</color></b> : 2\n"
                                                 "    <b><color=green>ids</color></b> : [5,6]"}));
}

TEST_F(MDebugTest, StopwatchMeasuresDeviceUptime) {
    MDebug::WatchRStart();
    // Moving the simulated clock instead of sleeping makes the reading exactly 250.
    world.clock().AdvanceMs(250);
    EXPECT_EQ(MDebug::WatchEnd(), 250);
    world.clock().AdvanceMs(100);
    EXPECT_EQ(MDebug::WatchEnd(), 250);  // stopped
}

}  // namespace
