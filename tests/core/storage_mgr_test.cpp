/*
 * Checks StorageMgr against the preference store beneath it: typed entries, bools kept as ints,
 * objects kept as JSON text, and dates. A test usually writes through one side and reads through
 * the other, so both the stored form and the value read back are fixed. A missing entry, or one of
 * another type, yields the caller's default, while text that is present but unreadable throws
 * engine::Failure. Each test builds its own World, whose time zone decides how local dates are
 * written and read.
 */
#include "src/core/storage_mgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "tests/support/world.h"

using DateTime = StorageMgr::DateTime;
using Kind = StorageMgr::DateTime::Kind;

namespace {

// Looks the store up on each call instead of keeping a reference, which matters because RunResets
// closes it.
engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

// A record written member by member, in declaration order.
struct Queue {
    int64_t uid = 0;
    std::string name;
    std::vector<int> levels;
    std::map<std::string, int> counts;
    DateTime when;

    // Compares all members, so one EXPECT_EQ checks a whole round trip.
    friend bool operator==(const Queue&, const Queue&) = default;
};

// A template, so it serves whichever nlohmann JSON type StorageMgr uses. Keys are inserted in
// declaration order, and it depends on that type whether the order is kept.
template <class J>
void to_json(J& j, const Queue& q) {
    j = J::object();
    j["uid"] = q.uid;
    j["name"] = q.name;
    j["levels"] = q.levels;
    j["counts"] = q.counts;
    j["when"] = q.when;
}

template <class J>
void from_json(const J& j, Queue& q) {
    // at() throws when a key is missing, so a record must be complete to be read.
    j.at("uid").get_to(q.uid);
    j.at("name").get_to(q.name);
    j.at("levels").get_to(q.levels);
    j.at("counts").get_to(q.counts);
    j.at("when").get_to(q.when);
}

DateTime At(int y, int mo, int d, int h, int mi, int s, int ms, Kind kind) {
    return DateTime{engine::CivilTime{y, mo, d, h, mi, s, ms}, kind};
}

TEST(StorageMgr, BoolsAreIntsAndOnlyOneIsTrue) {
    shelftest::World w;
    struct Case {
        const char* what;
        std::function<void()> store;
        bool readWithTrue;
        bool readWithFalse;
    };
    // Each entry is read with both defaults. Equal results mean the stored value decided, as with
    // int 2, which is false both times. Results that follow the default mean the entry was not
    // seen as an int, as with text or float.
    const Case cases[] = {
        {"absent", [] {}, true, false},
        {"int 1", [] { Prefs().SetInt("k", 1); }, true, true},
        {"int 0", [] { Prefs().SetInt("k", 0); }, false, false},
        {"int 2", [] { Prefs().SetInt("k", 2); }, false, false},
        {"int -1", [] { Prefs().SetInt("k", -1); }, false, false},
        {"text \"1\"", [] { Prefs().SetString("k", "1"); }, true, false},
        {"float 1", [] { Prefs().SetFloat("k", 1.0f); }, true, false},
        {"SetBool true", [] { StorageMgr::SetBool("k", true); }, true, true},
        {"SetBool false", [] { StorageMgr::SetBool("k", false); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the previous case's entry from deciding this one, since they share the key k.
        Prefs().DeleteAll();
        c.store();
        EXPECT_EQ(StorageMgr::GetBool("k", true), c.readWithTrue);
        EXPECT_EQ(StorageMgr::GetBool("k", false), c.readWithFalse);
    }
    // SetBool writes the int entries 1 and 0, which the record engine reads back.
    StorageMgr::SetBool("Settings.bVibrate", true);
    // A default of -1 tells a missing entry apart from a stored 0 or 1.
    EXPECT_EQ(Prefs().GetInt("Settings.bVibrate", -1), 1);
    StorageMgr::SetBool("Settings.bVibrate", false);
    EXPECT_EQ(Prefs().GetInt("Settings.bVibrate", -1), 0);
    EXPECT_EQ(Prefs().GetString("Settings.bVibrate", "none"), "none");
}

TEST(StorageMgr, TypedEntriesStayApartAndIsHaveFollowsThem) {
    shelftest::World w;
    EXPECT_FALSE(StorageMgr::IsHave("Bag.prop.Hint"));
    EXPECT_EQ(StorageMgr::GetInt("Bag.prop.Hint", 3), 3);
    StorageMgr::SetInt("Bag.prop.Hint", 5);
    EXPECT_TRUE(StorageMgr::IsHave("Bag.prop.Hint"));
    EXPECT_EQ(StorageMgr::GetInt("Bag.prop.Hint", 3), 5);
    // The key exists but holds an int, so reading it as text or float gives the default and no
    // converted 5.
    EXPECT_EQ(StorageMgr::GetString("Bag.prop.Hint", "d"), "d");
    EXPECT_EQ(StorageMgr::GetFloat("Bag.prop.Hint", 0.5f), 0.5f);

    StorageMgr::SetString("LanguageIdentify", "German");
    EXPECT_EQ(StorageMgr::GetString("LanguageIdentify", ""), "German");
    EXPECT_EQ(StorageMgr::GetInt("LanguageIdentify", 7), 7);
    // 0.25 is exact in a float, so it can be compared for equality after storing.
    StorageMgr::SetFloat("f", 0.25f);
    EXPECT_EQ(StorageMgr::GetFloat("f", 0), 0.25f);
    EXPECT_EQ(StorageMgr::GetInt("f", 7), 7);

    for (const char* key : {"Bag.prop.Hint", "LanguageIdentify", "f"}) {
        SCOPED_TRACE(key);
        StorageMgr::DelKey(key);
        EXPECT_FALSE(StorageMgr::IsHave(key));
    }
    // Zero, false and empty values still count as present: IsHave asks whether an entry exists,
    // not what it holds.
    const std::function<void()> sets[] = {
        [] { StorageMgr::SetInt("again", 0); },
        [] { StorageMgr::SetFloat("again", 0); },
        [] { StorageMgr::SetBool("again", false); },
        [] { StorageMgr::SetString("again", ""); },
        [] { StorageMgr::SetObject("again", std::vector<int>{}); },
    };
    for (const auto& set : sets) {
        // Without this the entry left by the previous setter would satisfy the check.
        StorageMgr::DelKey("again");
        set();
        EXPECT_TRUE(StorageMgr::IsHave("again"));
    }
}

TEST(StorageMgr, ObjectsAreStoredAsCompactJsonText) {
    shelftest::World w({.zone = "Asia/Shanghai"});
    // The uid is 2^53 + 1, which a double cannot hold; passing through one would give
    // 9007199254740992. The counts are listed b first but stored a first, because std::map sorts
    // its keys.
    Queue q{9007199254740993, "Ann \"A\"", {1, 2}, {{"b", 2}, {"a", 1}}, At(2024, 3, 1, 12, 0, 0, 0, Kind::Utc)};
    StorageMgr::SetObject("DispatchQueueStorage.u1.User", q);
    EXPECT_EQ(Prefs().GetString("DispatchQueueStorage.u1.User", ""),
              R"({"uid":9007199254740993,"name":"Ann \"A\"","levels":[1,2],"counts":{"a":1,"b":2},)"
              R"("when":"2024-03-01T12:00:00Z"})");
    // The default is not used here. If it were, reading would fail at the missing uid.
    EXPECT_EQ(StorageMgr::GetObject<Queue>("DispatchQueueStorage.u1.User", "{}"), q);

    StorageMgr::SetObject("big", int64_t{-9007199254740993});
    EXPECT_EQ(Prefs().GetString("big", ""), "-9007199254740993");
    EXPECT_EQ(StorageMgr::GetObject<int64_t>("big", "0"), -9007199254740993);
    // Plain nlohmann::json sorts its keys, so y precedes z, and the null member is written out
    // instead of dropped.
    StorageMgr::SetObject("json", nlohmann::json{{"z", 1}, {"y", nullptr}});
    EXPECT_EQ(Prefs().GetString("json", ""), R"({"y":null,"z":1})");

    // Absent keys read the default text; a key of another kind counts as absent.
    EXPECT_TRUE(StorageMgr::GetObject<std::vector<Queue>>("DispatchQueueStorage.u1.Bag", "[]").empty());
    StorageMgr::SetInt("int", 4);
    EXPECT_EQ(StorageMgr::GetObject<std::vector<int>>("int", "[5]"), std::vector<int>{5});

    // An entry that exists but does not parse is an error and does not fall back to the default.
    StorageMgr::SetString("broken", "[1,");
    EXPECT_THROW(StorageMgr::GetObject<std::vector<int>>("broken", "[]"), engine::Failure);
    StorageMgr::SetString("empty", "");
    EXPECT_THROW(StorageMgr::GetObject<std::vector<int>>("empty", "[]"), engine::Failure);
    // The default is JSON text too and is parsed when the key is absent, so a malformed default
    // throws as well.
    EXPECT_THROW(StorageMgr::GetObject<std::vector<int>>("absent", "not json"), engine::Failure);
}

TEST(StorageMgr, DateTimesKeepTheirKindInJson) {
    struct Case {
        const char* zone;
        DateTime value;
        const char* json;
    };
    // The kind decides the suffix: none for Unspecified, Z for Utc, the zone's offset for Local.
    // That offset is the one valid on the date itself, so New York gives -04:00 in July and -05:00
    // in January. Fractions lose their trailing zeros: 500 ms is .5, 120 ms is .12, 7 ms is .007.
    const Case cases[] = {
        {"Asia/Shanghai", At(2024, 3, 1, 12, 0, 0, 0, Kind::Unspecified), R"("2024-03-01T12:00:00")"},
        {"Asia/Shanghai", At(2024, 3, 1, 12, 0, 0, 500, Kind::Utc), R"("2024-03-01T12:00:00.5Z")"},
        {"Asia/Shanghai", At(2024, 3, 1, 12, 0, 0, 120, Kind::Local), R"("2024-03-01T12:00:00.12+08:00")"},
        {"America/New_York", At(2024, 7, 1, 8, 30, 5, 0, Kind::Local), R"("2024-07-01T08:30:05-04:00")"},
        {"America/New_York", At(2024, 1, 1, 8, 30, 5, 7, Kind::Local), R"("2024-01-01T08:30:05.007-05:00")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Built for each case because the zone is fixed when the World is made.
        shelftest::World w({.zone = c.zone});
        StorageMgr::SetObject("d", c.value);
        EXPECT_EQ(Prefs().GetString("d", ""), c.json);
        EXPECT_EQ(StorageMgr::GetObject<DateTime>("d", "null"), c.value);
    }
    // 12:00 at +02:00 is 10:00 UTC, which is 18:00 in Shanghai.
    shelftest::World w({.zone = "Asia/Shanghai"});
    // Another zone's offset names the same instant in local time.
    EXPECT_EQ(StorageMgr::GetObject<DateTime>("x", R"("2024-03-01T12:00:00+02:00")"),
              At(2024, 3, 1, 18, 0, 0, 0, Kind::Local));
    EXPECT_THROW(StorageMgr::GetObject<DateTime>("x", R"("yesterday")"), engine::Failure);
    // Valid JSON, but a number and not a date string.
    EXPECT_THROW(StorageMgr::GetObject<DateTime>("x", "12"), engine::Failure);
}

TEST(StorageMgr, GetDateTimeReadsTheStoredText) {
    shelftest::World w({.zone = "Asia/Shanghai"});
    const DateTime fallback = At(2000, 1, 2, 3, 4, 5, 0, Kind::Local);
    EXPECT_EQ(StorageMgr::GetDateTime("when", fallback), fallback);
    StorageMgr::SetString("when", "");
    EXPECT_EQ(StorageMgr::GetDateTime("when", fallback), fallback);
    StorageMgr::SetInt("when", 5);  // no text under the key
    EXPECT_EQ(StorageMgr::GetDateTime("when", fallback), fallback);

    struct Case {
        const char* text;
        DateTime expected;
    };
    // Outer spaces are ignored, missing time parts become 0, and digits past the milliseconds are
    // cut, so .1234567 gives 123. Slashed dates put the month first: 3/1/2024 is 1 March. In the
    // last case 23:30 at -05:00 is 04:30 UTC on the next day, hence 12:30 on 2 March in Shanghai.
    const Case cases[] = {
        {"2024-03-01T12:00:00", At(2024, 3, 1, 12, 0, 0, 0, Kind::Unspecified)},
        {"2024-03-01 12:00", At(2024, 3, 1, 12, 0, 0, 0, Kind::Unspecified)},
        {"2024-02-29", At(2024, 2, 29, 0, 0, 0, 0, Kind::Unspecified)},
        {" 2024-03-01T12:00:00.1234567 ", At(2024, 3, 1, 12, 0, 0, 123, Kind::Unspecified)},
        {"03/01/2024 12:00:00", At(2024, 3, 1, 12, 0, 0, 0, Kind::Unspecified)},
        {"3/1/2024", At(2024, 3, 1, 0, 0, 0, 0, Kind::Unspecified)},
        // A zone makes it an instant, given in local time.
        {"2024-03-01T12:00:00Z", At(2024, 3, 1, 20, 0, 0, 0, Kind::Local)},
        {"2024-03-01T23:30:00-05:00", At(2024, 3, 2, 12, 30, 0, 0, Kind::Local)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StorageMgr::SetString("when", c.text);
        EXPECT_EQ(StorageMgr::GetDateTime("when", fallback), c.expected);
    }
    // Bad text throws instead of returning the fallback. The cases are a 29 February outside a
    // leap year, month 13, hour 24, a date without separators, a word, and an hour without
    // minutes.
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-03-01T24:00:00", "20240301", "soon", "2024-03-01T12"}) {
        SCOPED_TRACE(bad);
        StorageMgr::SetString("when", bad);
        EXPECT_THROW(StorageMgr::GetDateTime("when", fallback), engine::Failure);
    }
}

TEST(StorageMgr, ValuesSurviveARestart) {
    shelftest::World w;
    StorageMgr::SetBool("RateUs_IsRate", true);
    StorageMgr::SetString("UserGroup.Campaign", "spring");
    StorageMgr::SetInt("Bag.prop.Hint", 12);
    StorageMgr::SetFloat("Settings.volume", 0.75f);
    StorageMgr::SetObject("Tmp.ids", std::vector<int64_t>{7, 8});
    StorageMgr::SetInt("gone", 1);
    StorageMgr::DelKey("gone");
    engine::RunResets();  // closes the store; the next call opens it from disk
    // Defaults such as false and 0 differ from what was stored, so these checks pass only if the
    // values came back from disk.
    EXPECT_TRUE(StorageMgr::GetBool("RateUs_IsRate", false));
    EXPECT_EQ(StorageMgr::GetString("UserGroup.Campaign", ""), "spring");
    EXPECT_EQ(StorageMgr::GetInt("Bag.prop.Hint", 0), 12);
    EXPECT_EQ(StorageMgr::GetFloat("Settings.volume", 0), 0.75f);
    EXPECT_EQ(StorageMgr::GetObject<std::vector<int64_t>>("Tmp.ids", "[]"), (std::vector<int64_t>{7, 8}));
    EXPECT_FALSE(StorageMgr::IsHave("gone"));
}

}  // namespace
