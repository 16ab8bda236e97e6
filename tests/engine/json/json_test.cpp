/*
 * Checks the JSON helpers against literal documents: parsing and dumping, typed reads by key,
 * integer rounding, 64-bit integers as text, short float text and dotted-path writes. The typed
 * reads share one contract: the result tells whether the member had a usable kind and range, and a
 * failed read leaves the target as it was. The tests therefore preload targets with sentinel
 * values and compare them after a failure. Table rows name themselves through SCOPED_TRACE or a
 * streamed message, so a failure points at its input.
 */
#include "engine/json/json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace engine::json {
namespace {

// Parses a literal that must be valid. EXPECT_TRUE is used because the ASSERT macros need a void
// function, so after a bad literal the test carries on with whatever j holds.
Json Doc(const char* text) {
    Json j;
    EXPECT_TRUE(Parse(text, j)) << text;
    return j;
}

TEST(Json, ParseFailsWithoutThrowingAndLeavesTheTargetAlone) {
    Json j = {{"kept", 1}};
    // Covers empty text, cut-off and malformed values, a complete value followed by more text, and
    // an unterminated string holding 0xFF, a byte that UTF-8 never uses. j is shared by all rows,
    // so a partial write would show at once.
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nul", "{\"a\":1} trailing", "\"\xff"}) {
        EXPECT_FALSE(Parse(bad, j)) << bad;
        EXPECT_EQ(j, Json({{"kept", 1}})) << bad;
    }
    // Whitespace around the value is accepted, and success replaces the old content entirely
    // instead of merging with "kept".
    EXPECT_TRUE(Parse(" [1, {\"b\": null}] ", j));
    EXPECT_EQ(j, Json::parse("[1,{\"b\":null}]"));
}

TEST(Json, DumpReplacesBadUtf8AndOrderedJsonKeepsInsertionOrder) {
    Json bad = {{"name", std::string("ok\xff")}};
    // The invalid byte 0xFF comes out as U+FFFD, whose UTF-8 form is EF BF BD, so one bad string
    // doesn't make the whole dump fail.
    EXPECT_EQ(Dump(bad), "{\"name\":\"ok\xEF\xBF\xBD\"}");

    OrderedJson o = OrderedJson::object();
    // The keys go in out of alphabetical order on purpose: a sorting container would print alpha,
    // mid, zeta.
    o["zeta"] = 1;
    o["alpha"] = 2;
    o["mid"] = OrderedJson::array({3});
    EXPECT_EQ(Dump(o), "{\"zeta\":1,\"alpha\":2,\"mid\":[3]}");
    OrderedJson back;
    ASSERT_TRUE(Parse(Dump(o, 2), back));
    EXPECT_EQ(Dump(back), Dump(o));
}

TEST(JsonRead, TypedMembersOfEveryKind) {
    Json doc = Doc(R"({"i": 7, "big": 5000000000, "f": 15.5, "price": 4.99, "s": "text", "b": true,
                       "list": [1, 2.5, 3], "grid": [[1, 2], [3, 4]], "any": {"x": [1]}})");
    int32_t i = 0;
    int64_t big = 0;
    int32_t rounded = 0;
    float price = 0;
    double d = 0;
    std::string s;
    bool b = false;
    std::vector<int32_t> list;
    std::vector<std::vector<int32_t>> grid;
    Json any;
    EXPECT_TRUE(Read(doc, "i", i));
    EXPECT_TRUE(Read(doc, "big", big));
    // 15.5 is a tie and goes to the even 16, which rounding half up would give too. The 2.5 in
    // "list" settles it: it must become 2, not 3.
    EXPECT_TRUE(Read(doc, "f", rounded));
    EXPECT_TRUE(Read(doc, "price", price));
    // An integer member is also accepted for a floating-point target.
    EXPECT_TRUE(Read(doc, "i", d));
    EXPECT_TRUE(Read(doc, "s", s));
    EXPECT_TRUE(Read(doc, "b", b));
    EXPECT_TRUE(Read(doc, "list", list));
    EXPECT_TRUE(Read(doc, "grid", grid));
    EXPECT_TRUE(Read(doc, "any", any));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(big, 5000000000);
    EXPECT_EQ(rounded, 16);
    // Exact equality is intended: the read must give the same float that the compiler makes of
    // 4.99f.
    EXPECT_EQ(price, 4.99f);
    EXPECT_EQ(d, 7.0);
    EXPECT_EQ(s, "text");
    EXPECT_TRUE(b);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(grid, (std::vector<std::vector<int32_t>>{{1, 2}, {3, 4}}));
    EXPECT_EQ(any, Json::parse(R"({"x":[1]})"));

    OrderedJson ordered;
    ASSERT_TRUE(Parse(R"({"n": 2.5})", ordered));
    // i still holds 7 from the first read, so the 2 proves that OrderedJson is read and rounded by
    // the same rule.
    EXPECT_TRUE(Read(ordered, "n", i));
    EXPECT_EQ(i, 2);
}

TEST(JsonRead, MissingOrWrongKindLeavesTheDefault) {
    Json doc = Doc(R"({"n": 5, "s": "5", "b": true, "null": null, "arr": [1, "x"], "obj": {}, "huge": 1e39,
                       "wide": 3000000000})");
    // One flag per target type, in the order in which the loop reads them. Kinds aren't converted
    // into each other: the text "5" is no number, the number 5 is no text, and true is not 1.
    struct Case {
        const char* key;
        bool intOk, stringOk, boolOk, floatOk, listOk;
    };
    const Case cases[] = {
        {"missing", false, false, false, false, false},
        {"n", true, false, false, true, false},
        {"s", false, true, false, false, false},
        {"b", false, false, true, false, false},
        {"null", false, false, false, false, false},
        {"arr", false, false, false, false, false},  // "x" spoils the list
        {"obj", false, false, false, false, false},
        {"huge", false, false, false, false, false},  // beyond int and float range
        {"wide", false, false, false, true, false},   // beyond int32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The targets are set afresh for each row, to values that the document doesn't hold, so an
        // unwanted write can't pass unnoticed.
        int32_t i = -7;
        std::string s = "default";
        bool b = false;
        float f = -7.5f;
        // In "arr" the first element is a good 1, yet the list must still be {9} after "x" fails:
        // a half-read list must not reach the caller.
        std::vector<int32_t> list{9};
        EXPECT_EQ(Read(doc, c.key, i), c.intOk);
        EXPECT_EQ(Read(doc, c.key, s), c.stringOk);
        EXPECT_EQ(Read(doc, c.key, b), c.boolOk);
        EXPECT_EQ(Read(doc, c.key, f), c.floatOk);
        EXPECT_EQ(Read(doc, c.key, list), c.listOk);
        if (!c.intOk) {
            EXPECT_EQ(i, -7);
        }
        if (!c.stringOk) {
            EXPECT_EQ(s, "default");
        }
        if (!c.boolOk) {
            EXPECT_FALSE(b);
        }
        if (!c.floatOk) {
            EXPECT_EQ(f, -7.5f);
        }
        if (!c.listOk) {
            EXPECT_EQ(list, std::vector<int32_t>{9});
        }
    }
    // Not an object at all.
    int32_t i = -7;
    // "0" is looked up as a member name, not as an array index, so arrays and plain numbers simply
    // report no such member.
    EXPECT_FALSE(Read(Doc("[1, 2]"), "0", i));
    EXPECT_FALSE(Read(Doc("3"), "n", i));
    EXPECT_EQ(i, -7);
}

TEST(JsonRead, CaseInsensitiveLookupPrefersAnExactName) {
    Json doc = Doc(R"({"LIVES": 3, "Gold": 10, "gold": 20, "Straße": 1})");
    int32_t v = 0;
    EXPECT_FALSE(Read(doc, "lives", v));
    EXPECT_TRUE(ReadIgnoreCase(doc, "lives", v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(ReadIgnoreCase(doc, "gold", v));
    EXPECT_EQ(v, 20);
    EXPECT_TRUE(ReadIgnoreCase(doc, "GOLD", v));
    EXPECT_EQ(v, 10);  // first match in member order ("Gold" sorts before "gold")
    // Both lengths must match: a name that is a prefix of "LIVES", or that extends it, is no
    // match.
    EXPECT_FALSE(ReadIgnoreCase(doc, "live", v));
    EXPECT_FALSE(ReadIgnoreCase(doc, "livesx", v));
    // Comparing pointers shows that both lookups land on the same member. The two names differ
    // only in ASCII letters; the bytes of ß are the same in both.
    EXPECT_EQ(FindIgnoreCase(doc, "STRAßE"), Find(doc, "Straße"));
    EXPECT_EQ(FindIgnoreCase(Doc("[1]"), "a"), nullptr);
}

TEST(JsonNumbers, IntegersRoundHalfToEvenWithinRange) {
    // The number is kept as JSON text so that the parser chooses integer, unsigned or floating
    // storage, and the reads are tested on each of them.
    struct Case {
        const char* number;
        bool ok32;
        int32_t want32;
        bool ok64;
        int64_t want64;
    };
    // The range is judged after rounding: 2147483647.4 becomes INT32_MAX and passes, 2147483647.5
    // becomes 2^31 and fails for 32 bits. As doubles, -2^63 fits int64 exactly while 2^63 is one
    // too many, hence the uneven last two rows.
    const Case cases[] = {
        {"2.5", true, 2, true, 2},
        {"3.5", true, 4, true, 4},
        {"0.5", true, 0, true, 0},
        {"1.5", true, 2, true, 2},
        {"-0.5", true, 0, true, 0},
        {"-2.5", true, -2, true, -2},
        {"-3.5", true, -4, true, -4},
        {"2.4999999", true, 2, true, 2},
        {"2.5000001", true, 3, true, 3},
        {"-7.6", true, -8, true, -8},
        {"1e3", true, 1000, true, 1000},
        {"2147483647.4", true, INT32_MAX, true, 2147483647},
        {"2147483647.5", false, 0, true, 2147483648},  // rounds up to the even 2^31
        {"-2147483648.5", true, INT32_MIN, true, -2147483648},
        {"-2147483649", false, 0, true, -2147483649},
        {"2147483648", false, 0, true, 2147483648},
        {"9223372036854775807", false, 0, true, INT64_MAX},
        {"-9223372036854775808", false, 0, true, INT64_MIN},
        {"9223372036854775808", false, 0, false, 0},  // unsigned, past int64
        {"9.2233720368547758e18", false, 0, false, 0},  // 2^63 as a double
        {"-9.2233720368547758e18", false, 0, true, INT64_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Json doc = Doc((std::string("{\"v\": ") + c.number + "}").c_str());
        int32_t v32 = 99;
        int64_t v64 = 99;
        EXPECT_EQ(Read(doc, "v", v32), c.ok32);
        EXPECT_EQ(Read(doc, "v", v64), c.ok64);
        EXPECT_EQ(v32, c.ok32 ? c.want32 : 99);
        EXPECT_EQ(v64, c.ok64 ? c.want64 : 99);
    }
    int32_t v = 99;
    // JSON text can't express NaN or infinity, so these go to RoundToInt directly.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) EXPECT_FALSE(RoundToInt(bad, v));
    EXPECT_EQ(v, 99);
}

TEST(JsonNumbers, Int64AsText) {
    const int64_t id = 9007199254740993;  // 2^53 + 1: lost by a double
    Json doc = Json::object();
    WriteInt64Text(doc, "id", id);
    WriteInt64Text(doc, "min", INT64_MIN);
    EXPECT_EQ(Dump(doc), "{\"id\":\"9007199254740993\",\"min\":\"-9223372036854775808\"}");
    Json back = Doc(Dump(doc).c_str());
    int64_t v = 0;
    EXPECT_TRUE(ReadInt64Text(back, "id", v));
    EXPECT_EQ(v, id);
    EXPECT_TRUE(ReadInt64Text(back, "min", v));
    EXPECT_EQ(v, INT64_MIN);

    // Text must be a plain decimal integer from end to end, so a plus sign, leading space,
    // trailing letter, hex form, empty text and 2^63 are refused. A JSON integer such as 12 is
    // accepted as well, but not 1.5 or true.
    Json other = Doc(R"({"n": 12, "x": 1.5, "a": "", "b": "+5", "c": " 5", "d": "5x", "e": "9223372036854775808",
                         "f": "0x10", "g": true})");
    EXPECT_TRUE(ReadInt64Text(other, "n", v));
    EXPECT_EQ(v, 12);
    for (const char* key : {"x", "a", "b", "c", "d", "e", "f", "g", "missing"}) {
        v = 77;
        EXPECT_FALSE(ReadInt64Text(other, key, v)) << key;
        EXPECT_EQ(v, 77) << key;
    }
}

TEST(JsonNumbers, FloatsDumpAsTheirShortestText) {
    EXPECT_EQ(FloatText(4.99f), "4.99");
    // Stored as is, the float's exact binary value shows.
    EXPECT_NE(Dump(Json(static_cast<double>(4.99f))), "4.99");
    EXPECT_EQ(Dump(Json({{"price", FloatValue(4.99f)}, {"rate", FloatValue(0.1f)}})),
              "{\"price\":4.99,\"rate\":0.1}");

    // Whatever is dumped reads back as the same float.
    const float values[] = {4.99f, 0.1f, 1.0f / 3.0f, 100.0f, -0.0f, 16777217.0f, 1e-45f, FLT_MIN, FLT_MAX,
                            -123456.789f};
    for (float f : values) {
        SCOPED_TRACE(FloatText(f));
        Json doc = {{"v", FloatValue(f)}};
        Json back = Doc(Dump(doc).c_str());
        float g = 0;
        ASSERT_TRUE(Read(back, "v", g));
        // Compares the bits, because == would take -0.0f and 0.0f for equal and miss a lost sign.
        EXPECT_EQ(std::memcmp(&f, &g, sizeof f), 0);
    }
}

}  // namespace
}  // namespace engine::json

namespace {

TEST(JsonPath, SetPathMakesTheObjectsOnTheWay) {
    struct Case {
        const char* start;
        const char* path;
        const char* expected;
    };
    // Each row writes 7. Siblings survive, an overwritten key keeps its place, and "3" is a member
    // name rather than an index. A value that can't hold members, such as 5 or the root array [1],
    // gives way to a new object.
    const Case cases[] = {
        {R"({})", "keyCount", R"({"keyCount":7})"},
        {R"({"keyCount":1,"b":2})", "keyCount", R"({"keyCount":7,"b":2})"},
        {R"({})", "gottenIds.3", R"({"gottenIds":{"3":7}})"},
        {R"({"gottenIds":{"1":1}})", "gottenIds.3", R"({"gottenIds":{"1":1,"3":7}})"},
        {R"({"gottenIds":5})", "gottenIds.3", R"({"gottenIds":{"3":7}})"},  // no object on the way: replaced
        {R"({"a":{"b":{"c":1}}})", "a.b.d", R"({"a":{"b":{"c":1,"d":7}}})"},
        {R"([1])", "x", R"({"x":7})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::json::OrderedJson j;
        ASSERT_TRUE(engine::json::Parse(c.start, j));
        engine::json::SetPath(j, c.path, engine::json::OrderedJson(7));
        EXPECT_EQ(engine::json::Dump(j), c.expected);
    }
}

}  // namespace
